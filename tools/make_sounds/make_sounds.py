#!/usr/bin/python3
"""Synthesises every sound of Lumaro into game/resources/.

What it makes:
  - sound.mp3: the background music, a gentle arpeggiated chord loop of 8 bars at 90 beats a minute
    (21.33 s). It is rendered circularly (every note tail and the reverb wrap round to the start), so
    played in an endless loop it runs on without a gap or a click at the seam;
  - win.mp3: a short cheerful fanfare (4.5 s) whose last chord rings out before the end, so it
    loops acceptably (rendered circularly like the music);
  - flip.caf: a short soft card-flip whoosh with a click (0.15 s);
  - flop.caf: a short lower descending "nope" (0.3 s).
The MP3 files are MPEG-1 layer III (written by libsndfile, which stores the encoder delay so that a
decoder gives back exactly the samples written); the CAF files are Core Audio Format, 16-bit PCM.
Each file is read back with libsndfile after writing and checked for format, length and level.

Run it with the system Python (it needs Debian's python3-numpy and python3-soundfile, with libsndfile
1.1 or later for MP3, all installed by scripts/setup):

    /usr/bin/python3 tools/make_sounds/make_sounds.py [--out DIR]

The output goes to game/resources/ of this repository unless --out names another folder. Everything is
deterministic: the noise comes from a generator with a fixed seed.
"""

import argparse
import os
import sys

import numpy
import soundfile

RATE = 44100
SEED = 1207

# libsndfile commands for the MP3 encoder's quality (sndfile.h).
SFC_SET_COMPRESSION_LEVEL = 0x1301
SFC_SET_BITRATE_MODE = 0x1305
SF_BITRATE_MODE_VARIABLE = 2


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def add_wrapped(buffer, start, samples):
    """Adds samples into a circular buffer from index start, wrapping round its end."""
    n = len(buffer)
    index = (start + numpy.arange(len(samples))) % n
    numpy.add.at(buffer, index, samples)


def envelope(length, attack, decay_tau, release=0.0):
    """Attack ramp, exponential decay with time constant decay_tau, optional release to zero."""
    t = numpy.arange(length) / RATE
    env = numpy.exp(-t / decay_tau) if decay_tau else numpy.ones(length)
    if attack > 0:
        env *= numpy.clip(t / attack, 0.0, 1.0) ** 1.5
    if release > 0:
        end = length / RATE - release
        fade = numpy.clip(1.0 - (t - end) / release, 0.0, 1.0)
        env *= 0.5 - 0.5 * numpy.cos(numpy.pi * fade)
    return env


def additive(freq, length, partials, vibrato=0.0, vibrato_rate=5.0, detune_cents=0.0):
    """A tone made of sine partials: partials is a list of (harmonic number, amplitude). vibrato is
    the depth of the frequency wobble as a fraction of the frequency."""
    t = numpy.arange(length) / RATE
    freq = freq * 2.0 ** (detune_cents / 1200.0)
    phase = 2 * numpy.pi * freq * t
    if vibrato:
        phase -= vibrato * freq / vibrato_rate * numpy.cos(2 * numpy.pi * vibrato_rate * t)
    out = numpy.zeros(length)
    for harmonic, amplitude in partials:
        if freq * harmonic < RATE / 2 * 0.9:
            out += amplitude * numpy.sin(harmonic * phase)
    return out


def circular_reverb(dry, mix, delays_ms=(29.7, 37.1, 41.1, 43.7), feedback=0.72, damping=0.35):
    """A small comb-filter reverb in its steady state for a looping signal: the signal is run three
    times in a row and the middle pass is kept, so the tail of the end is heard at the start."""
    tiled = numpy.concatenate([dry, dry, dry])
    wet = numpy.zeros_like(tiled)
    for delay_ms in delays_ms:
        delay = int(RATE * delay_ms / 1000.0)
        wet += comb(tiled, delay, feedback, damping)
    wet /= len(delays_ms)
    n = len(dry)
    return dry + mix * wet[n : 2 * n]


