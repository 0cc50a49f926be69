#pragma once
// What every fuzz target gives the drivers, and the small helpers the targets share.
//
// A target is one LLVMFuzzerTestOneInput (plus LLVMFuzzerInitialize), so libFuzzer can drive it
// as it is. Our own driver (main.cpp) also asks it for its starting inputs and the words its
// inputs are made of, and mutates those from a fixed random start, so that a pass over N inputs
// is the same pass every time and a fault found in CI is found again at home.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace dulo::fuzz {

// The target's starting inputs: small, well-formed, each reaching another path.
std::vector<std::string> corpus();
// Words the mutator splices into inputs (operators, names, edge values).
std::vector<std::string> dictionary();

// A broken promise of the code under test: prints what and where, then aborts, so that every
// driver counts it as a crash and keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = {});

inline void check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) {
        fail(what, detail);
    }
}

}  // namespace dulo::fuzz
