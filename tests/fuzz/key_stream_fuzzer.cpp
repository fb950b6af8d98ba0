// libFuzzer target: any bytes become a key stream that drives the whole
// program headlessly; a broken invariant or a sanitizer report is a finding.

#include <cstdio>
#include <cstdlib>

#include "support/key_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto out = slingshot::testing::drive_key_stream(data, size, 1500);
    if (!out.violations.empty()) {
        for (const auto& v : out.violations) std::fprintf(stderr, "invariant broken: %s\n", v.c_str());
        std::abort();
    }
    return 0;
}
