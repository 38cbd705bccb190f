#pragma once

// How a check starts its jobs' threads, and what it tells a test of its jobs:
// the seam through which a test fails a thread or holds a cart.

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace cli {

class JobSeam {
  public:
    virtual ~JobSeam() = default;
    // Starts a job on a thread of its own; fails as std::thread does
    // (std::system_error) where the system has no thread to give.
    virtual std::thread StartJob(std::function<void()> job);
    // A job is about to read the cart at path.
    virtual void Reading(const std::string& /*path*/) {}
    // Under the run's lock, whenever a result is kept to be written or a job
    // begins to wait: the results kept, and the jobs waiting.
    virtual void Counted(std::size_t /*resultsHeld*/, std::size_t /*jobsWaiting*/) {}
};

JobSeam& InstalledJobSeam();

// Installs seam for as long as it lives; for tests.
class ScopedJobSeam {
  public:
    explicit ScopedJobSeam(JobSeam& seam);
    ~ScopedJobSeam();
    ScopedJobSeam(const ScopedJobSeam&) = delete;
    ScopedJobSeam& operator=(const ScopedJobSeam&) = delete;

  private:
    JobSeam* previous_;
};

} // namespace cli
