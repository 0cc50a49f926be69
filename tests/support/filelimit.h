#pragma once
// A disk that is full, for as long as the object lives: this process may write no file past
// `bytes` (RLIMIT_FSIZE), and the write that would pass it fails with EFBIG instead of ending
// the process. Needs no root and no other disk; the limit the process had comes back after.

#include <sys/resource.h>

#include <csignal>

namespace dulo::testing {

class FullDisk {
  public:
    explicit FullDisk(long long bytes) {
        ::getrlimit(RLIMIT_FSIZE, &former_);
        formerSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = former_;
        full.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &former_);
        std::signal(SIGXFSZ, formerSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit former_{};
    void (*formerSignal_)(int) = nullptr;
};

}  // namespace dulo::testing
