#!/usr/bin/env bash
# Formats each man page with every groff warning on; a warning, an error or a
# page without its sections fails.
#   TestManPages.sh GROFF PAGE...
set -euo pipefail
groff=$1
shift
failed=0
for page in "$@"; do
    warnings=$("$groff" -ww -z -man "$page" 2>&1) || failed=1
    if [ -n "$warnings" ]; then
        echo "FAIL: $page: $warnings" >&2
        failed=1
    fi
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
        grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "FAIL: $page has no $section" >&2; failed=1; }
    done
done
[ $failed -eq 0 ] || exit 1
echo "$# passed, 0 failed"
