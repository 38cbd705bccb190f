// The check command: its run, then the summary and the exit status; or the
// one line of a run that could not go on.

#include "CheckCommand.h"

#include "CheckOutput.h"
#include "CheckRun.h"
#include "OutputWrite.h"
#include "ProgramName.h"
#include "RunFailure.h"

#include <iostream>
#include <new>

namespace cli {

int RunCheck(const CheckOptions& options, std::ostream& out) {
    OutcomeCounts counts;
    // Its jobs have ended when it returns or raises, so that the summary comes last.
    try {
        counts = CheckInOrder(options, out);
    } catch (const RunFailure& failure) {
        std::cerr << ProgramName << ": " << failure.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << ProgramName << ": check: out of memory\n";
        return 1;
    }
    if (!options.json) {
        WriteOutput(out, SummaryText(counts));
    }
    const bool failed = counts[Outcome::WillNotStart] > 0 || counts[Outcome::Unreadable] > 0 ||
                        counts[Outcome::FolderUnreadable] > 0 ||
                        (options.strict && counts[Outcome::StartsWithWarnings] > 0);
    return failed ? 1 : 0;
}

} // namespace cli
