#!/usr/bin/env python3
"""Synthesises the game's sound effects into content/game/sounds/ as 16-bit
mono WAVE files at 22050 Hz:

  shot            primary weapon shot (a crack and a low thump)
  alt-shot        secondary weapon shot (a falling energy zap)
  reload          primary reload (magazine out, magazine in, bolt)
  alt-reload      secondary reload (a rising charge and a ping)
  empty           trigger on an empty clip (a dry click)
  impact          a bullet striking a surface (a tick and a ricochet)
  explosion       a near explosion (a blast with crackle and rumble)
  explosion-far   a far explosion (muffled, softer)
  hurt1-3         the player hurt (three short grunts)
  player-death    the player's death (a long falling groan)
  enemy-intro1-2  the enemy appearing (a growl, a roar)
  enemy-death1-2  the enemy dying (falling screeches)
  groan1-3        the walkers' voices (low moans)
  pickup          a pickup collected (a rising chime)
  click           a button pressed (a short blip)

Noise comes from generators seeded per sound, so every run writes the same
bytes.
"""
import math
import os
import random
import sys

import gamekit

RATE = 22050


# ---- Sources and filters ----

def seconds(length):
    return int(length * RATE)


def times(length):
    return [i / RATE for i in range(seconds(length))]


def noise(length, seed):
    generator = random.Random(seed)
    return [generator.uniform(-1.0, 1.0) for _ in range(seconds(length))]


def oscillator(length, frequency, shape="sine"):
    """frequency is a number or a function of time; shape: sine, saw,
    square or pulse (a narrow pulse, voice-like)."""
    out, phase = [], 0.0
    for t in times(length):
        f = frequency(t) if callable(frequency) else frequency
        phase = (phase + f / RATE) % 1.0
        if shape == "sine":
            out.append(math.sin(2.0 * math.pi * phase))
        elif shape == "saw":
            out.append(2.0 * phase - 1.0)
        elif shape == "square":
            out.append(1.0 if phase < 0.5 else -1.0)
        else:
            out.append(1.0 - 2.0 * phase ** 0.15 if phase < 0.9 else -1.0 + (phase - 0.9) * 20.0)
    return out


