#!/usr/bin/env python3
"""Draws the built-in images: the GUI skin's (content/builtin/GameSkin/*.png)
and the default particle (content/builtin/Default-Particle.png).

Each image is a small square: a one-pixel outline, a body colour and, for
toggles and slider thumbs, a mark. States of one control share a hue and
differ in lightness (hover lighter, active darker, on states greener), so
every image is distinct. Run it again after changing a colour below.
"""
import os
import sys

import gamekit

HERE = os.path.dirname(os.path.abspath(__file__))
BUILTIN = os.path.join(HERE, "..", "..", "content", "builtin")

# name: (size, outline RGBA, body RGBA, mark RGBA or None)
BUTTON = (64, 96, 160, 255)
IMAGES = {
    "box.png": (12, (20, 20, 28, 255), (40, 44, 56, 200), None),
    "button.png": (12, (24, 36, 64, 255), BUTTON, None),
    "button hover.png": (12, (24, 36, 64, 255), (88, 124, 192, 255), None),
    "button active.png": (12, (24, 36, 64, 255), (40, 64, 112, 255), None),
    "button on.png": (12, (24, 64, 36, 255), (64, 150, 96, 255), None),
    "button on hover.png": (12, (24, 64, 36, 255), (88, 180, 120, 255), None),
    "horizontal scrollbar.png": (12, (16, 16, 20, 255), (48, 48, 56, 255), None),
    "horizontal scrollbar thumb.png": (12, (30, 30, 40, 255), (130, 130, 150, 255), None),
    "vertical scrollbar.png": (12, (16, 16, 20, 255), (52, 48, 56, 255), None),
    "vertical scrollbar thumb.png": (12, (30, 30, 40, 255), (150, 130, 150, 255), None),
    "horizontalslider.png": (12, (16, 16, 20, 255), (70, 70, 80, 255), None),
    "verticalslider.png": (12, (16, 16, 20, 255), (80, 70, 70, 255), None),
    "slider thumb.png": (12, (30, 30, 40, 255), (200, 200, 210, 255), (120, 120, 140, 255)),
    "slidert humb hover.png": (12, (30, 30, 40, 255), (230, 230, 240, 255), (140, 140, 160, 255)),
    "slider thumb active.png": (12, (30, 30, 40, 255), (160, 160, 180, 255), (90, 90, 110, 255)),
    "toggle.png": (12, (24, 24, 32, 255), (180, 180, 190, 255), None),
    "toggle hover.png": (12, (24, 24, 32, 255), (210, 210, 220, 255), None),
    "toggle active.png": (12, (24, 24, 32, 255), (150, 150, 160, 255), None),
    "toggle on.png": (12, (24, 24, 32, 255), (180, 180, 190, 255), (40, 140, 60, 255)),
    "toggle on hover.png": (12, (24, 24, 32, 255), (210, 210, 220, 255), (60, 170, 80, 255)),
    "toggle on active.png": (12, (24, 24, 32, 255), (150, 150, 160, 255), (30, 110, 50, 255)),
    "window.png": (16, (16, 16, 24, 255), (36, 40, 52, 230), None),
    "window on.png": (16, (16, 16, 24, 255), (44, 50, 66, 240), None),
    "textfield.png": (12, (60, 60, 70, 255), (236, 236, 240, 255), None),
    "textfield hover.png": (12, (80, 80, 96, 255), (246, 246, 250, 255), None),
    "textfield on.png": (12, (64, 96, 160, 255), (250, 250, 255, 255), None),
}


def pixel(size, x, y, outline, body, mark):
    if x == 0 or y == 0 or x == size - 1 or y == size - 1:
        return outline
    quarter = size // 4
    if mark is not None and quarter <= x < size - quarter and quarter <= y < size - quarter:
        return mark
    return body


def particle_pixel(size, x, y):
    """White, opaque at the centre and fading to nothing at the edge circle:
    alpha falls as (1 - r^2)^2 of the distance from the centre."""
    half = size / 2.0
    dx = (x + 0.5 - half) / half
    dy = (y + 0.5 - half) / half
    fall = max(0.0, 1.0 - (dx * dx + dy * dy))
    return (255, 255, 255, int(round(255 * fall * fall)))


def save_png(path, size, colour):
    """Writes a size x size RGBA PNG; colour(x, y) gives each pixel."""
    gamekit.write_png(path, size, size, b"".join(bytes(colour(x, y)) for y in range(size) for x in range(size)))


PARTICLE_SIZE = 64


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else BUILTIN
    skin = os.path.join(out, "GameSkin")
    os.makedirs(skin, exist_ok=True)
    for name, (size, outline, body, mark) in IMAGES.items():
        save_png(os.path.join(skin, name), size, lambda x, y: pixel(size, x, y, outline, body, mark))
    save_png(os.path.join(out, "Default-Particle.png"), PARTICLE_SIZE,
             lambda x, y: particle_pixel(PARTICLE_SIZE, x, y))
    return 0


if __name__ == "__main__":
    sys.exit(main())
