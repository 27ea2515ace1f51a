#!/usr/bin/env python3
"""Draws the game's pictures into content/game/art/ (PNG, RGBA):

  hud/        health bar (health-00 full ... health-10 empty), the first-person
              ammunition pictures (ammo-6 ... ammo-0), the hurt overlay, the
              counter icons, the digits 0-9 and the banners (stage clear, game
              over, loading)
  buttons/    the touch buttons, each as NAME.png (released) and
              NAME-pressed.png: fire, special1, special2, reload, weapon1,
              weapon2, pause, the menu buttons (play, continue, menu, scores,
              options, reset, back, yes, help, skins), and the weapon toggle's two pictures
              (toggle-weapon0, toggle-weapon1)
  controls/   the thumb stick, the joystick pad and the first-person move pad
  menu/       the menu backdrop, three help pages and the page dots
  explosion/  the explosion's six textures, loaded by resource path
              (explosion/burst, explosion/smoke, explosion/plume,
              explosion/fallout, explosion/haze, explosion/distortion)
  effects/    muzzle flash, spark and goo splat
  arena/      floor and wall

(palette.png, the meshes' colours, comes from make-game-meshes.py.)
Noise is seeded, so every run writes the same bytes.
"""
import math
import os
import sys

import gamekit
from gamekit import (Canvas, Noise, circle, clamp, draw_text, draw_text_centred, intersect, mix, polygon, rgb,
                     ring, rounded_box, segment, smoothstep, star_points, subtract, text_width, union)

WHITE = (1.0, 1.0, 1.0, 1.0)
BLACK = (0.0, 0.0, 0.0, 1.0)
OUTLINE = (0.04, 0.05, 0.07, 0.9)

ACCENTS = {
    "fire": rgb("#ff3b30"), "special1": rgb("#3d8bff"), "special2": rgb("#ff8a1f"), "reload": rgb("#ffd02a"),
    "weapon1": rgb("#ff7a1a"), "weapon2": rgb("#22e3d0"), "pause": rgb("#c9d1dc"),
}