def lowpass(samples, cutoff):
    """One-pole low-pass; cutoff in Hz, a number or a function of time."""
    out, y = [], 0.0
    for i, x in enumerate(samples):
        f = cutoff(i / RATE) if callable(cutoff) else cutoff
        a = 1.0 - math.exp(-2.0 * math.pi * f / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(samples, cutoff):
    low = lowpass(samples, cutoff)
    return [x - y for x, y in zip(samples, low)]


def bandpass(samples, centre, q):
    """A resonant band-pass (constant peak gain); centre in Hz, a number or
    a function of time, recomputed every 32 samples."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    b0 = b2 = a1 = a2 = 0.0
    for i, x in enumerate(samples):
        if i % 32 == 0:
            f = centre(i / RATE) if callable(centre) else centre
            w = 2.0 * math.pi * min(f, RATE * 0.45) / RATE
            alpha = math.sin(w) / (2.0 * q)
            a0 = 1.0 + alpha
            b0, b2, a1, a2 = alpha / a0, -alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0
        y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def envelope(length, attack, decay, hold=0.0):
    """Linear attack, then hold, then exponential decay (decay: seconds to
    fall to about 5 percent)."""
    out = []
    for t in times(length):
        if t < attack:
            out.append(t / attack)
        elif t < attack + hold:
            out.append(1.0)
        else:
            out.append(math.exp(-3.0 * (t - attack - hold) / decay))
    return out


def times_each(a, b):
    return [x * y for x, y in zip(a, b)]


def mix(*parts):
    """Sums (samples, gain, start seconds) parts into one track."""
    length = max(int(start * RATE) + len(samples) for samples, _, start in parts)
    out = [0.0] * length
    for samples, gain, start in parts:
        offset = int(start * RATE)
        for i, s in enumerate(samples):
            out[offset + i] += s * gain
    return out


def normalise(samples, peak=0.9, fade=0.01):
    """Scales to the peak and fades the last samples out (no click)."""
    top = max(abs(s) for s in samples) or 1.0
    out = [s * peak / top for s in samples]
    count = min(len(out), seconds(fade))
    for i in range(count):
        out[len(out) - 1 - i] *= i / count
    return out


# ---- Building blocks ----

def click(seed, ring=(2400.0, 3700.0), length=0.06, gain=1.0):
    """A mechanical click: a burst of noise and two quickly damped rings."""
    burst = times_each(highpass(noise(length, seed), 1500.0), envelope(length, 0.0005, 0.006))
    rings = [times_each(oscillator(length, f), envelope(length, 0.0005, 0.02 + 0.01 * k)) for k, f in enumerate(ring)]
    return [gain * (b + 0.4 * r1 + 0.3 * r2) for b, r1, r2 in zip(burst, *rings)]


def voice(length, pitch, formants, seed, rough=0.0, breath=0.15, attack=0.02, decay=None):
    """A voiced sound: a pulse wave at pitch (Hz, or a function of time)
    through band-passes at the formants ((frequency or function, gain)),
    with breath noise; rough adds a growl (amplitude modulation near 30 Hz)."""
    generator = random.Random(seed)
    jitter = [generator.uniform(-1.0, 1.0) for _ in range(64)]

    def wobble(t):
        base = pitch(t) if callable(pitch) else pitch
        return base * (1.0 + 0.02 * jitter[int(t * 40) % 64])

    source = oscillator(length, wobble, "pulse")
    air = noise(length, seed + 1)
    excitation = [s + breath * a for s, a in zip(source, air)]
    out = [0.0] * len(excitation)
    for frequency, gain in formants:
        band = bandpass(excitation, frequency, 6.0)
        out = [o + b * gain for o, b in zip(out, band)]
    if rough > 0.0:
        growl = oscillator(length, lambda t: 28.0 + 6.0 * math.sin(t * 7.0), "sine")
        out = [o * (1.0 - rough * 0.5 * (1.0 + g)) for o, g in zip(out, growl)]
    shape = envelope(length, attack, decay or length * 0.8)
    return times_each(out, shape)


def sweep(start, end, length, curve=1.0):
    return lambda t: start + (end - start) * min(1.0, t / length) ** curve


# ---- The sounds ----

def shot():
    crack = times_each(lowpass(noise(0.35, 1), sweep(9000.0, 900.0, 0.2, 0.5)), envelope(0.35, 0.001, 0.09))
    thump = times_each(oscillator(0.35, sweep(140.0, 45.0, 0.15)), envelope(0.35, 0.002, 0.12))
    return normalise(mix((crack, 1.0, 0.0), (thump, 0.9, 0.0), (click(2, (3200.0, 5100.0), 0.03), 0.6, 0.0)))


def alt_shot():
    zap = times_each(oscillator(0.4, sweep(1900.0, 220.0, 0.3, 0.6), "saw"), envelope(0.4, 0.002, 0.25))
    zap = lowpass(zap, 5000.0)
    body = times_each(oscillator(0.4, sweep(950.0, 110.0, 0.3, 0.6), "square"), envelope(0.4, 0.002, 0.2))
    hiss = times_each(highpass(noise(0.4, 3), 3000.0), envelope(0.4, 0.001, 0.08))
    return normalise(mix((zap, 0.7, 0.0), (lowpass(body, 2500.0), 0.4, 0.0), (hiss, 0.3, 0.0)))


def reload():
    slide = times_each(bandpass(noise(0.12, 4), 1800.0, 2.0), envelope(0.12, 0.02, 0.08))
    return normalise(mix((click(5, (2100.0, 3300.0)), 0.8, 0.06), (slide, 0.5, 0.3),
                         (click(6, (1500.0, 2600.0), 0.08), 1.0, 0.45), (click(7, (2600.0, 4100.0)), 0.8, 0.78),
                         (click(8, (2300.0, 3900.0)), 0.9, 0.88)))


def alt_reload():
    charge = times_each(oscillator(0.75, sweep(180.0, 1300.0, 0.7, 1.4), "saw"), envelope(0.75, 0.05, 0.9, 0.5))
    tremolo = oscillator(0.75, sweep(9.0, 30.0, 0.7))
    charge = [c * (0.75 + 0.25 * m) for c, m in zip(lowpass(charge, 3500.0), tremolo)]
    ping = times_each(mix((oscillator(0.4, 1760.0), 0.6, 0.0), (oscillator(0.4, 2640.0), 0.3, 0.0)),
                      envelope(0.4, 0.002, 0.3))
    return normalise(mix((charge, 0.7, 0.0), (ping, 0.8, 0.72)))


def empty():
    return normalise(click(9, (3000.0, 4400.0), 0.1, 1.0), 0.6)


def impact():
    tick = click(10, (3600.0, 5200.0), 0.05)
    whine = times_each(oscillator(0.22, sweep(3400.0, 1500.0, 0.2)), envelope(0.22, 0.01, 0.16))
    return normalise(mix((tick, 1.0, 0.0), (whine, 0.25, 0.02)), 0.7)


def explosion(far):
    length = 1.9 if far else 1.7
    top, bottom = (900.0, 140.0) if far else (5200.0, 260.0)
    blast = times_each(lowpass(noise(length, 11 if far else 12), sweep(top, bottom, 1.2, 0.4)),
                       envelope(length, 0.03 if far else 0.003, 1.0 if far else 0.75))
    blast = lowpass(blast, 1200.0 if far else 7000.0)
    rumble = times_each(oscillator(length, sweep(70.0, 28.0, 1.2)), envelope(length, 0.02, 1.2))
    parts = [(blast, 1.0, 0.0), (rumble, 0.8, 0.0)]
    if not far:
        generator = random.Random(13)
        for _ in range(26):
            at = generator.uniform(0.02, 0.7)
            parts.append((click(generator.randrange(1000), (generator.uniform(900, 2600), generator.uniform(
                2600, 4800)), 0.04), generator.uniform(0.15, 0.45) * (1.0 - at), at))
    return normalise(mix(*parts), 0.75 if far else 0.95)


# Vowel formants (Hz, gain) of a low voice.
UH = [(640.0, 1.0), (1190.0, 0.5), (2390.0, 0.25)]
OH = [(500.0, 1.0), (850.0, 0.6), (2500.0, 0.15)]
AH = [(750.0, 1.0), (1220.0, 0.6), (2600.0, 0.2)]
OO = [(320.0, 1.0), (800.0, 0.4), (2300.0, 0.1)]


def hurt(index):
    vowel, pitch, length = [(UH, (150.0, 105.0), 0.32), (AH, (170.0, 120.0), 0.36), (OH, (135.0, 95.0), 0.4)][index]
    grunt = voice(length, sweep(pitch[0], pitch[1], length), vowel, 20 + index, rough=0.2, breath=0.3,
                  attack=0.015, decay=length * 0.7)
    return normalise(grunt, 0.85)


def player_death():
    formants = [(lambda t, a=a, o=o: a + (o - a) * min(1.0, t / 1.1), g)
                for (a, g), (o, _) in zip(AH, OH)]
    groan = voice(1.3, sweep(150.0, 65.0, 1.2, 0.8), formants, 30, rough=0.35, breath=0.35, attack=0.03,
                  decay=1.2)
    return normalise(groan, 0.9)


def enemy_intro(index):
    if index == 0:
        growl = voice(1.2, lambda t: 62.0 + 10.0 * math.sin(t * 5.0), [(f * 0.8, g) for f, g in AH], 40,
                      rough=0.9, breath=0.6, attack=0.12, decay=1.0)
        return normalise(growl, 0.9)
    roar = voice(1.3, lambda t: 85.0 + 60.0 * math.sin(min(1.0, t / 1.2) * math.pi), [(f * 0.85, g) for f, g in AH],
                 41, rough=0.7, breath=0.8, attack=0.08, decay=1.1)
    return normalise(roar, 0.9)


def enemy_death(index):
    start, end, length = [(340.0, 70.0, 1.0), (260.0, 55.0, 1.2)][index]
    formants = [(lambda t, a=a, o=o: a + (o - a) * min(1.0, t / length), g)
                for (a, g), (o, _) in zip([(300.0, 1.0), (2300.0, 0.6), (3000.0, 0.3)], OO)]
    screech = voice(length, sweep(start, end, length, 0.7), formants, 50 + index, rough=0.6, breath=0.5,
                    attack=0.01, decay=length * 0.8)
    return normalise(screech, 0.9)


def groan(index):
    pitch, length, vowel = [(88.0, 1.0, OO), (74.0, 1.2, OH), (100.0, 0.8, UH)][index]
    moan = voice(length, lambda t: pitch * (1.0 + 0.04 * math.sin(t * 9.0) - 0.1 * t), vowel, 60 + index,
                 rough=0.4, breath=0.4, attack=0.15, decay=length * 0.6)
    return normalise(moan, 0.8)


def pickup():
    parts = []
    for k, frequency in enumerate((1046.5, 1318.5, 1568.0, 2093.0)):
        tone = mix((oscillator(0.3, frequency), 0.7, 0.0), (oscillator(0.3, frequency * 2.0), 0.2, 0.0))
        parts.append((times_each(tone, envelope(0.3, 0.003, 0.22)), 0.8, k * 0.07))
    sparkle = times_each(highpass(noise(0.45, 70), 6000.0), envelope(0.45, 0.01, 0.3))
    parts.append((sparkle, 0.08, 0.05))
    return normalise(mix(*parts), 0.8)


def click_sound():
    blip = times_each(oscillator(0.07, sweep(1700.0, 1200.0, 0.05)), envelope(0.07, 0.001, 0.03))
    return normalise(mix((blip, 1.0, 0.0), (click(80, (4200.0, 6000.0), 0.03), 0.3, 0.0)), 0.7)


SOUNDS = {
    "shot": shot, "alt-shot": alt_shot, "reload": reload, "alt-reload": alt_reload, "empty": empty,
    "impact": impact, "explosion": lambda: explosion(False), "explosion-far": lambda: explosion(True),
    "hurt1": lambda: hurt(0), "hurt2": lambda: hurt(1), "hurt3": lambda: hurt(2), "player-death": player_death,
    "enemy-intro1": lambda: enemy_intro(0), "enemy-intro2": lambda: enemy_intro(1),
    "enemy-death1": lambda: enemy_death(0), "enemy-death2": lambda: enemy_death(1),
    "groan1": lambda: groan(0), "groan2": lambda: groan(1), "groan3": lambda: groan(2),
    "pickup": pickup, "click": click_sound,
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(gamekit.GAME, "sounds")
    for name, make in SOUNDS.items():
        gamekit.write_wav(os.path.join(out, name + ".wav"), make(), RATE)
    return 0


if __name__ == "__main__":
    sys.exit(main())
