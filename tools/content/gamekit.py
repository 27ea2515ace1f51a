"""Shared pieces of the game's asset generators (make-game-art.py,
make-game-meshes.py, make-game-sounds.py): PNG and WAVE writers, a small
anti-aliased drawing canvas, value noise, a 5 x 7 pixel font and the colour
palette the low-polygon meshes are coloured from.

Python 3 standard library only. Everything random is drawn from generators
seeded here, so every run writes the same bytes.
"""
import math
import os
import random
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.path.join(ROOT, "content", "game")


# ---- Files ----

def write_png(path, width, height, rgba):
    """Writes RGBA bytes (rows top first) as an 8-bit RGBA PNG."""
    stride = width * 4
    rows = b"".join(b"\x00" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                   chunk(b"IEND", b""))


def write_wav(path, samples, rate=22050):
    """Writes samples in -1..1 as a 16-bit mono WAVE file."""
    data = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767))) for s in samples)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(rate)
        file.writeframes(data)


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


# ---- Colours ----

def rgb(hex_text, alpha=1.0):
    """'#rrggbb' as a colour of four 0..1 floats."""
    value = int(hex_text.lstrip("#"), 16)
    return ((value >> 16 & 255) / 255.0, (value >> 8 & 255) / 255.0, (value & 255) / 255.0, alpha)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def smoothstep(edge0, edge1, x):
    t = clamp((x - edge0) / (edge1 - edge0))
    return t * t * (3.0 - 2.0 * t)


# ---- Canvas ----

class Canvas:
    """RGBA image of floats with straight alpha; y grows downwards. Shapes
    are signed distance functions in pixels (negative inside), drawn with one
    pixel of anti-aliasing."""

    def __init__(self, width, height, fill=(0.0, 0.0, 0.0, 0.0)):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage=1.0):
        """Draws colour over pixel (x, y) with the coverage."""
        sa = colour[3] * coverage
        if sa <= 0.0:
            return
        p = self.pixels[y * self.width + x]
        da = p[3] * (1.0 - sa)
        a = sa + da
        for i in range(3):
            p[i] = (colour[i] * sa + p[i] * da) / a
        p[3] = a

    def add(self, x, y, colour, amount=1.0):
        """Adds light: the colour's channels, scaled, onto the pixel."""
        p = self.pixels[y * self.width + x]
        for i in range(4):
            p[i] = min(1.0, p[i] + colour[i] * amount)

    def shape(self, sdf, colour, box=None, soft=1.0):
        """Fills the shape; colour is a tuple or a function of (x, y). box
        (x0, y0, x1, y1) bounds the pixels looked at."""
        x0, y0, x1, y1 = box if box is not None else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        constant = not callable(colour)
        for y in range(y0, y1):
            for x in range(x0, x1):
                px, py = x + 0.5, y + 0.5
                coverage = clamp(0.5 - sdf(px, py) / soft)
                if coverage > 0.0:
                    self.blend(x, y, colour if constant else colour(px, py), coverage)

    def each(self, function):
        """Sets every pixel to function(x, y) (pixel centres)."""
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(function(x + 0.5, y + 0.5))

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                tx, ty = left + x, top + y
                if 0 <= tx < self.width and 0 <= ty < self.height:
                    self.blend(tx, ty, other.pixels[y * other.width + x])

    def rgba_bytes(self):
        out = bytearray()
        for p in self.pixels:
            out.extend(int(round(clamp(c) * 255.0)) for c in p)
        return bytes(out)

    def save(self, path):
        write_png(path, self.width, self.height, self.rgba_bytes())


# ---- Signed distance functions (pixels; negative inside) ----

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width * 0.5


def rounded_box(cx, cy, half_w, half_h, radius=0.0):
    def sdf(x, y):
        qx = abs(x - cx) - half_w + radius
        qy = abs(y - cy) - half_h + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return sdf