def comb(x, delay, feedback, damping):
    """A feedback comb filter, y[n] = x[n] + feedback * lowpass(y[n - delay]), where the low-pass is a
    two-tap average that softens the highs at each trip round the loop. Computed a block of `delay`
    samples at a time, since each block needs only the blocks before it."""
    y = numpy.zeros(len(x) + 1)  # y[0] is the silent sample before the signal
    for start in range(0, len(x), delay):
        stop = min(start + delay, len(x))
        n = numpy.arange(start, stop)
        previous = numpy.where(n >= delay, y[numpy.maximum(n - delay, -1) + 1], 0.0)
        before = numpy.where(n >= delay + 1, y[numpy.maximum(n - delay - 1, -1) + 1], 0.0)
        y[start + 1 : stop + 1] = x[start:stop] + feedback * ((1 - damping) * previous + damping * before)
    return y[1:]


def one_pole_lowpass(x, cutoff_hz):
    alpha = 1.0 - numpy.exp(-2 * numpy.pi * cutoff_hz / RATE)
    y = numpy.zeros_like(x)
    state = 0.0
    for i, v in enumerate(x):
        state += alpha * (v - state)
        y[i] = state
    return y


def pan(mono, position):
    """Equal-power pan: position -1 (left) to 1 (right)."""
    angle = (position + 1) * numpy.pi / 4
    return numpy.stack([mono * numpy.cos(angle), mono * numpy.sin(angle)], axis=1)


def normalise(x, peak):
    return x * (peak / numpy.max(numpy.abs(x)))


# --------------------------------------------------------------------------------------------------
# Background music


def background_music():
    bpm = 90
    beats_per_bar = 4
    bars = 8
    beat = 60.0 / bpm
    length = int(round(bars * beats_per_bar * beat * RATE))
    left = numpy.zeros(length)
    right = numpy.zeros(length)

    # One chord a bar: C, Am, F, G, C, Em, F, G; each as (bass root, chord tones for the arpeggio).
    C, Am, F, G, Em = (
        (36, [48, 52, 55, 60, 64, 67]),
        (45, [45, 52, 57, 60, 64, 69]),
        (41, [41, 48, 53, 57, 60, 65]),
        (43, [43, 50, 55, 59, 62, 67]),
        (40, [40, 47, 52, 55, 59, 64]),
    )
    progression = [C, Am, F, G, C, Em, F, G]
    arpeggio_order = [0, 2, 3, 4, 5, 4, 3, 2]
    eighth = beat / 2

    def place(mono, at_seconds, position):
        stereo = pan(mono, position)
        start = int(round(at_seconds * RATE))
        add_wrapped(left, start, stereo[:, 0])
        add_wrapped(right, start, stereo[:, 1])

    piano = [(1, 1.0), (2, 0.35), (3, 0.12), (4, 0.05)]
    for bar, (root, tones) in enumerate(progression):
        bar_start = bar * beats_per_bar * beat
        # Arpeggio: eighth notes, a soft plucked tone panned gently from side to side.
        for step, index in enumerate(arpeggio_order):
            note = tones[index] + 12
            n = int(1.6 * RATE)
            tone = additive(midi_hz(note), n, piano) * envelope(n, 0.006, 0.45, release=0.2)
            place(0.16 * tone, bar_start + step * eighth, -0.35 if step % 2 == 0 else 0.35)
        # Pad: the triad held for the bar, slow in and out, two slightly detuned voices.
        triad = [tones[1] + 12, tones[2] + 12, tones[3] + 12]
        n = int((beats_per_bar * beat + 0.8) * RATE)
        for note in triad:
            for cents, position in ((-4, -0.6), (4, 0.6)):
                voice = additive(midi_hz(note), n, [(1, 1.0), (2, 0.15)], detune_cents=cents)
                voice *= envelope(n, 0.5, 0, release=0.9)
                place(0.035 * voice, bar_start, position)
        # Bass: the root on beats one and three.
        for half in range(2):
            n = int(1.5 * beat * RATE)
            tone = additive(midi_hz(root), n, [(1, 1.0), (2, 0.25), (3, 0.06)])
            tone *= envelope(n, 0.012, 0.9, release=0.25)
            place(0.22 * tone, bar_start + half * 2 * beat, 0.0)
        # A bell on the first beat of every other bar, an octave over the top of the chord.
        if bar % 2 == 1:
            n = int(2.5 * RATE)
            bell = additive(midi_hz(tones[5] + 12), n, [(1, 1.0), (2.76, 0.25), (5.4, 0.08)])
            bell *= envelope(n, 0.004, 0.7, release=0.3)
            place(0.07 * bell, bar_start + 2 * beat + eighth, 0.2)

    stereo = numpy.stack([circular_reverb(left, 0.35), circular_reverb(right, 0.35)], axis=1)
    return normalise(stereo, 0.7)


