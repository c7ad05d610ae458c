// One fuzz target as a libFuzzer program; KORVANE_FUZZ_TARGET names its function. A fault
// is printed and aborts the run, so that libFuzzer keeps the input that caused it.

#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = korvane::fuzz::KORVANE_FUZZ_TARGET({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
