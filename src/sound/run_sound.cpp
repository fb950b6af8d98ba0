#include "sound/run_sound.hpp"

#include <algorithm>
#include <cmath>

#include "core/pc_clock.hpp"

namespace slingshot {
namespace {

// Half a sine as a parabola: 4x(1 - x) over each half cycle, soft enough
// for a steady tone and with no table and no floating point.
int wave(std::uint32_t phase, int amplitude) {
    const std::int64_t x = (phase >> 15) & 0xFFFF;         // 0 to 65535 across the half cycle
    const std::int64_t y = x * (0x10000 - x) >> 14;         // 0 to 65536 at its top
    const std::int64_t v = y * amplitude >> 16;
    return static_cast<int>((phase & 0x80000000u) ? -v : v);
}

// A rise or fall over `length` samples: how much of `amplitude` is heard at
// sample `at` of it, 0 at the start.
int ramp(int at, int length, int amplitude) {
    return static_cast<int>(static_cast<std::int64_t>(amplitude) * at / length);
}

// The soft click: a single smooth bump of 4 ms, (4t(1 - t))^2 over it.
constexpr int click_samples = sound_rate / 250;
int click(int at) {
    const std::int64_t t = static_cast<std::int64_t>(at) * 4096 / click_samples; // 0 to 4095
    const std::int64_t b = 4 * t * (4096 - t) >> 12;                             // 0 to 4096
    return static_cast<int>(b * b * click_amplitude >> 24);
}

std::int16_t clamp16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

} // namespace

std::uint32_t tone_step(double speed3) {
    // 50 to 4000 Hz whatever the figures: a frequency outside it, or no
    // number at all, is not a tone to be heard.
    double hz = speed3 * hertz_per_speed;
    if (!(hz >= 50.0)) hz = 50.0;
    if (hz > 4000.0) hz = 4000.0;
    return static_cast<std::uint32_t>(std::llround(hz * 4294967296.0 / sound_rate));
}

int click_interval(double d23) {
    constexpr int shortest = sound_rate / 50, longest = sound_rate;
    if (!(d23 >= 0.0)) return longest;
    const double samples = shortest + d23 * (sound_rate / 40);
    return samples >= longest ? longest : static_cast<int>(samples);
}

template <class Stretch>
void RunSound::go_on_clicking(int n, int interval, Stretch&& stretch) {
    for (int i = 0; i < n;) {
        // A closer pass shortens the wait for the next click at once.
        to_click_ = std::min(to_click_, interval);
        if (click_at_ < 0) {
            // The wait ends on the sample that brings it to nothing, the
            // click's first.
            const int until = std::max(to_click_, 1);
            if (n - i < until) {
                to_click_ -= n - i;
                stretch(i, n, -1);
                return;
            }
            stretch(i, i + until - 1, -1);
            i += until - 1;
            click_at_ = 0;
            to_click_ = interval;
        }
        const int k = std::min(n - i, click_samples - click_at_);
        stretch(i, i + k, click_at_);
        i += k;
        click_at_ += k;
        if (click_at_ == click_samples) click_at_ = -1;
    }
}

void RunSound::tone(bool wanted, int n, std::uint32_t step, int interval, bool ramp_in, bool ramp_out) {
    std::uint32_t phase = phase_;
    go_on_clicking(n, interval, [&](int from, int to, int click_from) {
        if (!wanted) return;
        for (int i = from; i < to; ++i) {
            int amplitude = tone_amplitude;
            if (ramp_in && i < ramp_samples) amplitude = ramp(i, ramp_samples, tone_amplitude);
            if (ramp_out && n - i <= ramp_samples) amplitude = ramp(n - 1 - i, ramp_samples, tone_amplitude);
            int v = wave(phase, amplitude);
            phase += step;
            if (click_from >= 0) v += click(click_from + (i - from));
            out_.push_back(clamp16(v));
        }
    });
    phase_ += step * static_cast<std::uint32_t>(n);
    sounding_ = !ramp_out;
}

void RunSound::note(std::uint32_t step) {
    silence(end_gap_samples);
    std::uint32_t phase = 0;
    for (int i = 0; i < end_note_samples; ++i) {
        int amplitude = note_amplitude;
        if (i < ramp_samples) amplitude = ramp(i, ramp_samples, note_amplitude);
        // The note dies away over its second half.
        const int half = end_note_samples / 2;
        if (i >= half) amplitude = ramp(end_note_samples - 1 - i, end_note_samples - half, note_amplitude);
        out_.push_back(clamp16(wave(phase, amplitude)));
        phase += step;
    }
}

void RunSound::silence(int n) { out_.insert(out_.end(), static_cast<std::size_t>(n), 0); }

std::span<const std::int16_t> RunSound::hear(CycleEvent event, const CycleProgress& progress, bool wanted) {
    out_.clear();
    switch (event) {
    case CycleEvent::run_start:
        *this = RunSound{};
        break;
    case CycleEvent::frame: {
        const std::uint32_t step = tone_step(progress.observed.speed3);
        const int interval = click_interval(progress.observed.d23);
        if (to_click_ == 0 && click_at_ < 0 && step_ == 0) to_click_ = interval;
        step_ = step;
        interval_ = interval;
        if (progress.paused) {
            // A single step: a short burst of the frame's sound.
            tone(wanted, step_frame_samples, step, interval, true, true);
        } else if (progress.options.slow_update) {
            // A clock tick of 65,536 counts of the 1,193,180 Hz timer, to
            // the sample, what is left over carried to the next frame.
            tick_rest_ += timer_counts_per_tick * static_cast<std::uint64_t>(sound_rate);
            const int n = static_cast<int>(tick_rest_ / timer_hz);
            tick_rest_ %= timer_hz;
            tone(wanted, n, step, interval, !sounding_, false);
        } else {
            tone(wanted, fast_frame_samples, step, interval, !sounding_, false);
        }
        break;
    }
    case CycleEvent::pause:
        // The tone stops where the run stops.
        if (sounding_) tone(wanted, ramp_samples, step_, interval_, false, true);
        break;
    case CycleEvent::report: {
        if (sounding_) tone(wanted, ramp_samples, step_, interval_, false, true);
        // Nothing after the end notes depends on them.
        if (!wanted) break;
        // The first note at the pitch of m3's last speed, the second a fifth
        // above it when m3 escapes, a fifth below when it falls back.
        const std::uint32_t first = tone_step(progress.figures.v3_end);
        const std::uint32_t second =
            escapes(progress.figures) ? static_cast<std::uint32_t>(std::uint64_t{first} * 3 / 2) : first / 3 * 2;
        note(first);
        note(second);
        break;
    }
    default:
        break;
    }
    return out_;
}

} // namespace slingshot
