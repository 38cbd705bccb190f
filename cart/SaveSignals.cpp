// Holding SIGINT, SIGTERM and SIGHUP back during a save, and sending a held one
// again at its end.

#include "SaveSignals.h"

#include "CartError.h"

#include <atomic>
#include <iterator>
#include <unistd.h>

namespace cart {

namespace {

constexpr int HeldSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by a handler on any thread and read by the saving one: a lock-free
// atomic is both safe in a handler and seen across threads, which a plain
// volatile sig_atomic_t is not promised to be.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> guarding{false};

extern "C" void RecordSignal(int signal) {
    // The first one counts.
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

bool IsIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

} // namespace

SaveSignals::SaveSignals() {
    static_assert(std::size(HeldSignals) == Count);
    if (guarding.exchange(true)) {
        return;
    }
    outermost_ = true;
    received = 0;
    struct sigaction record {};
    record.sa_handler = RecordSignal;
    sigemptyset(&record.sa_mask);
    // The program's other threads go on with their calls.
    record.sa_flags = SA_RESTART;
    for (int i = 0; i < Count; ++i) {
        // An ignored signal stays ignored (a save under nohup).
        if (::sigaction(HeldSignals[i], nullptr, &previous_[i]) != 0 || IsIgnored(previous_[i])) {
            continue;
        }
        installed_[i] = ::sigaction(HeldSignals[i], &record, &previous_[i]) == 0;
    }
}

SaveSignals::~SaveSignals() {
    if (!outermost_) {
        return;
    }
    for (int i = 0; i < Count; ++i) {
        if (installed_[i]) {
            ::sigaction(HeldSignals[i], &previous_[i], nullptr);
        }
    }
    const int signal = received.exchange(0);
    guarding = false;
    // To the process, not this thread: a thread that blocks the signal would
    // leave it pending, and the program running.
    if (signal != 0) {
        ::kill(::getpid(), signal);
    }
}

void SaveSignals::StopIfReceived() {
    if (received.load() != 0) {
        throw CartCancelled();
    }
}

} // namespace cart
