#pragma once

// The signals that end a program from outside (SIGINT, SIGTERM, SIGHUP), held
// back while a save runs, so that it ends as a Cancel does or not at all.

#include <csignal>

namespace cart {

// For as long as it lives, each of the three signals that is not ignored is
// only recorded, from whatever thread it lands on. The save looks with
// StopIfReceived where it may still be stopped; at the guard's end the old
// dispositions come back and a recorded signal is sent again, so that the
// program ends as that signal would have ended it (or its own handler runs).
// One guard holds at a time: one made inside another does nothing.
class SaveSignals {
  public:
    SaveSignals();
    ~SaveSignals();
    SaveSignals(const SaveSignals&) = delete;
    SaveSignals& operator=(const SaveSignals&) = delete;

    // Raises CartCancelled where one of the signals has come since the guard began.
    static void StopIfReceived();

  private:
    static constexpr int Count = 3;
    bool outermost_ = false;
    bool installed_[Count] = {};
    struct sigaction previous_[Count] = {};
};

} // namespace cart
