#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "physics/rounded_trig.hpp"
#include "physics/rounded_trig_parts.hpp"

namespace {

using namespace slingshot;

// Arguments like the model's, 1024 of them: angle differences within
// (-2 pi, 2 pi) for sin and cos, slopes of every steepness for atan.
std::vector<double> arguments(bool slopes) {
    std::vector<double> xs;
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 1024; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double u = static_cast<double>(state >> 11) * 0x1p-53 * 2.0 - 1.0; // [-1, 1)
        xs.push_back(slopes ? std::tan(u * 1.5707963) : u * 6.2831853);
    }
    return xs;
}

// Through a pointer, so that every function is called alike.
void each_argument(benchmark::State& st, double (*function)(double), bool slopes) {
    const std::vector<double> xs = arguments(slopes);
    for (auto _ : st) {
        for (const double x : xs) benchmark::DoNotOptimize(function(x));
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(xs.size()));
}

double libm_sin(double x) { return std::sin(x); }
double libm_cos(double x) { return std::cos(x); }
double libm_atan(double x) { return std::atan(x); }
double careful_cos(double x) {
    const trig_parts::Sum s = trig_parts::careful_cos(x);
    return s.hi + s.lo;
}
double careful_atan(double x) {
    const trig_parts::Sum s = trig_parts::careful_atan(x);
    return s.hi + s.lo;
}

// The model's functions against the C library's, a call at a time; and the
// careful evaluation alone, which the model's take a few times in a thousand.
BENCHMARK_CAPTURE(each_argument, rounded_sin, rounded_sin, false);
BENCHMARK_CAPTURE(each_argument, libm_sin, libm_sin, false);
BENCHMARK_CAPTURE(each_argument, rounded_cos, rounded_cos, false);
BENCHMARK_CAPTURE(each_argument, libm_cos, libm_cos, false);
BENCHMARK_CAPTURE(each_argument, careful_cos, careful_cos, false);
BENCHMARK_CAPTURE(each_argument, rounded_atan, rounded_atan, true);
BENCHMARK_CAPTURE(each_argument, libm_atan, libm_atan, true);
BENCHMARK_CAPTURE(each_argument, careful_atan, careful_atan, true);

} // namespace
