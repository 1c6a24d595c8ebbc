#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, every write of this process past the given size of its file fails as on a full
// disk (EFBIG, the signal ignored): none at all by default, or enough room for the small files
// of a step and not for a large one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes = 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};
