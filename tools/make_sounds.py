#!/usr/bin/env python3
"""Synthesises the game's sounds and writes them as mono 16-bit WAV files at 22.05 kHz to
assets/sounds/. Every sound is made here from oscillators, noise and filters: no samples.
assets/settings/audio.json, edited by hand, says which event plays which file, how loud and
how often.

Each clip is normalised to a fixed peak (effects quieter than jingles, the tune quietest), so
the mixer's headroom rule can add the peaks of what plays at once. Plain Python: the noise
comes from a seeded generator, so the files come out the same on every run."""
import math
import os
import random
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "assets", "sounds")
RATE = 22050
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(dst, src, at=0.0, gain=1.0):
    start = int(at * RATE)
    if len(dst) < start + len(src):
        dst.extend([0.0] * (start + len(src) - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def envelope(n, attack, release, hold=None):
    """Linear attack, then an exponential fall that reaches about -60 dB at the end."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            t = (i - a) / max(1, n - a)
            out.append(math.exp(-6.9 * t * (release if release else 1)))
    return out


def osc(freq, seconds, shape="sine", vibrato=(0, 0)):
    """freq: a number or a function of time in seconds. Harmonic shapes stay band-limited."""
    n = int(seconds * RATE)
    f = freq if callable(freq) else (lambda t: freq)
    depth, rate = vibrato
    phase, out = 0.0, []
    for i in range(n):
        t = i / RATE
        hz = f(t) * (1 + depth * math.sin(TAU * rate * t))
        phase += TAU * hz / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "triangle":
            v = sum(((-1) ** k) * math.sin((2 * k + 1) * phase) / (2 * k + 1) ** 2 for k in range(4)) * 0.81
        elif shape == "square":
            v = sum(math.sin((2 * k + 1) * phase) / (2 * k + 1) for k in range(6) if (2 * k + 1) * hz < RATE / 2)
        else:  # saw
            v = sum(math.sin(k * phase) / k for k in range(1, 12) if k * hz < RATE / 2)
        out.append(v)
    return out


def noise(seconds, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def lowpass(x, cutoff):
    """One pole; cutoff a number or a function of time."""
    c = cutoff if callable(cutoff) else (lambda t: cutoff)
    y, out = 0.0, []
    for i, v in enumerate(x):
        a = 1 - math.exp(-TAU * c(i / RATE) / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, centre, q):
    """A resonant two-pole band-pass (unity gain at the centre); centre may move with time."""
    c = centre if callable(centre) else (lambda t: centre)
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for i, v in enumerate(x):
        w = TAU * c(i / RATE) / RATE
        alpha = math.sin(w) / (2 * q)
        b0, a0, a1, a2 = alpha, 1 + alpha, -2 * math.cos(w), 1 - alpha
        y = (b0 * v - b0 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def times(x, env):
    return [a * b for a, b in zip(x, env)]


def shaped(x, attack=0.005, release=1.0):
    return times(x, envelope(len(x), attack, release))


def glide(f0, f1, seconds, curve=1.0):
    return lambda t: f0 + (f1 - f0) * min(t / seconds, 1) ** curve


def formants(source, pairs):
    out = [0.0] * len(source)
    for centre, q, gain in pairs:
        for i, v in enumerate(bandpass(source, centre, q)):
            out[i] += v * gain
    return out


def note(name):
    """'C5', 'F#4': equal temperament from A4 = 440 Hz."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]] + (1 if "#" in name else 0) + 12 * (int(name[-1]) - 4)
    return 440.0 * 2 ** (semis / 12)


# ---- the sounds ----

def oink(f0, f1, seconds):
    src = osc(glide(f0, f1, seconds, 0.6), seconds, "saw", vibrato=(0.03, 28))
    voiced = formants(src, [(650, 4, 1.0), (1150, 6, 0.6), (2600, 8, 0.2)])
    return shaped(voiced, 0.015, 0.9)


def pig_collected(rng):
    s = oink(190, 260, 0.16)
    return mix_into(s, oink(240, 330, 0.14), 0.15)


def pig_stolen(rng):
    src = osc(glide(950, 380, 0.42, 0.7), 0.42, "saw", vibrato=(0.05, 11))
    return shaped(formants(src, [(900, 3, 1.0), (1700, 5, 0.5)]), 0.01, 0.8)


def mud_splash(rng):
    body = shaped(lowpass(noise(0.5, rng), glide(3200, 300, 0.5, 0.5)), 0.004, 1.2)
    thump = shaped(osc(glide(95, 45, 0.25), 0.25), 0.003, 1.0)
    s = mix_into(body, thump, 0, 0.9)
    for k in range(4):  # droplets falling back
        drop = shaped(osc(glide(rng.uniform(700, 1300), rng.uniform(1400, 2000), 0.05), 0.05), 0.002, 1.0)
        mix_into(s, drop, 0.12 + 0.07 * k + rng.uniform(0, 0.03), 0.25)
    return s


def knock(rng, pitch=1.0):
    n = int(0.09 * RATE)
    s = [0.0] * n
    for hz, g in [(320, 1.0), (510, 0.7), (790, 0.45), (1230, 0.25)]:
        for i in range(n):
            t = i / RATE
            s[i] += g * math.sin(TAU * hz * pitch * t) * math.exp(-t * 55)
    click = shaped(highpass(noise(0.01, rng), 2500), 0.0005, 1.0)
    return mix_into(s, click, 0, 0.5)


def fence_shake(rng):
    s = []
    for k, at in enumerate([0.0, 0.07, 0.13, 0.2]):
        mix_into(s, knock(rng, 1 + 0.06 * (k % 2)), at, 1.0 - 0.18 * k)
    return s


def fence_break(rng):
    crack = shaped(highpass(noise(0.06, rng), 1800), 0.0005, 1.4)
    s = mix_into([], crack, 0, 1.0)
    mix_into(s, shaped(osc(glide(120, 60, 0.2), 0.2), 0.002, 1.0), 0, 0.8)
    for _ in range(7):  # the boards landing
        mix_into(s, knock(rng, rng.uniform(0.7, 1.3)), rng.uniform(0.05, 0.5), rng.uniform(0.3, 0.7))
    return s


def trail_squelch(rng):
    wet = bandpass(noise(0.13, rng), glide(380, 950, 0.13), 5)
    return shaped(wet, 0.01, 0.9)


def farmer_shout(rng):
    pitch = lambda t: 150 + 45 * math.sin(math.pi * min(t / 0.42, 1)) ** 0.5
    src = osc(pitch, 0.42, "saw", vibrato=(0.012, 6))
    voiced = formants(src, [(560, 6, 1.0), (1800, 9, 0.7), (2500, 10, 0.3)])  # "hey"
    breath = highpass(noise(0.06, rng), 1500)
    s = mix_into(shaped(breath, 0.005, 1.0), shaped(voiced, 0.03, 0.6), 0.03, 1.0)
    return s


def water_throw(rng):
    whoosh = shaped(bandpass(noise(0.35, rng), glide(500, 2600, 0.35), 1.5), 0.15, 0.6)
    splash = shaped(lowpass(noise(0.35, rng), glide(5000, 800, 0.35)), 0.003, 1.0)
    return mix_into(whoosh, splash, 0.3, 0.8)


def prop_hit(rng):
    bonk = shaped(osc(glide(240, 115, 0.2, 0.5), 0.22, "triangle"), 0.002, 1.0)
    return mix_into(bonk, shaped(lowpass(noise(0.03, rng), 1500), 0.001, 1.0), 0, 0.6)


def coin_tick(rng):
    return shaped(osc(2093, 0.045, "square"), 0.001, 1.0)


def coin_burst(rng):
    s = []
    for k, n in enumerate(["E6", "G6", "B6", "E7"]):
        mix_into(s, shaped(osc(note(n), 0.25, "square"), 0.002, 1.0), 0.06 * k, 0.8)
    for _ in range(10):  # sparkle
        mix_into(s, shaped(osc(rng.uniform(3000, 5000), 0.04), 0.001, 1.0), rng.uniform(0.1, 0.55), 0.25)
    return s


def button_tap(rng):
    return shaped(osc(glide(720, 320, 0.06), 0.06, "triangle"), 0.001, 1.0)


def melody(notes, beat, shape, release=1.0, gain=1.0):
    """notes: (name or None, beats) in sequence."""
    s, at = [], 0.0
    for name, beats in notes:
        if name:
            tone = shaped(osc(note(name), beats * beat * 1.3, shape), 0.004, release)
            mix_into(s, tone, at, gain)
        at += beats * beat
    return s


def win(rng):
    beat = 0.11
    s = melody([("C5", 1), ("E5", 1), ("G5", 1), ("C6", 2), ("G5", 1), ("C6", 4)], beat, "square", 0.9)
    for n in ["C5", "E5", "G5", "C6"]:  # the final chord
        mix_into(s, shaped(osc(note(n), 0.8, "triangle"), 0.01, 0.9), 10 * beat, 0.5)
    return s


def lose(rng):
    beat = 0.28
    s = melody([("G4", 1), ("F#4", 1), ("F4", 1)], beat, "saw", 0.8)
    last = shaped(osc(note("E4"), 0.9, "saw", vibrato=(0.02, 5)), 0.01, 0.7)
    s = mix_into(s, last, 3 * beat, 1.0)
    return lowpass(s, 1800)


def countdown_tick(rng):
    return shaped(osc(880, 0.12, "triangle"), 0.002, 0.8)


def countdown_go(rng):
    return shaped(osc(1320, 0.32, "triangle"), 0.002, 0.7)


def ad_start(rng):
    return melody([("G5", 1), ("C6", 2)], 0.11, "sine", 0.8)


def ad_end(rng):
    return melody([("C6", 1), ("G5", 2)], 0.11, "sine", 0.8)


def farm_tune(rng):
    """Four bars at 150 beats a minute that loop: a plucked melody over a bouncing bass."""
    beat = 0.4
    length = 16 * beat
    tune = [("E5", 1), ("G5", 0.5), ("E5", 0.5), ("C5", 1), ("D5", 1),
            ("E5", 0.5), ("E5", 0.5), ("G5", 1), ("A5", 2),
            ("G5", 1), ("E5", 0.5), ("C5", 0.5), ("D5", 1), ("G4", 1),
            ("C5", 1), ("E5", 0.5), ("D5", 0.5), ("C5", 2)]
    s = melody(tune, beat, "triangle", 1.6)
    bass = []
    for bar, root in enumerate(["C3", "F3", "G3", "C3"]):
        fifth = {"C3": "G3", "F3": "C4", "G3": "D4"}[root]
        for k, n in enumerate([root, fifth, root, fifth]):
            mix_into(bass, shaped(osc(note(n), beat * 0.9, "triangle"), 0.005, 1.5), (bar * 4 + k) * beat)
    mix_into(s, bass, 0, 0.7)
    for k in range(16):  # a soft shaker on the off-beats
        mix_into(s, shaped(highpass(noise(0.05, rng), 4000), 0.002, 1.2), k * beat + beat / 2, 0.12)
    # What rings past the end wraps to the start, so the loop has no seam.
    n = int(length * RATE)
    for i in range(n, len(s)):
        s[i - n] += s[i]
    return s[:n]


# name, maker, peak (of full scale)
SOUNDS = [
    ("pig_collected", pig_collected, 0.4), ("pig_stolen", pig_stolen, 0.4), ("mud_splash", mud_splash, 0.4),
    ("fence_shake", fence_shake, 0.35), ("fence_break", fence_break, 0.4), ("trail_squelch", trail_squelch, 0.3),
    ("farmer_shout", farmer_shout, 0.4), ("water_throw", water_throw, 0.4), ("prop_hit", prop_hit, 0.35),
    ("coin_tick", coin_tick, 0.25), ("coin_burst", coin_burst, 0.4), ("button_tap", button_tap, 0.3),
    ("win", win, 0.5), ("lose", lose, 0.5), ("countdown_tick", countdown_tick, 0.35),
    ("countdown_go", countdown_go, 0.4), ("ad_start", ad_start, 0.35), ("ad_end", ad_end, 0.35),
    ("farm_tune", farm_tune, 0.3),
]


def fade_out(samples, seconds=0.005):
    n = min(len(samples), int(seconds * RATE))
    for i in range(n):
        samples[len(samples) - n + i] *= 1 - (i + 1) / n
    return samples


def write_wav(path, samples, peak):
    top = max(abs(v) for v in samples) or 1.0
    scale = peak * 32767 / top
    data = b"".join(struct.pack("<h", int(round(v * scale))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for i, (name, make, peak) in enumerate(SOUNDS):
        samples = make(random.Random(1000 + i))
        if make is not farm_tune:  # the tune loops into itself
            samples = fade_out(samples)
        write_wav(os.path.join(OUT, name + ".wav"), samples, peak)
    print(f"make_sounds: wrote {len(SOUNDS)} sounds to assets/sounds/")


if __name__ == "__main__":
    main()
