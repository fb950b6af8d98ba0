#pragma once
// Turns arbitrary bytes into a stream of key presses, window closes and
// clock steps, drives the whole program headlessly with it, and checks what
// must hold whatever the input: the cursor on the grid, colours 0-15, every
// report preceded by exactly 625 frames, ESC ending the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace slingshot::testing {

struct StreamOutcome {
    EndReason reason = EndReason::script_ended;
    int cycles = 0;
    int reports = 0;
    long frames = 0;
    std::vector<std::string> violations; // empty when every invariant held
};

// Runs the program on the stream; after max_frames frames in all the
// window is closed, which bounds the work one input can cause.
StreamOutcome drive_key_stream(const std::uint8_t* data, std::size_t size, long max_frames = 2000);

} // namespace slingshot::testing