def arc(cx, cy, r, width, start, end):
    """A ring from angle start to end (degrees, y down) with round ends."""
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, end)]

    def sdf(x, y):
        angle = (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360.0
        if angle <= (end - start) % 360.0:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2.0
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2.0
    return sdf


def whole(canvas):
    return (0, 0, canvas.width, canvas.height)


# ---- Icons (drawn into a box centred on cx, cy of about size s) ----

def icon_crosshair(c, cx, cy, s, colour):
    c.shape(ring(cx, cy, s * 0.38, s * 0.1), colour, (cx - s, cy - s, cx + s, cy + s))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.shape(segment(cx + dx * s * 0.22, cy + dy * s * 0.22, cx + dx * s * 0.62, cy + dy * s * 0.62, s * 0.05),
                colour, (cx - s, cy - s, cx + s, cy + s))
    c.shape(circle(cx, cy, s * 0.08), colour, (cx - s, cy - s, cx + s, cy + s))


def icon_stun(c, cx, cy, s, colour, band=None):
    box = (cx - s, cy - s, cx + s, cy + s)
    c.shape(rounded_box(cx, cy + s * 0.1, s * 0.24, s * 0.38, s * 0.1), colour, box)
    c.shape(rounded_box(cx, cy - s * 0.36, s * 0.13, s * 0.08, s * 0.03), colour, box)
    c.shape(segment(cx + s * 0.13, cy - s * 0.38, cx + s * 0.3, cy - s * 0.05, s * 0.05), colour, box)
    if band is not None:
        c.shape(rounded_box(cx, cy + s * 0.02, s * 0.245, s * 0.06), band, box)
        c.shape(polygon([(cx + s * 0.05, cy + s * 0.12), (cx - s * 0.1, cy + s * 0.3), (cx + s * 0.0, cy + s * 0.3),
                         (cx - s * 0.06, cy + s * 0.44), (cx + s * 0.12, cy + s * 0.24),
                         (cx + s * 0.02, cy + s * 0.24)]), band, box)


def icon_blast(c, cx, cy, s, colour, core=None):
    box = (cx - s, cy - s, cx + s, cy + s)
    c.shape(polygon(star_points(cx, cy + s * 0.05, s * 0.5, s * 0.3, 8, -90)), colour, box)
    c.shape(circle(cx, cy + s * 0.05, s * 0.3), colour, box)
    if core is not None:
        c.shape(circle(cx, cy + s * 0.05, s * 0.14), core, box)


def icon_reload(c, cx, cy, s, colour):
    box = (cx - s, cy - s, cx + s, cy + s)
    r, w = s * 0.34, s * 0.11
    for start in (200.0, 20.0):
        end = start + 130.0
        c.shape(arc(cx, cy, r, w, start, end), colour, box)
        a = math.radians(end)
        tip = (cx + r * math.cos(a), cy + r * math.sin(a))
        tangent = (-math.sin(a), math.cos(a))
        normal = (math.cos(a), math.sin(a))
        head = s * 0.17
        c.shape(polygon([(tip[0] + tangent[0] * head, tip[1] + tangent[1] * head),
                         (tip[0] + normal[0] * head, tip[1] + normal[1] * head),
                         (tip[0] - normal[0] * head, tip[1] - normal[1] * head)]), colour, box)


def rifle_points(cx, cy, s):
    """A rifle's side view facing right, about 1.6 s long."""
    u = s / 10.0
    outline = [(-8, -1), (-2, -1.4), (0, -2), (5, -2), (5, -1.2), (8.2, -1.2), (8.2, -0.2), (5, -0.2), (4, 0.4),
               (2.6, 0.4), (2.4, 2.8), (1.2, 2.8), (1.2, 0.4), (0.2, 0.4), (-0.4, 2.2), (-1.6, 2.2), (-1.2, 0.4),
               (-2, 0.2), (-7.4, 2.2), (-8.4, 2.0)]
    return [(cx + x * u, cy + y * u) for x, y in outline]


def blaster_points(cx, cy, s):
    u = s / 10.0
    outline = [(-6, -2.6), (3, -2.6), (4, -1.8), (8, -1.8), (8.6, -1.2), (8.6, 0.6), (8, 1.2), (4, 1.2), (3, 1.8),
               (1.2, 1.8), (0.6, 4.2), (-1.4, 4.2), (-1, 1.8), (-6, 1.8), (-7, 0.6), (-7, -1.6)]
    return [(cx + x * u, cy + y * u) for x, y in outline]


def icon_weapon(c, cx, cy, s, colour, kind, digit=None, digit_colour=None):
    box = (cx - s, cy - s, cx + s, cy + s)
    points = rifle_points(cx, cy, s * 0.95) if kind == "rifle" else blaster_points(cx, cy, s * 0.95)
    c.shape(polygon(points), colour, box)
    if digit is not None:
        draw_text(c, digit, cx - s * 0.6, cy - s * 0.85, 2 if s >= 20 else 1, digit_colour or colour)


def icon_pause(c, cx, cy, s, colour):
    box = (cx - s, cy - s, cx + s, cy + s)
    for dx in (-1, 1):
        c.shape(rounded_box(cx + dx * s * 0.17, cy, s * 0.1, s * 0.34, s * 0.04), colour, box)


def icon_cross(c, cx, cy, s, colour):
    box = (cx - s, cy - s, cx + s, cy + s)
    c.shape(union(rounded_box(cx, cy, s * 0.14, s * 0.42, s * 0.04), rounded_box(cx, cy, s * 0.42, s * 0.14, s * 0.04)),
            colour, box)


def icon_skull(c, cx, cy, s, colour, hole):
    box = (cx - s, cy - s, cx + s, cy + s)
    c.shape(union(circle(cx, cy - s * 0.08, s * 0.36), rounded_box(cx, cy + s * 0.28, s * 0.2, s * 0.12, s * 0.04)),
            colour, box)
    for dx in (-1, 1):
        c.shape(circle(cx + dx * s * 0.14, cy - s * 0.04, s * 0.09), hole, box)
    c.shape(polygon([(cx, cy + s * 0.08), (cx - s * 0.05, cy + s * 0.17), (cx + s * 0.05, cy + s * 0.17)]), hole, box)


def icon_bullet(c, cx, cy, s, brass, tip):
    box = (cx - s, cy - s, cx + s, cy + s)
    c.shape(rounded_box(cx, cy + s * 0.18, s * 0.16, s * 0.3, s * 0.03), brass, box)
    c.shape(polygon([(cx - s * 0.16, cy - s * 0.1), (cx + s * 0.16, cy - s * 0.1), (cx + s * 0.1, cy - s * 0.32),
                     (cx, cy - s * 0.44), (cx - s * 0.1, cy - s * 0.32)]), tip, box)


def icon_star(c, cx, cy, s, colour):
    c.shape(polygon(star_points(cx, cy, s * 0.46, s * 0.2, 5)), colour, (cx - s, cy - s, cx + s, cy + s))


# ---- HUD buttons ----

def hud_button(icon, accent, pressed):
    """A round 64 x 64 button: released, a dark disc ringed in the accent
    with a white icon; pressed, a disc filled with the accent, a dark icon,
    pushed one pixel down."""
    c = Canvas(64, 64)
    box = whole(c)
    dy = 1.0 if pressed else 0.0
    c.shape(circle(32, 34, 29), (0, 0, 0, 0.4), box, soft=3.0)
    if pressed:
        light = mix(accent, WHITE, 0.35)
        c.shape(circle(32, 32 + dy, 28), lambda x, y: mix(light, accent, clamp((y - 6) / 52.0)), box)
        c.shape(ring(32, 32 + dy, 27, 3), mix(accent, WHITE, 0.6), box)
        icon(c, 32, 32 + dy, 30, (0.08, 0.08, 0.1, 1.0))
    else:
        c.shape(circle(32, 32, 28), lambda x, y: mix((0.2, 0.23, 0.28, 0.82), (0.06, 0.07, 0.09, 0.82),
                                                     clamp((y - 6) / 52.0)), box)
        c.shape(ring(32, 32, 26.5, 3.5), accent, box)
        icon(c, 32, 32, 30, WHITE)
    return c


def hud_buttons(out):
    a = ACCENTS
    icons = {
        "fire": lambda c, x, y, s, col: icon_crosshair(c, x, y, s * 1.1, col),
        "special1": lambda c, x, y, s, col: icon_stun(c, x, y, s * 1.05, col,
                                                      rgb("#ffe14d") if col == WHITE else a["special1"]),
        "special2": lambda c, x, y, s, col: icon_blast(c, x, y, s * 1.05, col,
                                                       a["special2"] if col == WHITE else rgb("#ffe0b0")),
        "reload": lambda c, x, y, s, col: icon_reload(c, x, y, s * 1.05, col),
        "weapon1": lambda c, x, y, s, col: icon_weapon(c, x, y + 2, s * 0.8, col, "rifle", "1"),
        "weapon2": lambda c, x, y, s, col: icon_weapon(c, x, y + 2, s * 0.8, col, "blaster", "2"),
        "pause": lambda c, x, y, s, col: icon_pause(c, x, y, s, col),
    }
    for name, icon in icons.items():
        hud_button(icon, a[name], False).save(os.path.join(out, "buttons", name + ".png"))
        hud_button(icon, a[name], True).save(os.path.join(out, "buttons", name + "-pressed.png"))
    # The weapon toggle shows the selected weapon in its accent.
    hud_button(icons["weapon1"], a["weapon1"], True).save(os.path.join(out, "buttons", "toggle-weapon0.png"))
    hud_button(icons["weapon2"], a["weapon2"], True).save(os.path.join(out, "buttons", "toggle-weapon1.png"))


MENU_BUTTONS = ["play", "continue", "menu", "scores", "options", "reset", "back", "yes", "help", "skins"]


def menu_button(label, pressed):
    c = Canvas(128, 32)
    box = whole(c)
    c.shape(rounded_box(64, 17, 61, 13, 7), (0, 0, 0, 0.45), box, soft=2.0)
    top, bottom = (rgb("#ffb347"), rgb("#e0561b")) if not pressed else (rgb("#b8461a"), rgb("#ff9a3c"))
    dy = 1 if pressed else 0
    c.shape(rounded_box(64, 15 + dy, 60, 12, 7), lambda x, y: mix(top, bottom, clamp((y - 3) / 24.0)), box)
    c.shape(subtract(rounded_box(64, 15 + dy, 60, 12, 7), rounded_box(64, 15 + dy, 58, 10, 6)),
            rgb("#fff1d0") if not pressed else rgb("#7a2a0c"), box)
    text = label.upper()
    cell = 3 if text_width(text, 3) <= 112 else 2
    draw_text_centred(c, text, 64, 15.5 + dy, cell, WHITE if not pressed else rgb("#ffe9c7"),
                      outline=((0.35, 0.1, 0.0, 1.0), 1.0))
    return c


# ---- HUD pictures ----

def health_bar(entry):
    """Entry 0 full health ... entry 10 empty: 10 - entry lit segments."""
    c = Canvas(128, 32)
    box = whole(c)
    c.shape(rounded_box(64, 16, 62, 14, 6), (0.05, 0.06, 0.08, 0.8), box)
    c.shape(subtract(rounded_box(64, 16, 62, 14, 6), rounded_box(64, 16, 60, 12, 5)), (0.7, 0.75, 0.8, 0.9), box)
    lit = 10 - entry
    colour = mix(rgb("#ff2a2a"), rgb("#ffd21a"), clamp(lit / 5.0)) if lit <= 5 else mix(
        rgb("#ffd21a"), rgb("#3ee04a"), clamp((lit - 5) / 5.0))
    icon_cross(c, 16, 16, 22, rgb("#ff3b3b") if lit > 0 else rgb("#6a2a2a"))
    for i in range(10):
        x = 33 + i * 9
        shape = rounded_box(x + 3.5, 16, 3.5, 8, 1.5)
        if i < lit:
            c.shape(shape, lambda px, py: mix(mix(colour, WHITE, 0.35), colour, clamp((py - 8) / 8.0)), (x, 6, x + 8, 26))
        else:
            c.shape(shape, (0.18, 0.19, 0.22, 0.9), (x, 6, x + 8, 26))
    return c


def ammo_picture(left):
    """Six shells; the first `left` bright, the spent ones dark."""
    c = Canvas(128, 32)
    box = whole(c)
    c.shape(rounded_box(64, 16, 62, 14, 6), (0.05, 0.06, 0.08, 0.7), box)
    for i in range(6):
        cx = 15 + i * 19.6
        if i < left:
            icon_bullet(c, cx, 16, 26, rgb("#e8b33a"), rgb("#c8683a"))
        else:
            icon_bullet(c, cx, 16, 26, (0.22, 0.22, 0.24, 0.9), (0.22, 0.22, 0.24, 0.9))
    return c


def hurt_overlay():
    c = Canvas(128, 128)
    c.each(lambda x, y: (0.8, 0.0, 0.0, 0.85 * smoothstep(0.45, 1.05, math.hypot(x - 64, y - 64) / 64.0)))
    return c


def icon_picture(draw):
    c = Canvas(32, 32)
    draw(c)
    return c


def counter_icons(out):
    icons = {
        "icon-ammo": lambda c: icon_bullet(c, 16, 16, 30, rgb("#e8b33a"), rgb("#c8683a")),
        "icon-special1": lambda c: icon_stun(c, 16, 16, 30, ACCENTS["special1"], rgb("#ffe14d")),
        "icon-special2": lambda c: icon_blast(c, 16, 16, 30, ACCENTS["special2"], rgb("#ffe0b0")),
        "icon-kills": lambda c: icon_skull(c, 16, 16, 30, rgb("#e8dfc0"), (0.1, 0.1, 0.1, 1.0)),
        "icon-health": lambda c: icon_cross(c, 16, 16, 30, rgb("#ff3b3b")),
        "icon-score": lambda c: icon_star(c, 16, 16, 30, rgb("#ffd21a")),
    }
    for name, draw in icons.items():
        picture = Canvas(32, 32)
        # A dark halo keeps each icon readable on any background.
        halo = Canvas(32, 32)
        draw(halo)
        for y in range(32):
            for x in range(32):
                near = max(halo.pixels[yy * 32 + xx][3] for yy in range(max(0, y - 1), min(32, y + 2))
                           for xx in range(max(0, x - 1), min(32, x + 2)))
                picture.pixels[y * 32 + x] = [0.0, 0.0, 0.0, 0.7 * near]
        draw(picture)
        picture.save(os.path.join(out, "hud", name + ".png"))


def digit_picture(digit):
    c = Canvas(32, 32)
    draw_text_centred(c, digit, 16, 16, 3, WHITE, outline=(OUTLINE, 1.5))
    return c


def banner(text, colour, edge):
    c = Canvas(256, 64)
    box = whole(c)
    c.shape(rounded_box(128, 32, 126, 26, 10), lambda x, y: (0.02, 0.02, 0.04, 0.75 * (1.0 - abs(x - 128) / 160.0)),
            box)
    c.shape(subtract(rounded_box(128, 32, 126, 26, 10), rounded_box(128, 32, 123, 23, 8)), edge, box)
    cell = 3 if text_width(text, 3) <= 236 else 2
    draw_text_centred(c, text, 128, 32, cell, colour, shadow=((0, 0, 0, 0.9), 2.0), outline=(OUTLINE, 1.0))
    return c


# ---- Controls ----

def thumb_stick():
    c = Canvas(64, 64)
    box = whole(c)
    c.shape(circle(32, 34, 29), (0, 0, 0, 0.45), box, soft=3.0)
    c.shape(circle(32, 32, 27), lambda x, y: mix((0.93, 0.95, 0.98, 1.0), (0.45, 0.5, 0.58, 1.0),
                                                 clamp(math.hypot(x - 25, y - 22) / 40.0)), box)
    c.shape(ring(32, 32, 26, 2.5), (0.15, 0.17, 0.2, 1.0), box)
    c.shape(ring(32, 32, 14, 2.0), (0.3, 0.34, 0.4, 0.9), box)
    c.shape(circle(27, 24, 6), (1, 1, 1, 0.5), box, soft=3.0)
    return c


def pad(size):
    """An opaque white ring with four arrows: the joystick script dims it
    through its colour's alpha."""
    c = Canvas(size, size)
    box = whole(c)
    h = size / 2.0
    c.shape(circle(h, h, h - 2), (0.75, 0.82, 0.9, 0.35), box)
    c.shape(ring(h, h, h - 4, size * 0.05), WHITE, box)
    for angle in (0, 90, 180, 270):
        a = math.radians(angle)
        ux, uy = math.cos(a), math.sin(a)
        vx, vy = -uy, ux
        tip, back, half = h * 0.72, h * 0.48, h * 0.16
        c.shape(polygon([(h + ux * tip, h + uy * tip), (h + ux * back + vx * half, h + uy * back + vy * half),
                         (h + ux * back - vx * half, h + uy * back - vy * half)]), WHITE, box)
    c.shape(circle(h, h, h * 0.16), WHITE, box)
    return c


# ---- Menu ----

def backdrop():
    """A moonlit night over a ridge of horned silhouettes with glowing eyes."""
    c = Canvas(256, 256)
    noise = Noise(17, 64)
    c.each(lambda x, y: mix(rgb("#0b0f24"), rgb("#4a1f3d"), clamp(y / 256.0) ** 1.5)[:3] + (1.0,))
    for i in range(60):
        x, y = (i * 97) % 256, (i * 53) % 150
        c.shape(circle(x + 0.5, y + 0.5, 0.6 + (i % 3) * 0.3), (1, 1, 0.9, 0.5 + 0.1 * (i % 5)), (x - 2, y - 2, x + 3, y + 3))
    c.shape(circle(186, 64, 30), (1.0, 0.96, 0.82, 0.15), (140, 20, 236, 110), soft=10.0)
    c.shape(circle(186, 64, 24), lambda x, y: mix(rgb("#fff6d8"), rgb("#d8cfae"), noise.fbm(x / 10.0, y / 10.0, 3)),
            (150, 30, 222, 100))
    ridge = [(0, 256), (0, 200)]
    for x in range(0, 257, 8):
        ridge.append((x, 196 + 14 * math.sin(x / 23.0) + 6 * noise.value(x / 9.0, 3.0)))
    ridge.append((256, 256))
    c.shape(polygon(ridge), rgb("#07060c"), (0, 150, 256, 256))
    for cx, cy, s in ((60, 190, 1.0), (120, 184, 1.3), (200, 196, 0.9)):
        body = union(rounded_box(cx, cy + 20 * s, 20 * s, 26 * s, 10 * s), circle(cx, cy - 12 * s, 13 * s),
                     polygon([(cx - 10 * s, cy - 20 * s), (cx - 22 * s, cy - 40 * s), (cx - 6 * s, cy - 24 * s)]),
                     polygon([(cx + 10 * s, cy - 20 * s), (cx + 22 * s, cy - 40 * s), (cx + 6 * s, cy - 24 * s)]),
                     segment(cx - 18 * s, cy + 4 * s, cx - 30 * s, cy + 40 * s, 5 * s),
                     segment(cx + 18 * s, cy + 4 * s, cx + 30 * s, cy + 40 * s, 5 * s))
        c.shape(body, rgb("#07060c"), (cx - 40 * s, cy - 45 * s, cx + 40 * s, cy + 60 * s))
        for dx in (-1, 1):
            c.shape(circle(cx + dx * 5 * s, cy - 12 * s, 4 * s), (1.0, 0.8, 0.1, 0.35), (cx - 20 * s, cy - 30 * s,
                                                                                      cx + 20 * s, cy), soft=3.0)
            c.shape(circle(cx + dx * 5 * s, cy - 12 * s, 1.8 * s), rgb("#ffd21a"), (cx - 20 * s, cy - 30 * s,
                                                                                   cx + 20 * s, cy))
    return c


def page(title, items):
    """A help page: a title and three rows of a picture and a label."""
    c = Canvas(256, 256)
    box = whole(c)
    c.shape(rounded_box(128, 128, 124, 124, 14), lambda x, y: mix((0.1, 0.12, 0.18, 0.92), (0.05, 0.05, 0.08, 0.92),
                                                                  clamp(y / 256.0)), box)
    c.shape(subtract(rounded_box(128, 128, 124, 124, 14), rounded_box(128, 128, 121, 121, 12)), rgb("#ff8a1f"), box)
    draw_text_centred(c, title, 128, 26, 3, rgb("#ffd02a"), shadow=((0, 0, 0, 0.9), 2.0))
    for row, (picture, label) in enumerate(items):
        y = 64 + row * 62
        c.paste(picture, 24 + (64 - picture.width) // 2, y)
        draw_text(c, label, 100, y + 32 - 7, 2, WHITE, shadow=((0, 0, 0, 0.9), 1.0))
    return c


def dot(on):
    c = Canvas(16, 16)
    if on:
        c.shape(circle(8, 8, 6.5), rgb("#ffb347"), whole(c))
        c.shape(ring(8, 8, 6, 1.2), WHITE, whole(c))
    else:
        c.shape(circle(8, 8, 5), (0.5, 0.52, 0.58, 0.8), whole(c))
    return c


# ---- Explosion ----

def fireball(c, left, noise, seed):
    def colour(x, y):
        dx, dy = (x - left - 64) / 60.0, (y - 64) / 60.0
        r = math.hypot(dx, dy)
        n = noise.fbm(x / 18.0 + seed, y / 18.0, 4)
        edge = 0.92 + 0.3 * (n - 0.5)
        heat = clamp(1.0 - r / edge)
        a = smoothstep(0.0, 0.35, heat) * (0.6 + 0.4 * n)
        core = mix(mix(rgb("#b3200e"), rgb("#ff8c1a"), clamp(heat * 2.0)), rgb("#fff7c8"), clamp(heat * 2.0 - 1.0))
        return core[:3] + (a,)
    for y in range(128):
        for x in range(left, left + 128):
            c.pixels[y * c.width + x] = list(colour(x + 0.5, y + 0.5))


def starburst(c, left, noise):
    def colour(x, y):
        dx, dy = x - left - 64, y - 64
        r = math.hypot(dx, dy) / 62.0
        angle = math.atan2(dy, dx)
        rays = noise.value(angle * 5.0 + 20.0, 0.5) ** 2
        length = 0.35 + 0.65 * rays
        a = clamp(1.0 - r / length) ** 1.5 + clamp(1.0 - r / 0.25) ** 2
        heat = clamp(1.0 - r * 1.6)
        core = mix(rgb("#ff9a2a"), rgb("#ffffff"), heat)
        return core[:3] + (clamp(a),)
    for y in range(128):
        for x in range(left, left + 128):
            c.pixels[y * c.width + x] = list(colour(x + 0.5, y + 0.5))


def smoke_puff(c, left, noise, light, dark, density, seed):
    def colour(x, y):
        dx, dy = (x - left - 64) / 60.0, (y - 64) / 60.0
        r = math.hypot(dx, dy)
        n = noise.fbm(x / 16.0 + seed, y / 16.0 + seed, 5)
        body = clamp(1.0 - r / (0.7 + 0.45 * (n - 0.5)))
        a = smoothstep(0.0, 0.5, body) * density * (0.5 + 0.5 * n)
        shade = mix(dark, light, clamp(0.3 + n * 0.9 - dy * 0.4))
        return shade[:3] + (a,)
    for y in range(128):
        for x in range(left, left + 128):
            c.pixels[y * c.width + x] = list(colour(x + 0.5, y + 0.5))


def explosion(out):
    folder = os.path.join(out, "explosion")
    noise = Noise(31, 64)
    burst = Canvas(256, 128)
    fireball(burst, 0, noise, 0.0)
    starburst(burst, 128, noise)
    burst.save(os.path.join(folder, "burst.png"))
    smoke = Canvas(256, 128)
    smoke_puff(smoke, 0, noise, rgb("#d8d4cf"), rgb("#6d6864"), 0.9, 3.0)
    smoke_puff(smoke, 128, noise, rgb("#7a6a5c"), rgb("#2a2420"), 0.95, 9.0)
    smoke.save(os.path.join(folder, "smoke.png"))
    plume = Canvas(128, 128)
    plume.each(lambda x, y: (1.0, 1.0, 1.0, clamp(1.0 - math.hypot((x - 64) / 40.0, (y - 64) / 60.0)) ** 1.6 *
                             (0.75 + 0.25 * noise.fbm(x / 14.0, y / 14.0, 3))))
    plume.save(os.path.join(folder, "plume.png"))
    fallout = Canvas(32, 32)
    fallout.each(lambda x, y: mix(rgb("#ff7a1a"), rgb("#fffbe0"), clamp(1.0 - math.hypot(x - 16, y - 16) / 7.0))[:3] +
                 (clamp(1.0 - math.hypot(x - 16, y - 16) / 15.0) ** 2,))
    fallout.save(os.path.join(folder, "fallout.png"))
    haze = Canvas(128, 128)
    haze.each(lambda x, y: rgb("#ff5a28")[:3] + (0.6 * clamp(1.0 - math.hypot(x - 64, y - 64) / 63.0) ** 2,))
    haze.save(os.path.join(folder, "haze.png"))
    distortion = Canvas(128, 128)

    def bend(x, y):
        dx, dy = (x - 64) / 62.0, (y - 64) / 62.0
        r = math.hypot(dx, dy) or 1e-6
        wave = math.sin(math.pi * clamp((r - 0.35) / 0.6)) if 0.35 < r < 0.95 else 0.0
        return (0.5 + 0.5 * wave * dx / r, 0.5 + 0.5 * wave * dy / r, 1.0, 1.0)
    distortion.each(bend)
    distortion.save(os.path.join(folder, "distortion.png"))


# ---- Effects and arena ----

def effects(out):
    folder = os.path.join(out, "effects")
    noise = Noise(43, 64)
    flash = Canvas(64, 64)

    def flare(x, y):
        dx, dy = x - 32, y - 32
        r = math.hypot(dx, dy) / 31.0
        angle = math.atan2(dy, dx)
        spikes = abs(math.cos(angle * 3.0)) ** 6 * 0.8 + 0.25
        a = clamp(1.0 - r / spikes) ** 1.2 + clamp(1.0 - r / 0.3)
        return mix(rgb("#ff8a1a"), rgb("#fffbe8"), clamp(1.0 - r * 2.2))[:3] + (clamp(a),)
    flash.each(flare)
    flash.save(os.path.join(folder, "muzzle-flash.png"))
    spark = Canvas(32, 32)

    def sparkle(x, y):
        dx, dy = abs(x - 16) / 15.0, abs(y - 16) / 15.0
        a = clamp(1.0 - (dx * 6.0 + dy)) + clamp(1.0 - (dy * 6.0 + dx)) + clamp(1.0 - math.hypot(dx, dy) * 3.0)
        return mix(rgb("#ffd76a"), WHITE, clamp(1.0 - math.hypot(dx, dy) * 2.0))[:3] + (clamp(a),)
    spark.each(sparkle)
    spark.save(os.path.join(folder, "spark.png"))
    splat = Canvas(64, 64)

    def goo(x, y):
        dx, dy = (x - 32) / 30.0, (y - 32) / 30.0
        r = math.hypot(dx, dy)
        angle = math.atan2(dy, dx)
        reach = 0.45 + 0.45 * noise.value(angle * 2.5 + 7.0, 1.0) ** 3 + 0.12 * noise.fbm(x / 6.0, y / 6.0, 2)
        a = smoothstep(0.0, 0.08, reach - r)
        for i in range(7):
            da = math.radians(i * 51.0 + 10.0)
            d = 0.7 + 0.05 * (i % 3)
            a = max(a, smoothstep(0.0, 0.03, 0.06 + 0.02 * (i % 2) - math.hypot(dx - d * math.cos(da),
                                                                                dy - d * math.sin(da))))
        shade = mix(rgb("#5d8a1f"), rgb("#b6e04a"), clamp(1.0 - r * 1.2 + 0.3 * noise.fbm(x / 5.0, y / 5.0, 2)))
        return shade[:3] + (0.9 * a,)
    splat.each(goo)
    splat.save(os.path.join(folder, "splat.png"))


def arena(out):
    folder = os.path.join(out, "arena")
    noise = Noise(59, 16)
    floor = Canvas(128, 128)

    def concrete(x, y):
        n = noise.fbm(x / 16.0, y / 16.0, 4)
        base = mix(rgb("#3b3a38"), rgb("#6a655d"), n)
        gx, gy = min(x % 64, 64 - x % 64), min(y % 64, 64 - y % 64)
        groove = 1.0 - 0.55 * (1.0 - smoothstep(0.5, 2.0, min(gx, gy)))
        return tuple(c * groove for c in base[:3]) + (1.0,)
    floor.each(concrete)
    floor.save(os.path.join(folder, "floor.png"))
    wall = Canvas(128, 128)
    rust = Noise(61, 16)

    def panels(x, y):
        n = rust.fbm(x / 16.0, y / 16.0, 4)
        base = mix(rgb("#2f3a44"), rgb("#4d5a63"), n)
        base = mix(base, rgb("#6b3b22"), clamp((n - 0.62) * 3.0))
        px = x % 32
        seam = 1.0 - 0.6 * (1.0 - smoothstep(0.5, 1.8, min(px, 32 - px)))
        band = 1.0 - 0.5 * (1.0 - smoothstep(0.5, 1.8, abs(y - 96)))
        rivet = 0.0
        for ry in (8, 56, 104):
            for rx in (5, 27):
                rivet = max(rivet, 1.0 - smoothstep(1.0, 2.2, math.hypot(px - rx, y - ry)))
        shade = [c * seam * band for c in base[:3]]
        return tuple(c + (0.35 - c) * rivet for c in shade) + (1.0,)
    wall.each(panels)
    wall.save(os.path.join(folder, "wall.png"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(gamekit.GAME, "art")
    hud_buttons(out)
    for label in MENU_BUTTONS:
        menu_button(label, False).save(os.path.join(out, "buttons", label + ".png"))
        menu_button(label, True).save(os.path.join(out, "buttons", label + "-pressed.png"))
    for entry in range(11):
        health_bar(entry).save(os.path.join(out, "hud", "health-%02d.png" % entry))
    for left in range(7):
        ammo_picture(left).save(os.path.join(out, "hud", "ammo-%d.png" % left))
    hurt_overlay().save(os.path.join(out, "hud", "hurt-overlay.png"))
    counter_icons(out)
    for digit in "0123456789":
        digit_picture(digit).save(os.path.join(out, "hud", "digit-%s.png" % digit))
    banner("STAGE CLEAR", rgb("#ffd02a"), rgb("#ff8a1f")).save(os.path.join(out, "hud", "stage-clear.png"))
    banner("GAME OVER", rgb("#ff3b30"), rgb("#8a1010")).save(os.path.join(out, "hud", "game-over.png"))
    banner("LOADING", WHITE, rgb("#5a6a80")).save(os.path.join(out, "hud", "loading.png"))
    thumb_stick().save(os.path.join(out, "controls", "joystick-stick.png"))
    pad(128).save(os.path.join(out, "controls", "joystick-pad.png"))
    pad(64).save(os.path.join(out, "controls", "move-pad.png"))
    backdrop().save(os.path.join(out, "menu", "backdrop.png"))
    small = lambda draw: (lambda c: (draw(c), c)[1])(Canvas(64, 64))
    pages = [
        ("MOVE AND AIM", [(pad(64), "LEFT STICK"), (thumb_stick(), "RIGHT STICK"),
                          (small(lambda c: icon_pause(c, 32, 32, 40, WHITE)), "PAUSE")]),
        ("SHOOT", [(hud_button(lambda c, x, y, s, col: icon_crosshair(c, x, y, s * 1.1, col), ACCENTS["fire"],
                               False), "FIRE"),
                   (hud_button(lambda c, x, y, s, col: icon_reload(c, x, y, s * 1.05, col), ACCENTS["reload"],
                               False), "RELOAD"),
                   (hud_button(lambda c, x, y, s, col: icon_blast(c, x, y, s * 1.05, col, ACCENTS["special2"]),
                               ACCENTS["special2"], False), "GRENADES")]),
        ("PICK UP", [(small(lambda c: icon_cross(c, 32, 32, 50, rgb("#ff3b3b"))), "HEALTH"),
                     (small(lambda c: icon_stun(c, 32, 32, 50, ACCENTS["special1"], rgb("#ffe14d"))), "STUN"),
                     (small(lambda c: icon_blast(c, 32, 32, 50, ACCENTS["special2"], rgb("#ffe0b0"))), "BLAST")]),
    ]
    for index, (title, items) in enumerate(pages):
        page(title, items).save(os.path.join(out, "menu", "page-%d.png" % (index + 1)))
    dot(False).save(os.path.join(out, "menu", "dot.png"))
    dot(True).save(os.path.join(out, "menu", "dot-current.png"))
    explosion(out)
    effects(out)
    arena(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