# --------------------------------------------------------------------------------------------------
# Win fanfare


def win_fanfare():
    bpm = 132
    beat = 60.0 / bpm
    length = int(round(10 * beat * RATE))  # about 4.5 s: the tune, then the last chord rings out
    left = numpy.zeros(length)
    right = numpy.zeros(length)

    def place(mono, at_beats, position):
        stereo = pan(mono, position)
        start = int(round(at_beats * beat * RATE))
        add_wrapped(left, start, stereo[:, 0])
        add_wrapped(right, start, stereo[:, 1])

    brass = [(h, 1.0 / h ** 1.1) for h in range(1, 9)]

    def horn(note, beats, gain, position=0.0):
        n = int(beats * beat * RATE)
        tone = additive(midi_hz(note), n, brass, vibrato=0.004, vibrato_rate=5.5)
        tone *= envelope(n, 0.02, 2.5, release=min(0.35, beats * beat * 0.4))
        place(gain * tone, start_beat[0], position)

    # The tune: G C E G (pick-ups), a held C, then a short "ta-da" on G to C.
    start_beat = [0.0]
    tune = [(67, 0.5), (72, 0.5), (76, 0.5), (79, 1.5), (76, 0.5), (79, 2.0), (None, 0.5), (84, 3.0)]
    for note, beats in tune:
        if note is not None:
            horn(note, beats, 0.22, 0.15)
            horn(note - 12, beats, 0.08, -0.3)
        start_beat[0] += beats

    # Chords under the held notes.
    for at, notes, beats in ((1.5, (60, 64, 67), 3.0), (5.5, (65, 69, 72), 0.5), (6.0, (60, 64, 67, 72), 3.0)):
        start_beat[0] = at
        for note in notes:
            horn(note, beats, 0.06, -0.1)

    # Sparkles: quick high bells over the last chord.
    for i, note in enumerate((84, 88, 91, 96, 91, 96)):
        n = int(0.7 * RATE)
        bell = additive(midi_hz(note), n, [(1, 1.0), (2.76, 0.2)]) * envelope(n, 0.002, 0.18, release=0.1)
        place(0.06 * bell, 6.0 + i * 0.25, -0.6 if i % 2 else 0.6)

    # A soft drum on the beats of the pick-ups and the arrival.
    rng = numpy.random.default_rng(SEED + 1)
    for at in (1.5, 3.5, 6.0):
        n = int(0.35 * RATE)
        t = numpy.arange(n) / RATE
        body = numpy.sin(2 * numpy.pi * (110 * t - 60 * t * t)) * numpy.exp(-t / 0.09)
        noise = one_pole_lowpass(rng.standard_normal(n), 1800) * numpy.exp(-t / 0.03)
        place(0.25 * body + 0.1 * noise, at, 0.0)

    stereo = numpy.stack([circular_reverb(left, 0.3), circular_reverb(right, 0.3)], axis=1)
    return normalise(stereo, 0.75)


# --------------------------------------------------------------------------------------------------
# Card effects


def flip_sound():
    """A soft whoosh whose brightness rises, with a small click at the start."""
    n = int(0.15 * RATE)
    t = numpy.arange(n) / RATE
    rng = numpy.random.default_rng(SEED)
    noise = rng.standard_normal(n)
    # A band of noise swept upwards: the difference of two low-passes whose cut-offs rise together.
    out = numpy.zeros(n)
    low_state = high_state = 0.0
    for i in range(n):
        centre = 900 + 3500 * (t[i] / t[-1])
        a_low = 1.0 - numpy.exp(-2 * numpy.pi * centre * 1.5 / RATE)
        a_high = 1.0 - numpy.exp(-2 * numpy.pi * centre * 0.5 / RATE)
        low_state += a_low * (noise[i] - low_state)
        high_state += a_high * (noise[i] - high_state)
        out[i] = low_state - high_state
    swell = numpy.sin(numpy.pi * numpy.clip(t / t[-1], 0, 1)) ** 1.5
    whoosh = out * swell
    click = numpy.sin(2 * numpy.pi * 2200 * t) * numpy.exp(-t / 0.004)
    sound = 0.8 * whoosh / numpy.max(numpy.abs(whoosh)) + 0.35 * click
    sound *= envelope(n, 0.002, 0, release=0.02)
    return normalise(sound, 0.6)


