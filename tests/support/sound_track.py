"""The run's sound read back as a listener would hear it: the pitch of each
frame's stretch, and the direction of the two notes at the end. What the
render tool's WAV, the window's sound and the page's sound are checked with.

Frames are found by their nominal length, as the synthesiser makes them: a
slow run's frame is a clock tick of 65,536 counts of the 1,193,180 Hz timer,
a fast run's 1/60 s."""

import struct
import wave

RATE = 24000
FAST_FRAME = RATE // 60


def read_wav(path):
    """The samples of a mono 16-bit WAV file, and its rate."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError("%s: %d channels of %d bytes, not mono 16-bit" % (path, w.getnchannels(), w.getsampwidth()))
        data = w.readframes(w.getnframes())
        return list(struct.unpack("<%dh" % (len(data) // 2), data)), w.getframerate()


def frame_bounds(frames, slow):
    """Where each frame's samples begin and end, frame 1 first."""
    if slow:
        ends = [n * 65536 * RATE // 1193180 for n in range(frames + 1)]
    else:
        ends = [n * FAST_FRAME for n in range(frames + 1)]
    return list(zip(ends, ends[1:]))


def frequency(samples):
    """Hz of a steady stretch: the period is the least-squares slope of its
    upward zero crossings (each placed between its two samples), so that a
    click over one of them moves it little. 0 with fewer than two."""
    at = [i - 1 + samples[i - 1] / (samples[i - 1] - samples[i])
          for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    n = len(at)
    if n < 2:
        return 0.0
    mean_k, mean_t = (n - 1) / 2, sum(at) / n
    slope = (sum((k - mean_k) * (t - mean_t) for k, t in enumerate(at)) /
             sum((k - mean_k) ** 2 for k in range(n)))
    return RATE / slope


def pitch_track(samples, frames, slow):
    """The pitch heard in each frame's stretch."""
    return [frequency(samples[a:b]) for a, b in frame_bounds(frames, slow)]


def correlation(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    return sxy / (sxx * syy) ** 0.5


def ranks(xs):
    order = sorted(range(len(xs)), key=lambda i: xs[i])
    r = [0] * len(xs)
    for rank, i in enumerate(order):
        r[i] = rank
    return r


def sounding_parts(samples, gap=200):
    """The stretches of sound between silences of at least `gap` samples, as
    (start, end) pairs."""
    parts, start, quiet = [], None, 0
    for i, v in enumerate(samples):
        if v == 0:
            quiet += 1
            if start is not None and quiet >= gap:
                parts.append((start, i - quiet + 1))
                start = None
        else:
            if start is None:
                start = i
            quiet = 0
    if start is not None:
        parts.append((start, len(samples) - quiet))
    return parts


def end_notes(samples):
    """The pitches of the last two notes, each from its first half (before it
    dies away)."""
    parts = sounding_parts(samples)
    if len(parts) < 2:
        return []
    return [frequency(samples[a:a + (b - a) // 2]) for a, b in parts[-2:]]


def without_silence(samples):
    """The samples with every zero left out: what the sound is, however much
    silence a player put between its parts."""
    return [v for v in samples if v != 0]
