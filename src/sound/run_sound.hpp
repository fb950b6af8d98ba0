#pragma once
// The run as sound, made from what the cycle tells: a steady tone whose
// pitch follows m3's speed, a soft click that comes faster as m2 and m3
// close in, and at the end two notes, rising when m3 escapes and falling
// when it falls back. The window, the page and the render tool all play
// what this makes.
//
// The samples depend only on the run and its pacing, never on the time
// they are made at: a slow run's frame lasts a clock tick, a fast run's a
// nominal display refresh of 1/60 s, a frame of single-step mode a short
// burst; the waits make nothing. Everything after the model's figures is
// integer arithmetic, so that every build, native or WebAssembly, makes
// the same samples bit for bit.

#include <cstdint>
#include <span>
#include <vector>

#include "app/cycle_progress.hpp"

namespace slingshot {

// Mono, signed 16-bit samples at this rate.
inline constexpr int sound_rate = 24000;
// A fast run's frame: a display refresh of 1/60 s.
inline constexpr int fast_frame_samples = sound_rate / 60;
// A frame of single-step mode: 1/20 s, then silence until the next key.
inline constexpr int step_frame_samples = sound_rate / 20;
// Each end note, and the gap before each.
inline constexpr int end_note_samples = sound_rate / 5;
inline constexpr int end_gap_samples = sound_rate / 25;
// How the sound starts and stops without a crack: 5 ms ramps.
inline constexpr int ramp_samples = sound_rate / 200;

inline constexpr int tone_amplitude = 6000;
inline constexpr int click_amplitude = 2400;
inline constexpr int note_amplitude = 8000;

// The tone's pitch: eight hertz for each unit of m3's speed (the default
// run starts at 413 Hz), in steps of the phase accumulator's 2^32 a cycle.
inline constexpr double hertz_per_speed = 8.0;
std::uint32_t tone_step(double speed3);
// The time from one click to the next: 20 ms and 25 ms for each unit of
// the distance of m2 and m3, at most a second.
int click_interval(double d23);

class RunSound {
public:
    // The samples that `event` adds to the run's sound, in the order they
    // are to be played; empty for the moments that make none. The span
    // stays valid until the next call. While nobody listens (`wanted`
    // false: the sound is off) none are made, but the sound goes on all
    // the same, so that once it is wanted again it goes on sample for
    // sample as it would have.
    std::span<const std::int16_t> hear(CycleEvent event, const CycleProgress& progress, bool wanted = true);

private:
    // Appends n samples of the tone (and its clicks) at the given step,
    // ramped in at the start when `ramp_in`, out at the end when `ramp_out`;
    // not `wanted`, only goes on as far without making them.
    void tone(bool wanted, int n, std::uint32_t step, int d23_interval, bool ramp_in, bool ramp_out);
    // Takes the clicks n samples on, a stretch at a time: each stretch of
    // samples [from, to) of the n in which one click sounds, or none does,
    // is handed in order to stretch(from, to, click_from), click_from being
    // how far the click has come at `from`, -1 for none.
    template <class Stretch>
    void go_on_clicking(int n, int d23_interval, Stretch&& stretch);
    void note(std::uint32_t step);
    void silence(int n);

    std::vector<std::int16_t> out_;
    std::uint32_t phase_ = 0;
    std::uint32_t step_ = 0;    // the last frame's tone
    int interval_ = 0;          // the last frame's click interval
    int to_click_ = 0;          // samples of tone until the next click starts
    int click_at_ = -1;         // how far the click now sounding has come, -1: none
    bool sounding_ = false;     // the last samples made end in the tone, not in silence
    std::uint64_t tick_rest_ = 0; // what a slow run's frames have left over of a sample
};

} // namespace slingshot