def flop_sound():
    """Two short descending tones, soft and low: a friendly "nope"."""
    n = int(0.3 * RATE)
    out = numpy.zeros(n)
    for start_s, length_s, f0, f1 in ((0.0, 0.13, 330, 290), (0.14, 0.16, 260, 190)):
        m = int(length_s * RATE)
        t = numpy.arange(m) / RATE
        freq = f0 + (f1 - f0) * (t / t[-1])
        phase = 2 * numpy.pi * numpy.cumsum(freq) / RATE
        tone = numpy.sin(phase) + 0.3 * numpy.sin(2 * phase) + 0.12 * numpy.sin(3 * phase)
        tone *= envelope(m, 0.008, 0.12, release=0.04)
        start = int(start_s * RATE)
        out[start : start + m] += tone[: n - start]
    return normalise(out, 0.6)


# --------------------------------------------------------------------------------------------------
# Writing and checking


def write_mp3(path, data):
    with soundfile.SoundFile(
        path, "w", samplerate=RATE, channels=data.shape[1], format="MP3", subtype="MPEG_LAYER_III"
    ) as f:
        # Variable bit rate near the top of the quality range: soft synth tones show artefacts early.
        # python3-soundfile has no call for these settings, so they go through its libsndfile binding.
        lib, ffi = soundfile._snd, soundfile._ffi
        mode = ffi.new("int*", SF_BITRATE_MODE_VARIABLE)
        lib.sf_command(f._file, SFC_SET_BITRATE_MODE, mode, ffi.sizeof("int"))
        level = ffi.new("double*", 0.3)
        lib.sf_command(f._file, SFC_SET_COMPRESSION_LEVEL, level, ffi.sizeof("double"))
        f.write(data)


def write_caf(path, data):
    soundfile.write(path, data, RATE, format="CAF", subtype="PCM_16")


def check(path, expected_format, expected_subtype, frames, channels):
    """Reads the file back with libsndfile and checks what a player will get."""
    info = soundfile.info(path)
    data, rate = soundfile.read(path, always_2d=True)
    problems = []
    if info.format != expected_format or info.subtype != expected_subtype:
        problems.append(f"format {info.format}/{info.subtype}, expected {expected_format}/{expected_subtype}")
    if rate != RATE or info.channels != channels:
        problems.append(f"{rate} Hz, {info.channels} channels")
    if abs(len(data) - frames) > 0:
        problems.append(f"{len(data)} frames read back, {frames} written")
    peak = float(numpy.max(numpy.abs(data)))
    if not 0.05 < peak < 1.0:
        problems.append(f"peak {peak:.2f}")
    if problems:
        sys.exit(f"make_sounds: {os.path.basename(path)}: " + "; ".join(problems))
    return len(data) / rate, peak


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "game", "resources"))
    parser = argparse.ArgumentParser(description="Synthesises Lumaro's sounds.")
    parser.add_argument("--out", default=default_out, help="folder to write into (default: game/resources)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    if "MP3" not in soundfile.available_formats():
        sys.exit("make_sounds: this libsndfile cannot write MP3 (version 1.1 or later is needed)")

    outputs = [
        ("sound.mp3", background_music(), write_mp3, "MP3", "MPEG_LAYER_III"),
        ("win.mp3", win_fanfare(), write_mp3, "MP3", "MPEG_LAYER_III"),
        ("flip.caf", flip_sound(), write_caf, "CAF", "PCM_16"),
        ("flop.caf", flop_sound(), write_caf, "CAF", "PCM_16"),
    ]
    for name, data, writer, fmt, subtype in outputs:
        path = os.path.join(args.out, name)
        writer(path, data)
        channels = 1 if data.ndim == 1 else data.shape[1]
        seconds, peak = check(path, fmt, subtype, len(data), channels)
        size = os.path.getsize(path)
        print(f"make_sounds: {name}: {fmt}/{subtype}, {channels} ch, {seconds:.3f} s, peak {peak:.2f}, {size} bytes")


if __name__ == "__main__":
    main()
