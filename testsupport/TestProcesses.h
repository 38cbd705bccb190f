#pragma once

// Child processes for the tests of saves that meet: started together at a
// gate, as another user where asked, and waited for.

#include <functional>
#include <optional>
#include <sys/types.h>

namespace cart::testing {

// Children that wait at the gate until it opens, so that they start at once.
class Gate {
  public:
    Gate();
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    // In a child: waits until the gate opens.
    void Wait();
    // In the parent: lets every child through.
    void Open();

  private:
    int read_ = -1;
    int write_ = -1;
};

// Runs work in a child process, after gate (where given) opens, and as user,
// with its own group and no others, where given; the child exits with what
// work returns, or 100 when it throws.
pid_t StartChild(const std::function<int()>& work, const std::optional<uid_t>& user = {},
                 Gate* gate = nullptr);
// Waits for the child: its exit status, or 128 and the signal that ended it.
int WaitChild(pid_t child);

} // namespace cart::testing
