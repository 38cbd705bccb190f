#pragma once

// Child processes for the tests of saves that meet: started together at a
// gate, as another user where asked, and waited for.

#include <functional>
#include <optional>
#include <string>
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

// Swaps the files at one and other with RENAME_EXCHANGE, as user, in a child,
// until killed; where neither is a link any more (a save replaced it), makes
// other a link to target again. As another user swaps a cart and a link in a
// shared folder while a save of the cart is under way.
pid_t StartSwapping(const std::string& one, const std::string& other, const std::string& target,
                    uid_t user);

} // namespace cart::testing
