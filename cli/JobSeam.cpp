// The jobs' threads as std::thread makes them, behind the seam that tests replace.

#include "JobSeam.h"

#include <utility>

namespace cli {

namespace {

JobSeam realSeam;
JobSeam* installed = &realSeam;

} // namespace

std::thread JobSeam::StartJob(std::function<void()> job) {
    return std::thread(std::move(job));
}

JobSeam& InstalledJobSeam() {
    return *installed;
}

ScopedJobSeam::ScopedJobSeam(JobSeam& seam) : previous_(installed) {
    installed = &seam;
}
ScopedJobSeam::~ScopedJobSeam() {
    installed = previous_;
}

} // namespace cli
