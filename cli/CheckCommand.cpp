// The check command: its run, then the summary and the exit status.

#include "CheckCommand.h"

#include "CheckOutput.h"
#include "CheckRun.h"
#include "OutputWrite.h"

namespace cli {

int RunCheck(const CheckOptions& options, std::ostream& out) {
    // Its jobs have ended when it returns, so that the summary comes last.
    const OutcomeCounts counts = CheckInOrder(options, out);
    if (!options.json) {
        WriteOutput(out, SummaryText(counts));
    }
    const bool failed = counts[Outcome::WillNotStart] > 0 || counts[Outcome::Unreadable] > 0 ||
                        counts[Outcome::FolderUnreadable] > 0 ||
                        (options.strict && counts[Outcome::StartsWithWarnings] > 0);
    return failed ? 1 : 0;
}

} // namespace cli
