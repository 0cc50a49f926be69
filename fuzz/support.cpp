/*
 * Reports a failed fuzz check on stderr with its optional detail, flushes it, then aborts the
 * process.
 */
#include "fuzz/driver.h"

#include <cstdio>
#include <cstdlib>

namespace dulo::fuzz {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  %s\n", detail.c_str());
    }
    std::fflush(stderr);
    std::abort();
}

}  // namespace dulo::fuzz