def segment(ax, ay, bx, by, r):
    """A capsule of radius r around the segment a-b."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def sdf(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / length2)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return sdf


def polygon(points):
    """Any simple polygon (even-odd inside test)."""
    n = len(points)

    def sdf(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            t = clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1e-9))
            best = min(best, math.hypot(x - ax - dx * t, y - ay - dy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -best if inside else best
    return sdf


def star_points(cx, cy, outer, inner, count, turn=-90.0):
    points = []
    for i in range(count * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + i * 180.0 / count)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def union(*sdfs):
    return lambda x, y: min(s(x, y) for s in sdfs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def moved(sdf, dx, dy):
    return lambda x, y: sdf(x - dx, y - dy)


# ---- Noise ----

class Noise:
    """Value noise on a lattice, smoothly interpolated; period (in lattice
    cells) makes it tile."""

    def __init__(self, seed, period=256):
        generator = random.Random(seed)
        self.period = period
        self.values = [generator.random() for _ in range(period * period)]

    def lattice(self, ix, iy):
        return self.values[(iy % self.period) * self.period + (ix % self.period)]

    def value(self, x, y):
        ix, iy = math.floor(x), math.floor(y)
        fx, fy = x - ix, y - iy
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = self.lattice(ix, iy) + (self.lattice(ix + 1, iy) - self.lattice(ix, iy)) * sx
        b = self.lattice(ix, iy + 1) + (self.lattice(ix + 1, iy + 1) - self.lattice(ix, iy + 1)) * sx
        return a + (b - a) * sy

    def fbm(self, x, y, octaves=4):
        """Sum of octaves, each twice the frequency and half the weight; 0..1."""
        total, weight, norm = 0.0, 1.0, 0.0
        for octave in range(octaves):
            scale = 1 << octave
            total += self.value(x * scale, y * scale) * weight
            norm += weight
            weight *= 0.5
        return total / norm


# ---- Pixel font ----

# 5 x 7 glyphs, one string of five characters per row, '#' set.
GLYPHS = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": [" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "?": [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    ".": ["     ", "     ", "     ", "     ", "     ", "     ", "  #  "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
    ":": ["     ", "  #  ", "     ", "     ", "     ", "  #  ", "     "],
    " ": ["     "] * 7,
}


def text_width(text, cell):
    """Width in pixels of the text drawn with square cells of that size."""
    return (len(text) * 6 - 1) * cell if text else 0


def draw_text(canvas, text, left, top, cell, colour, shadow=None, outline=None):
    """Draws the text with cells of cell pixels; a dark outline ((colour,
    pixels around each cell)) and a drop shadow ((colour, offset in pixels))
    when given. Each layer is one shape, the union of its cells, so that
    neighbouring cells join without seams."""
    marks = set()
    for index, character in enumerate(text.upper()):
        for row, line in enumerate(GLYPHS[character]):
            for column, mark in enumerate(line):
                if mark == "#":
                    marks.add((index * 6 + column, row))
    if not marks:
        return
    layers = []
    if outline is not None:
        layers.append((outline[0], outline[1], 0.0))
    if shadow is not None:
        layers.append((shadow[0], 0.0, shadow[1]))
    layers.append((colour, 0.0, 0.0))
    half = cell * 0.5
    columns = max(gx for gx, _ in marks) + 1
    for layer_colour, grow, offset in layers:
        def sdf(px, py, grow=grow, offset=offset):
            gx = int(math.floor((px - left - offset) / cell))
            gy = int(math.floor((py - top - offset) / cell))
            best = cell * 2.0
            for nx in (gx - 1, gx, gx + 1):
                for ny in (gy - 1, gy, gy + 1):
                    if (nx, ny) in marks:
                        # Cells overlap by a pixel so that neighbours join.
                        best = min(best, rounded_box(left + offset + nx * cell + half, top + offset + ny * cell + half,
                                                     half + grow + 0.5, half + grow + 0.5,
                                                     min(grow, half * 0.5))(px, py))
            return best
        canvas.shape(sdf, layer_colour, (left + offset - grow, top + offset - grow,
                                         left + offset + columns * cell + grow, top + offset + 7 * cell + grow))


def draw_text_centred(canvas, text, cx, cy, cell, colour, shadow=None, outline=None):
    draw_text(canvas, text, cx - text_width(text, cell) / 2.0, cy - 3.5 * cell, cell, colour, shadow, outline)


# ---- Mesh palette ----

# The colours the low-polygon meshes take from "palette.png": an 8 x 8 grid
# of 4 x 4 pixel cells, filled row by row in this order. A vertex's uv is
# the centre of its colour's cell, so every face is one flat colour.
PALETTE = [
    ("ghoul skin", "#7d9460"),
    ("ghoul shade", "#55683f"),
    ("ghoul belly", "#a3ae7a"),
    ("ghoul cloth", "#4a2a35"),
    ("ghoul strap", "#2c1b14"),
    ("bone", "#e8dfc0"),
    ("mouth", "#5c0d10"),
    ("eye glow", "#ffd21a"),
    ("gunmetal", "#3a3f47"),
    ("gunmetal light", "#5f6670"),
    ("gun black", "#1c1e22"),
    ("gun orange", "#ff7a1a"),
    ("glove", "#2d3a2a"),
    ("sleeve", "#4c5a3c"),
    ("blaster white", "#d9dde2"),
    ("blaster teal", "#22e3d0"),
    ("kit white", "#f2f2ee"),
    ("kit red", "#d8262c"),
    ("stun blue", "#2a6fe0"),
    ("stun band", "#ffe14d"),
    ("blast red", "#c2261b"),
    ("blast black", "#26201e"),
    ("pedestal", "#3b3f4c"),
    ("health glow", "#ff4650"),
    ("stun glow", "#4aa8ff"),
    ("blast glow", "#ff9a2a"),
    ("tracer", "#fff2a0"),
    ("bolt", "#7ff6ff"),
    ("rock", "#6e6258"),
    ("rock dark", "#4a423b"),
    ("white", "#ffffff"),
    ("black", "#000000"),
]

PALETTE_CELLS = 8   # cells per row and column
PALETTE_CELL = 4    # pixels per cell side
PALETTE_SIZE = PALETTE_CELLS * PALETTE_CELL


def palette_index(name):
    for index, (entry, _) in enumerate(PALETTE):
        if entry == name:
            return index
    raise KeyError(name)


def palette_uv(name):
    """The uv of the centre of the colour's cell (v from the bottom row up,
    as the engine stores images)."""
    index = palette_index(name)
    column, row = index % PALETTE_CELLS, index // PALETTE_CELLS
    u = (column * PALETTE_CELL + PALETTE_CELL / 2.0) / PALETTE_SIZE
    v = 1.0 - (row * PALETTE_CELL + PALETTE_CELL / 2.0) / PALETTE_SIZE
    return u, v


def palette_canvas():
    canvas = Canvas(PALETTE_SIZE, PALETTE_SIZE, (0.0, 0.0, 0.0, 1.0))
    for index, (_, hex_text) in enumerate(PALETTE):
        colour = rgb(hex_text)
        column, row = index % PALETTE_CELLS, index // PALETTE_CELLS
        for y in range(row * PALETTE_CELL, (row + 1) * PALETTE_CELL):
            for x in range(column * PALETTE_CELL, (column + 1) * PALETTE_CELL):
                canvas.pixels[y * canvas.width + x] = list(colour)
    return canvas
