#pragma once
// Where the window's program tells a run in words: standard output
// (--describe) and speech-dispatcher (--speak). Each is a courier of its
// own, so that neither ever holds up the run.

#include <memory>
#include <string_view>

#include "programs/line_courier.hpp"

namespace slingshot {

// A sentence a line on standard output, each flushed as it comes. A closed
// or broken output is said once on standard error; the run goes on.
std::unique_ptr<LineCourier> describe_on_stdout(std::string_view program);

// Each sentence spoken, in order and none cut, through speech-dispatcher
// (the address in SPEECHD_ADDRESS, or the user's own server, started if
// need be). Where none can be reached, or this build has no speech, that is
// said once on standard error and the run goes on silent.
std::unique_ptr<LineCourier> speak_through_speech_dispatcher(std::string_view program);

} // namespace slingshot
