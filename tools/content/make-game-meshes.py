#!/usr/bin/env python3
"""Builds the game's low-polygon meshes and their scene-text fragments
(content/game/meshes/) and the mesh palette (content/game/art/palette.png).

Every figure is assembled from flat-shaded primitives (boxes, tapered boxes,
prisms, cones, low spheres) coloured from the palette of gamekit.py: a
vertex's uv is the centre of its colour's cell. Parts that glow go into
submesh 1, drawn with the "Palette Glow" material.

Written files (mesh files in the format of tools/content/MeshSource.h):
  ghoul.mesh, ghoul.scene     the enemy: a skinned, 17-bone creature, its bone
                              objects and its clips (intro, walk, run,
                              taunt1-3, strike1-2, hit1-3, death1-3); the
                              scene is the model's object and an include of
  ghoul-parts.scene           the body, bone objects and clips that every
                              model of the enemy shares
  rifle.mesh, blaster.mesh,   the first-person weapons (weapon 0 skinned to
  gun.scene                   the view rig's bones, weapon 1 a plain mesh), the
                              rig's objects and its clips (gun-idle, gun-walk,
                              gun-run, gun-shoot, gun-reload, gun-after-reload,
                              gun-throw, gun-hurt, gun-death1, gun-death2)
  *-pickup.mesh, pickups.scene
                              the three pickups on glowing pedestals and their
                              clip pickup-spin
  fuse-grenade.mesh, impact-grenade.mesh, bullet.mesh, alt-bullet.mesh,
  debris.mesh, muzzle-flash.mesh, decal.mesh, props.scene
                              projectiles and effect meshes
  materials.scene             the textures and materials the fragments use
  camera-gun.scene            gun.scene's rig riding on the object "Main
                              Camera", lower right, weapon 1 switched off
  walker.scene                the enemy as the model of the waypoint walker's
                              prefab: ghoul.scene with the model parented to
                              the prefab's root, Walker, and walking from the
                              start
  enemy.scene                 the same for the stage game's enemy prefab,
                              Enemy, starting with its intro
A fragment names its files relative to its own folder. The test bundle
tests/tools/content/game-art/ shows them all (its level.scene is written
here too, from the same fragments), and tests/tools/player/game-arena/ shows
the enemy, the gun and the HUD in the game's empty arena (its level.scene
likewise).

Run it again after changing a figure; the output is the same on every run.
"""
import math
import os
import random
import sys

import gamekit

MESHES = os.path.join(gamekit.GAME, "meshes")
ART = os.path.join(gamekit.GAME, "art")
PREVIEW = os.path.join(gamekit.ROOT, "tests", "tools", "content", "game-art")
ARENA_VIEW = os.path.join(gamekit.ROOT, "tests", "tools", "player", "game-arena")

DIFFUSE, GLOW = 0, 1


# ---- Vectors and matrices (4 x 4, row-major, points are columns) ----

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(a):
    length = math.sqrt(dot(a, a))
    return scale(a, 1.0 / length) if length > 1e-12 else (0.0, 0.0, 0.0)


def matmul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def identity():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def translate(x, y, z):
    m = identity()
    m[0][3], m[1][3], m[2][3] = x, y, z
    return m


def scaling(x, y, z):
    m = identity()
    m[0][0], m[1][1], m[2][2] = x, y, z
    return m


def rotation(x, y, z):
    """Euler angles in degrees applied as the engine does: z, then x, then y."""
    def axis(index, degrees):
        m = identity()
        c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
        i, j = [(1, 2), (2, 0), (0, 1)][index]
        m[i][i], m[i][j], m[j][i], m[j][j] = c, -s, s, c
        return m
    return matmul(axis(1, y), matmul(axis(0, x), axis(2, z)))


def compose(*matrices):
    out = identity()
    for m in matrices:
        out = matmul(out, m)
    return out


def apply(m, p):
    return tuple(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3] for r in range(3))


def place(position=(0, 0, 0), rotate=(0, 0, 0), size=(1, 1, 1)):
    return compose(translate(*position), rotation(*rotate), scaling(*size))


def segment_frame(a, b):
    """A matrix whose y axis runs from a to b (its length), x and z unit."""
    y = sub(b, a)
    axis = normalize(y)
    reference = (0.0, 0.0, 1.0) if abs(axis[2]) < 0.9 else (1.0, 0.0, 0.0)
    x = normalize(cross(axis, reference))
    z = cross(x, axis)
    return [[x[0], y[0], z[0], a[0]], [x[1], y[1], z[1], a[1]], [x[2], y[2], z[2], a[2]], [0, 0, 0, 1]]


# ---- Mesh builder ----

class MeshBuilder:
    """Flat-shaded faces with palette uvs, rigidly skinned to one bone each
    (or unskinned), in two submeshes: diffuse and glow."""

    def __init__(self, bones=None):
        # bones: [(name, position in mesh space)]; bind pose = translation by -position.
        self.bones = bones or []
        self.vertices = []
        self.triangles = [[], []]
        self.bone = None
        self.colour = "white"
        self.submesh = DIFFUSE

    def use(self, colour=None, bone=None, submesh=None):
        if colour is not None:
            self.colour = colour
        if bone is not None:
            self.bone = bone
        if submesh is not None:
            self.submesh = submesh
        return self

    def bone_index(self, name):
        for index, (bone, _) in enumerate(self.bones):
            if bone == name:
                return index
        raise KeyError(name)

    def vertex(self, position, normal, uv):
        self.vertices.append((position, normal, uv, self.bone))
        return len(self.vertices) - 1

    def face(self, points, outward_from, uv=None, both_sides=False):
        """A planar convex polygon; its winding is chosen so that it faces
        away from the point outward_from."""
        normal = normalize(cross(sub(points[1], points[0]), sub(points[2], points[0])))
        centre = scale(tuple(map(sum, zip(*points))), 1.0 / len(points))
        if dot(normal, sub(centre, outward_from)) < 0.0:
            points = list(reversed(points))
            uv = list(reversed(uv)) if uv is not None else None
            normal = scale(normal, -1.0)
        sides = [(points, normal, uv)]
        if both_sides:
            sides.append((list(reversed(points)), scale(normal, -1.0), list(reversed(uv)) if uv else None))
        for corners, n, corner_uv in sides:
            flat = gamekit.palette_uv(self.colour)
            indices = [self.vertex(p, n, corner_uv[i] if corner_uv else flat) for i, p in enumerate(corners)]
            for i in range(1, len(indices) - 1):
                self.triangles[self.submesh].extend((indices[0], indices[i], indices[i + 1]))

    def solid(self, corners, faces):
        centre = scale(tuple(map(sum, zip(*corners))), 1.0 / len(corners))
        for face in faces:
            self.face([corners[i] for i in face], centre)

    def box(self, m, size=(1, 1, 1)):
        """A box of that size centred on the matrix's origin."""
        hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
        corners = [apply(m, (sx * hx, sy * hy, sz * hz)) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
        self.solid(corners, [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)])

    def frustum(self, m, bottom, top, height, shift=(0.0, 0.0)):
        """A tapered box along the matrix's y axis from 0 to height: bottom and
        top are (width, depth); the top is shifted by (x, z)."""
        corners = []
        for y, (w, d), (ox, oz) in ((0.0, bottom, (0.0, 0.0)), (height, top, shift)):
            for sx, sz in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                corners.append(apply(m, (ox + sx * w / 2.0, y, oz + sz * d / 2.0)))
        self.solid(corners, [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)])

    def limb(self, a, b, bottom, top):
        """A tapered box from point a (section bottom) to point b (section top)."""
        self.frustum(segment_frame(a, b), bottom, top, 1.0)

    def prism(self, m, radius_bottom, radius_top, height, sides, turn=0.0):
        """A prism (or a cone, with a top radius of 0) along the matrix's y
        axis from 0 to height."""
        ring = []
        for y, radius in ((0.0, radius_bottom), (height, radius_top)):
            for i in range(sides):
                angle = math.radians(turn + 360.0 * i / sides)
                ring.append(apply(m, (radius * math.cos(angle), y, radius * math.sin(angle))))
        centre = apply(m, (0.0, height / 2.0, 0.0))
        if radius_top <= 0.0:
            tip = apply(m, (0.0, height, 0.0))
            for i in range(sides):
                self.face([ring[i], ring[(i + 1) % sides], tip], centre)
            self.face(ring[:sides], centre)
            return
        for i in range(sides):
            j = (i + 1) % sides
            self.face([ring[i], ring[j], ring[sides + j], ring[sides + i]], centre)
        self.face(ring[:sides], centre)
        self.face(ring[sides:], centre)

    def sphere(self, m, radius, rings=4, sides=8):
        """A low sphere of flat faces (poles as triangle fans)."""
        points = {}
        for r in range(rings + 1):
            polar = math.pi * r / rings
            for s in range(sides):
                angle = 2.0 * math.pi * s / sides
                points[r, s] = apply(m, (radius * math.sin(polar) * math.cos(angle), radius * math.cos(polar),
                                         radius * math.sin(polar) * math.sin(angle)))
        centre = apply(m, (0.0, 0.0, 0.0))
        for r in range(rings):
            for s in range(sides):
                t = (s + 1) % sides
                if r == 0:
                    self.face([points[0, s], points[1, s], points[1, t]], centre)
                elif r == rings - 1:
                    self.face([points[r, s], points[r + 1, s], points[r, t]], centre)
                else:
                    self.face([points[r, s], points[r + 1, s], points[r + 1, t], points[r, t]], centre)

    def rock(self, m, radius, seed):
        """An irregular lump: an octahedron with jittered, split faces."""
        generator = random.Random(seed)
        directions = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
        corners = [apply(m, scale(d, radius * (0.7 + 0.5 * generator.random()))) for d in directions]
        middles = []
        for a, b, c in ((0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)):
            middle = normalize(add(add(directions[a], directions[b]), directions[c]))
            middles.append((a, b, c, apply(m, scale(middle, radius * (0.75 + 0.35 * generator.random())))))
        centre = apply(m, (0.0, 0.0, 0.0))
        for a, b, c, middle in middles:
            for p, q in ((a, b), (b, c), (c, a)):
                self.face([corners[p], corners[q], middle], centre)

    def text(self, name):
        """The mesh file."""
        def number(value):
            text = "%.5f" % value
            text = text.rstrip("0").rstrip(".") if "." in text else text
            return "0" if text in ("-0", "") else text

        lines = ["velto-mesh 1", "# Generated by tools/content/make-game-meshes.py: %s." % name]
        for bone, position in self.bones:
            pose = translate(-position[0], -position[1], -position[2])
            lines.append('bone "%s" %s' % (bone, " ".join(number(pose[r][c]) for r in range(4) for c in range(4))))
        # Every vertex is white: the particle shaders of the glowing parts
        # multiply by the vertex colour, and a batched draw leaves a
        # missing colour channel at zero.
        for position, normal, uv, bone in self.vertices:
            words = ["vertex"] + [number(v) for v in position + normal + tuple(uv)] + ["color", "1", "1", "1", "1"]
            if self.bones:
                words += ["weights", str(self.bone_index(bone)), "1"]
            lines.append(" ".join(words))
        first = True
        for triangles in self.triangles:
            if not triangles:
                continue
            if not first:
                lines.append("submesh")
            first = False
            for i in range(0, len(triangles), 3):
                lines.append("triangle %d %d %d" % tuple(triangles[i:i + 3]))
        return "\n".join(lines) + "\n"

    def has_glow(self):
        return bool(self.triangles[GLOW])

    def materials(self):
        """The materials of its submeshes, in order."""
        names = {DIFFUSE: "Palette", GLOW: '"Palette Glow"'}
        return " ".join(names[index] for index, triangles in enumerate(self.triangles) if triangles)


# ---- Clips ----

def number_text(value):
    text = "%.4f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Rig:
    """A bone hierarchy under an animated root object: names, parents and
    rest positions (mesh space); rest rotations are all zero."""

    def __init__(self, root):
        self.root = root
        self.bones = []   # (name, parent or None, position in mesh space)

    def add(self, name, parent, position):
        self.bones.append((name, parent, position))

    def position(self, name):
        return next(p for n, _, p in self.bones if n == name)

    def parent(self, name):
        return next(parent for n, parent, _ in self.bones if n == name)

    def local(self, name):
        parent = self.parent(name)
        return sub(self.position(name), self.position(parent)) if parent else self.position(name)

    def path(self, name):
        parts = []
        while name is not None:
            parts.append(name)
            name = self.parent(name)
        return "/".join(reversed(parts))

    def mesh_bones(self):
        return [(name, position) for name, _, position in self.bones]

    def objects(self, prefix=""):
        """Scene lines of the bone objects, parents first."""
        lines = []
        for name, parent, _ in self.bones:
            lines += ['object "%s"' % name, '    parent "%s"' % (parent or self.root)]
            x, y, z = self.local(name)
            lines.append("    position %s %s %s" % (number_text(x), number_text(y), number_text(z)))
        return lines

    def clip(self, name, wrap, keys, moving=()):
        """A clip animating every bone's rotation, and the positions of the
        bones in moving: keys are (time, pose) with pose a dict of bone ->
        (x, y, z) degrees and (bone, "position") -> local position offset."""
        lines = ["clip %s" % name, "    wrap %s" % wrap]
        for bone, _, _ in self.bones:
            values = []
            for time, pose in keys:
                values += [time] + list(pose.get(bone, (0.0, 0.0, 0.0)))
            lines.append('    curve rotation "%s" %s' % (self.path(bone), " ".join(number_text(v) for v in values)))
        for bone in moving:
            values = []
            rest = self.local(bone)
            for time, pose in keys:
                values += [time] + list(add(rest, pose.get((bone, "position"), (0.0, 0.0, 0.0))))
            lines.append('    curve position "%s" %s' % (self.path(bone), " ".join(number_text(v) for v in values)))
        return lines


def pose(base, **changes):
    """The base pose with some bones' angles replaced; bone names given with
    underscores for spaces and dots ("Upper_Arm_L" -> "Ghoul Upper Arm L")."""
    out = dict(base)
    for key, value in changes.items():
        out[key] = value
    return out


# ---- The enemy ----

GHOUL_BONES = [
    ("Ghoul Hips", None, (0.0, 0.95, 0.0)),
    ("Ghoul Spine", "Ghoul Hips", (0.0, 1.08, 0.0)),
    ("Ghoul Chest", "Ghoul Spine", (0.0, 1.3, 0.03)),
    ("Ghoul Head", "Ghoul Chest", (0.0, 1.6, 0.1)),
    ("Ghoul Jaw", "Ghoul Head", (0.0, 1.6, 0.14)),
    ("Ghoul Upper Arm L", "Ghoul Chest", (-0.27, 1.5, 0.04)),
    ("Ghoul Forearm L", "Ghoul Upper Arm L", (-0.31, 1.16, 0.04)),
    ("Ghoul Hand L", "Ghoul Forearm L", (-0.33, 0.83, 0.04)),
    ("Ghoul Upper Arm R", "Ghoul Chest", (0.27, 1.5, 0.04)),
    ("Ghoul Forearm R", "Ghoul Upper Arm R", (0.31, 1.16, 0.04)),
    ("Ghoul Hand R", "Ghoul Forearm R", (0.33, 0.83, 0.04)),
    ("Ghoul Thigh L", "Ghoul Hips", (-0.13, 0.92, 0.0)),
    ("Ghoul Shin L", "Ghoul Thigh L", (-0.14, 0.5, 0.0)),
    ("Ghoul Foot L", "Ghoul Shin L", (-0.14, 0.09, 0.0)),
    ("Ghoul Thigh R", "Ghoul Hips", (0.13, 0.92, 0.0)),
    ("Ghoul Shin R", "Ghoul Thigh R", (0.14, 0.5, 0.0)),
    ("Ghoul Foot R", "Ghoul Shin R", (0.14, 0.09, 0.0)),
]


def ghoul_rig():
    rig = Rig("Ghoul")
    for name, parent, position in GHOUL_BONES:
        rig.add(name, parent, position)
    return rig


def build_ghoul(rig):
    mesh = MeshBuilder(rig.mesh_bones())
    p = rig.position
    # Pelvis and loincloth.
    mesh.use("ghoul shade", "Ghoul Hips", DIFFUSE)
    mesh.frustum(place((0, 0.86, 0)), (0.3, 0.22), (0.36, 0.24), 0.2)
    mesh.use("ghoul cloth")
    mesh.frustum(place((0, 0.68, 0.1)), (0.24, 0.03), (0.28, 0.04), 0.22)
    mesh.frustum(place((0, 0.7, -0.1)), (0.26, 0.03), (0.3, 0.04), 0.2)
    mesh.use("ghoul strap")
    mesh.box(place((0, 0.92, 0)), (0.38, 0.05, 0.26))
    # Belly.
    mesh.use("ghoul belly", "Ghoul Spine")
    mesh.frustum(place((0, 1.0, 0.01)), (0.32, 0.22), (0.4, 0.27), 0.26)
    # Chest, hunched shoulders and the spikes along the back.
    mesh.use("ghoul skin", "Ghoul Chest")
    mesh.frustum(place((0, 1.22, 0.03)), (0.4, 0.27), (0.56, 0.3), 0.3, (0.0, -0.02))
    mesh.use("ghoul shade")
    mesh.frustum(place((0, 1.5, 0.02)), (0.5, 0.26), (0.3, 0.2), 0.08)
    mesh.use("bone")
    for i, (y, length) in enumerate(((1.3, 0.1), (1.42, 0.14), (1.53, 0.12))):
        mesh.prism(place((0, y, -0.13), (-70 + 10 * i, 0, 0)), 0.035, 0.0, length, 4, 45.0)
    for side in (-1, 1):
        mesh.prism(place((0.25 * side, 1.52, 0.0), (0, 0, -35 * side)), 0.045, 0.0, 0.14, 4, 45.0)
    # Head: skull, brow, horns, glowing eyes, upper teeth.
    mesh.use("ghoul skin", "Ghoul Head")
    mesh.frustum(place((0, 1.6, 0.15)), (0.26, 0.26), (0.3, 0.28), 0.22, (0.0, -0.02))
    mesh.use("ghoul shade")
    mesh.box(place((0, 1.76, 0.28), (15, 0, 0)), (0.3, 0.05, 0.06))
    mesh.use("bone")
    for side in (-1, 1):
        mesh.prism(place((0.1 * side, 1.8, 0.12), (-35, 0, -40 * side)), 0.045, 0.0, 0.2, 5)
        for i in range(3):
            mesh.prism(place((side * (0.03 + 0.04 * i), 1.61, 0.27), (180, 0, 0)), 0.016, 0.0, 0.05, 4)
    mesh.use("mouth")
    mesh.box(place((0, 1.63, 0.2)), (0.2, 0.04, 0.14))
    mesh.use("eye glow", submesh=GLOW)
    for side in (-1, 1):
        mesh.box(place((0.075 * side, 1.71, 0.288), (0, 0, 12 * side)), (0.09, 0.045, 0.025))
    mesh.use(submesh=DIFFUSE)
    # Jaw and lower teeth.
    mesh.use("ghoul shade", "Ghoul Jaw")
    mesh.frustum(place((0, 1.54, 0.22)), (0.2, 0.18), (0.24, 0.2), 0.06)
    mesh.use("bone")
    for side in (-1, 1):
        for i in range(2):
            mesh.prism(place((side * (0.04 + 0.05 * i), 1.6, 0.28)), 0.016, 0.0, 0.05, 4)
    # Arms: long, thin upper arms, heavy forearms, clawed hands.
    for side, letter in ((-1, "L"), (1, "R")):
        shoulder, elbow, wrist = p("Ghoul Upper Arm " + letter), p("Ghoul Forearm " + letter), p(
            "Ghoul Hand " + letter)
        mesh.use("ghoul skin", "Ghoul Upper Arm " + letter)
        mesh.sphere(place(shoulder), 0.085, 3, 6)
        mesh.limb(shoulder, elbow, (0.11, 0.11), (0.09, 0.09))
        mesh.use("ghoul shade", "Ghoul Forearm " + letter)
        mesh.limb(elbow, wrist, (0.09, 0.09), (0.14, 0.13))
        mesh.use("ghoul strap")
        mesh.frustum(place(add(wrist, (0, 0.03, 0))), (0.15, 0.14), (0.15, 0.14), 0.05)
        mesh.use("ghoul skin", "Ghoul Hand " + letter)
        mesh.frustum(place(add(wrist, (0, -0.12, 0))), (0.1, 0.07), (0.12, 0.1), 0.12)
        mesh.use("bone")
        for i in (-1, 0, 1):
            base = add(wrist, (0.035 * i, -0.11, 0.03))
            mesh.prism(place(base, (160, 0, 8 * i)), 0.018, 0.0, 0.15, 4, 45.0)
    # Legs: thighs, shins, clawed feet.
    for side, letter in ((-1, "L"), (1, "R")):
        hip, knee, ankle = p("Ghoul Thigh " + letter), p("Ghoul Shin " + letter), p("Ghoul Foot " + letter)
        mesh.use("ghoul shade", "Ghoul Thigh " + letter)
        mesh.limb(knee, hip, (0.12, 0.13), (0.17, 0.17))
        mesh.use("ghoul skin", "Ghoul Shin " + letter)
        mesh.limb(ankle, knee, (0.08, 0.09), (0.12, 0.12))
        mesh.use("ghoul skin", "Ghoul Foot " + letter)
        mesh.frustum(place((ankle[0], 0.0, ankle[2] + 0.05)), (0.13, 0.26), (0.1, 0.14), 0.09, (0.0, -0.03))
        mesh.use("bone")
        for i in (-1, 0, 1):
            mesh.prism(place((ankle[0] + 0.04 * i, 0.02, ankle[2] + 0.17), (90, 0, 0)), 0.018, 0.0, 0.07, 4, 45.0)
    return mesh


def ghoul_base():
    return {
        "Ghoul Spine": (10, 0, 0), "Ghoul Chest": (12, 0, 0), "Ghoul Head": (-22, 0, 0), "Ghoul Jaw": (4, 0, 0),
        "Ghoul Upper Arm L": (-15, 0, -12), "Ghoul Forearm L": (-25, 0, 0), "Ghoul Hand L": (-10, 0, 0),
        "Ghoul Upper Arm R": (-15, 0, 12), "Ghoul Forearm R": (-25, 0, 0), "Ghoul Hand R": (-10, 0, 0),
        "Ghoul Thigh L": (-18, 0, -4), "Ghoul Shin L": (30, 0, 0), "Ghoul Foot L": (-12, 0, 0),
        "Ghoul Thigh R": (-18, 0, 4), "Ghoul Shin R": (30, 0, 0), "Ghoul Foot R": (-12, 0, 0),
        ("Ghoul Hips", "position"): (0, -0.04, 0),
    }


def with_pose(base, changes):
    out = dict(base)
    out.update(changes)
    return out


def ghoul_gait(base, period, stride, lift, lean, arm_swing, bob, claw):
    """A walking or running cycle: keys at contact, passing, contact
    (mirrored) and passing."""
    def leg(letter, thigh, shin):
        foot = -(thigh + shin) * 0.6
        return {"Ghoul Thigh " + letter: (thigh, 0, -4 if letter == "L" else 4), "Ghoul Shin " + letter: (shin, 0, 0),
                "Ghoul Foot " + letter: (foot, 0, 0)}

    def arms(swing):
        return {"Ghoul Upper Arm L": (-15 - claw + swing, 0, -14), "Ghoul Upper Arm R": (-15 - claw - swing, 0, 14),
                "Ghoul Forearm L": (-30 - claw * 0.5 + min(0, swing), 0, 0),
                "Ghoul Forearm R": (-30 - claw * 0.5 - max(0, swing), 0, 0)}

    keys = []
    for index, (left, right, swing, up, twist) in enumerate((
            ((-18 - stride, 12), (-18 + stride * 0.8, 30 + stride * 0.6), arm_swing, 0.0, 6),
            ((-18, 28), (-18 - stride * 0.4, 30 + lift), 0.0, bob, 0),
            ((-18 + stride * 0.8, 30 + stride * 0.6), (-18 - stride, 12), -arm_swing, 0.0, -6),
            ((-18 - stride * 0.4, 30 + lift), (-18, 28), 0.0, bob, 0))):
        changes = {}
        changes.update(leg("L", *left))
        changes.update(leg("R", *right))
        changes.update(arms(swing))
        changes["Ghoul Hips"] = (0, twist, 0)
        changes["Ghoul Spine"] = (10 + lean, -twist * 0.5, 0)
        changes["Ghoul Chest"] = (12 + lean * 0.5, -twist, 0)
        changes["Ghoul Head"] = (-22 - lean * 1.2 + (3 if up else 0), twist * 0.5, 0)
        changes[("Ghoul Hips", "position")] = (0, -0.04 + up - lean * 0.002, 0)
        keys.append((period * index / 4.0, with_pose(base, changes)))
    keys.append((period, keys[0][1]))
    return keys


def ghoul_clips(rig):
    base = ghoul_base()
    b = lambda **c: with_pose(base, {k.replace("_", " "): v for k, v in c.items()})
    hips = lambda x, y, z: {("Ghoul Hips", "position"): (x, y, z)}

    def P(changes, position=None):
        out = with_pose(base, changes)
        if position is not None:
            out[("Ghoul Hips", "position")] = position
        return out

    crouch = P({"Ghoul Hips": (25, 0, 0), "Ghoul Spine": (30, 0, 0), "Ghoul Chest": (22, 0, 0),
                "Ghoul Head": (-5, 0, 0), "Ghoul Upper Arm L": (-55, 0, -6), "Ghoul Upper Arm R": (-55, 0, 6),
                "Ghoul Forearm L": (-35, 0, 0), "Ghoul Forearm R": (-35, 0, 0),
                "Ghoul Thigh L": (-95, 0, -8), "Ghoul Shin L": (125, 0, 0), "Ghoul Foot L": (-30, 0, 0),
                "Ghoul Thigh R": (-95, 0, 8), "Ghoul Shin R": (125, 0, 0), "Ghoul Foot R": (-30, 0, 0)},
               (0, -0.42, -0.05))
    roar = P({"Ghoul Hips": (-4, 0, 0), "Ghoul Spine": (-6, 0, 0), "Ghoul Chest": (-14, 0, 0),
              "Ghoul Head": (-42, 0, 0), "Ghoul Jaw": (38, 0, 0),
              "Ghoul Upper Arm L": (-35, 0, -75), "Ghoul Upper Arm R": (-35, 0, 75),
              "Ghoul Forearm L": (-45, 0, 0), "Ghoul Forearm R": (-45, 0, 0),
              "Ghoul Hand L": (20, 0, 0), "Ghoul Hand R": (20, 0, 0)}, (0, -0.02, 0))
    roar_shake = with_pose(roar, {"Ghoul Head": (-36, 6, 4), "Ghoul Jaw": (32, 0, 0)})
    clips = []
    clips.append(rig.clip("intro", "once", [(0.0, crouch), (0.25, crouch), (0.7, with_pose(crouch, P(
        {"Ghoul Thigh L": (-45, 0, -6), "Ghoul Shin L": (70, 0, 0), "Ghoul Foot L": (-25, 0, 0),
         "Ghoul Thigh R": (-45, 0, 6), "Ghoul Shin R": (70, 0, 0), "Ghoul Foot R": (-25, 0, 0),
         "Ghoul Spine": (15, 0, 0), "Ghoul Chest": (5, 0, 0), "Ghoul Head": (-25, 0, 0)}, (0, -0.17, -0.02)))),
        (1.0, roar), (1.2, roar_shake), (1.4, roar), (1.8, base)], moving=["Ghoul Hips"]))
    clips.append(rig.clip("walk", "loop", ghoul_gait(base, 1.1, 22, 40, 0, 18, 0.03, 0), moving=["Ghoul Hips"]))
    clips.append(rig.clip("run", "loop", ghoul_gait(base, 0.66, 38, 70, 16, 35, 0.06, 35), moving=["Ghoul Hips"]))

    # Taunts: chest beating, a roar to the sky, stomping with raised claws.
    beat_r = P({"Ghoul Upper Arm R": (-60, 0, -25), "Ghoul Forearm R": (-115, 0, 0), "Ghoul Jaw": (30, 0, 0),
                "Ghoul Chest": (0, -8, 0), "Ghoul Head": (-30, 0, 0)})
    beat_l = P({"Ghoul Upper Arm L": (-60, 0, 25), "Ghoul Forearm L": (-115, 0, 0), "Ghoul Jaw": (8, 0, 0),
                "Ghoul Chest": (0, 8, 0), "Ghoul Head": (-30, 0, 0)})
    clips.append(rig.clip("taunt1", "once", [(0.0, base), (0.25, beat_r), (0.5, beat_l), (0.75, beat_r),
                                             (1.0, beat_l), (1.25, beat_r), (1.6, base)], moving=["Ghoul Hips"]))
    sky = P({"Ghoul Spine": (-8, 0, 0), "Ghoul Chest": (-22, 0, 0), "Ghoul Head": (-55, 0, 0), "Ghoul Jaw": (42, 0, 0),
             "Ghoul Upper Arm L": (-20, 0, -110), "Ghoul Upper Arm R": (-20, 0, 110),
             "Ghoul Forearm L": (-30, 0, 0), "Ghoul Forearm R": (-30, 0, 0)}, (0, 0.0, 0))
    clips.append(rig.clip("taunt2", "once", [(0.0, base), (0.45, sky), (0.75, with_pose(sky, {
        "Ghoul Head": (-48, 5, 0), "Ghoul Jaw": (34, 0, 0)})), (1.05, sky), (1.6, base)], moving=["Ghoul Hips"]))
    raised = {"Ghoul Upper Arm L": (-150, 0, -20), "Ghoul Upper Arm R": (-150, 0, 20),
              "Ghoul Forearm L": (-40, 0, 0), "Ghoul Forearm R": (-40, 0, 0), "Ghoul Jaw": (28, 0, 0)}
    stomp_l = P(dict(raised, **{"Ghoul Hips": (0, 0, -8), "Ghoul Thigh L": (-70, 0, -6), "Ghoul Shin L": (85, 0, 0),
                                "Ghoul Foot L": (-15, 0, 0)}), (0, -0.02, 0))
    stomp_r = P(dict(raised, **{"Ghoul Hips": (0, 0, 8), "Ghoul Thigh R": (-70, 0, 6), "Ghoul Shin R": (85, 0, 0),
                                "Ghoul Foot R": (-15, 0, 0)}), (0, -0.02, 0))
    down = P(dict(raised, **{"Ghoul Jaw": (6, 0, 0)}), (0, -0.08, 0))
    clips.append(rig.clip("taunt3", "once", [(0.0, base), (0.2, stomp_l), (0.4, down), (0.6, stomp_r), (0.8, down),
                                             (1.0, stomp_l), (1.2, down), (1.6, base)], moving=["Ghoul Hips"]))

    # Strikes: an overhead slash with the right claw, a two-handed lunge.
    windup = P({"Ghoul Upper Arm R": (-165, 0, 25), "Ghoul Forearm R": (-50, 0, 0), "Ghoul Chest": (4, -25, 0),
                "Ghoul Spine": (4, -10, 0), "Ghoul Jaw": (20, 0, 0)})
    slash = P({"Ghoul Upper Arm R": (-25, 0, -25), "Ghoul Forearm R": (-10, 0, 0), "Ghoul Chest": (22, 25, 0),
               "Ghoul Spine": (22, 10, 0), "Ghoul Jaw": (32, 0, 0), "Ghoul Head": (-32, 0, 0)}, (0, -0.07, 0.06))
    clips.append(rig.clip("strike1", "once", [(0.0, base), (0.22, windup), (0.36, slash), (0.6, base)],
                          moving=["Ghoul Hips"]))
    pull = P({"Ghoul Upper Arm L": (15, 0, -35), "Ghoul Upper Arm R": (15, 0, 35), "Ghoul Chest": (-6, 0, 0),
              "Ghoul Forearm L": (-60, 0, 0), "Ghoul Forearm R": (-60, 0, 0)}, (0, -0.06, -0.05))
    lunge = P({"Ghoul Upper Arm L": (-85, 0, -4), "Ghoul Upper Arm R": (-85, 0, 4), "Ghoul Forearm L": (-5, 0, 0),
               "Ghoul Forearm R": (-5, 0, 0), "Ghoul Spine": (26, 0, 0), "Ghoul Chest": (16, 0, 0),
               "Ghoul Head": (-40, 0, 0), "Ghoul Jaw": (34, 0, 0),
               "Ghoul Thigh L": (-40, 0, -4), "Ghoul Shin L": (45, 0, 0), "Ghoul Foot L": (-5, 0, 0)},
              (0, -0.06, 0.12))
    clips.append(rig.clip("strike2", "once", [(0.0, base), (0.2, pull), (0.34, lunge), (0.6, base)],
                          moving=["Ghoul Hips"]))

    # Hits: thrown back, twisted, doubled over.
    clips.append(rig.clip("hit1", "once", [(0.0, base), (0.1, P(
        {"Ghoul Spine": (-12, 0, 0), "Ghoul Chest": (-22, 0, 0), "Ghoul Head": (-50, 0, 0), "Ghoul Jaw": (28, 0, 0),
         "Ghoul Upper Arm L": (-55, 0, -40), "Ghoul Upper Arm R": (-55, 0, 40)}, (0, -0.05, -0.08))), (0.4, base)],
        moving=["Ghoul Hips"]))
    clips.append(rig.clip("hit2", "once", [(0.0, base), (0.1, P(
        {"Ghoul Spine": (6, 30, 10), "Ghoul Chest": (8, 22, 14), "Ghoul Head": (-20, 15, -20), "Ghoul Jaw": (22, 0, 0),
         "Ghoul Upper Arm L": (-30, 0, -60)}, (0.04, -0.05, 0))), (0.4, base)], moving=["Ghoul Hips"]))
    clips.append(rig.clip("hit3", "once", [(0.0, base), (0.12, P(
        {"Ghoul Spine": (34, 0, 0), "Ghoul Chest": (30, 0, 0), "Ghoul Head": (5, 0, 0), "Ghoul Jaw": (26, 0, 0),
         "Ghoul Upper Arm L": (-50, 0, 20), "Ghoul Upper Arm R": (-50, 0, -20),
         "Ghoul Forearm L": (-70, 0, 0), "Ghoul Forearm R": (-70, 0, 0),
         "Ghoul Thigh L": (-40, 0, -4), "Ghoul Shin L": (60, 0, 0), "Ghoul Thigh R": (-40, 0, 4),
         "Ghoul Shin R": (60, 0, 0)}, (0, -0.14, -0.04))), (0.4, base)], moving=["Ghoul Hips"]))

    # Deaths: backwards onto the back, knees buckling onto the face, a spin
    # onto the side; each holds its last pose.
    recoil = P({"Ghoul Spine": (-15, 0, 0), "Ghoul Chest": (-25, 0, 0), "Ghoul Head": (-45, 0, 0),
                "Ghoul Jaw": (35, 0, 0), "Ghoul Upper Arm L": (-90, 0, -50), "Ghoul Upper Arm R": (-90, 0, 50)},
               (0, -0.04, -0.1))
    limp_back = {"Ghoul Spine": (0, 0, 0), "Ghoul Chest": (0, 0, 0), "Ghoul Head": (8, 15, 0), "Ghoul Jaw": (35, 0, 0),
                 "Ghoul Upper Arm L": (0, 0, -85), "Ghoul Upper Arm R": (-20, 0, 70),
                 "Ghoul Forearm L": (-20, 0, 0), "Ghoul Forearm R": (-60, 0, 0),
                 "Ghoul Thigh L": (-25, 0, -10), "Ghoul Shin L": (40, 0, 0), "Ghoul Foot L": (-10, 0, 0),
                 "Ghoul Thigh R": (-5, 0, 8), "Ghoul Shin R": (10, 0, 0), "Ghoul Foot R": (-10, 0, 0)}
    clips.append(rig.clip("death1", "clamp-forever", [
        (0.0, base), (0.3, recoil),
        (0.75, P(dict(limp_back, **{"Ghoul Hips": (-55, 0, 0)}), (0, -0.45, -0.35))),
        (1.1, P(dict(limp_back, **{"Ghoul Hips": (-88, 0, 0)}), (0, -0.8, -0.55))),
        (1.3, P(dict(limp_back, **{"Ghoul Hips": (-86, 0, 0)}), (0, -0.78, -0.55)))], moving=["Ghoul Hips"]))
    kneel = P({"Ghoul Spine": (20, 0, 0), "Ghoul Chest": (15, 0, 0), "Ghoul Head": (-5, 0, 0), "Ghoul Jaw": (20, 0, 0),
               "Ghoul Upper Arm L": (-10, 0, -20), "Ghoul Upper Arm R": (-10, 0, 20),
               "Ghoul Thigh L": (-80, 0, -6), "Ghoul Shin L": (115, 0, 0), "Ghoul Foot L": (-30, 0, 0),
               "Ghoul Thigh R": (-80, 0, 6), "Ghoul Shin R": (115, 0, 0), "Ghoul Foot R": (-30, 0, 0)},
              (0, -0.4, -0.05))
    face_down = {"Ghoul Spine": (5, 0, 0), "Ghoul Chest": (0, 0, 0), "Ghoul Head": (-30, -20, 0),
                 "Ghoul Jaw": (25, 0, 0), "Ghoul Upper Arm L": (-160, 0, -30), "Ghoul Upper Arm R": (-20, 0, 25),
                 "Ghoul Forearm L": (-20, 0, 0), "Ghoul Forearm R": (-10, 0, 0),
                 "Ghoul Thigh L": (10, 0, -6), "Ghoul Shin L": (20, 0, 0), "Ghoul Foot L": (20, 0, 0),
                 "Ghoul Thigh R": (0, 0, 6), "Ghoul Shin R": (35, 0, 0), "Ghoul Foot R": (20, 0, 0)}
    clips.append(rig.clip("death2", "clamp-forever", [
        (0.0, base), (0.35, kneel),
        (0.75, P(dict(face_down, **{"Ghoul Hips": (45, 0, 0), "Ghoul Thigh L": (-50, 0, -6),
                                    "Ghoul Shin L": (70, 0, 0), "Ghoul Thigh R": (-50, 0, 6),
                                    "Ghoul Shin R": (70, 0, 0)}), (0, -0.45, 0.15))),
        (1.1, P(dict(face_down, **{"Ghoul Hips": (86, 0, 0)}), (0, -0.78, 0.45))),
        (1.3, P(dict(face_down, **{"Ghoul Hips": (84, 0, 0)}), (0, -0.77, 0.45)))], moving=["Ghoul Hips"]))
    spin = P({"Ghoul Hips": (0, 70, 0), "Ghoul Spine": (10, 20, 0), "Ghoul Chest": (0, 25, 0), "Ghoul Head": (-35, 20, 0),
              "Ghoul Jaw": (30, 0, 0), "Ghoul Upper Arm L": (-40, 0, -70), "Ghoul Upper Arm R": (-40, 0, 70)},
             (0, -0.1, 0))
    side = {"Ghoul Hips": (0, 120, 84), "Ghoul Spine": (15, 0, 0), "Ghoul Chest": (10, 0, 0), "Ghoul Head": (-10, 0, 10),
            "Ghoul Jaw": (30, 0, 0), "Ghoul Upper Arm L": (-70, 0, -20), "Ghoul Upper Arm R": (-40, 0, 40),
            "Ghoul Forearm L": (-60, 0, 0), "Ghoul Forearm R": (-30, 0, 0),
            "Ghoul Thigh L": (-45, 0, -4), "Ghoul Shin L": (60, 0, 0), "Ghoul Thigh R": (-20, 0, 4),
            "Ghoul Shin R": (40, 0, 0)}
    clips.append(rig.clip("death3", "clamp-forever", [
        (0.0, base), (0.4, spin), (0.9, P(dict(side, **{"Ghoul Hips": (0, 110, 50)}), (0, -0.45, 0))),
        (1.25, P(side, (0, -0.76, 0))), (1.45, P(side, (0, -0.74, 0)))], moving=["Ghoul Hips"]))
    return clips


GHOUL_CLIPS = ["intro", "walk", "run", "taunt1", "taunt2", "taunt3", "strike1", "strike2", "hit1", "hit2", "hit3",
               "death1", "death2", "death3"]


def ghoul_model(first_clip="intro", parent=None):
    """The model's object: its mesh line, its parent (a prefab's root) and
    its animation, starting with first_clip."""
    clips = [first_clip] + [c for c in GHOUL_CLIPS if c != first_clip]
    lines = ["mesh Ghoul ghoul.mesh", "",
             "# The model: EnemyBrain.model names it; its animation plays every clip below.",
             "object Ghoul"]
    if parent is not None:
        lines.append("    parent %s" % parent)
    lines.append("    animation %s play-automatically" % " ".join(clips))
    return lines


def ghoul_parts(rig, mesh):
    """What every model of the enemy shares: its body, bone objects and clips."""
    lines = ['object "Ghoul Body"', "    parent Ghoul", "    component SkinnedMeshRenderer",
             "        set m_Mesh Ghoul",
             "        set m_Bones %s" % " ".join('"%s"' % name for name, _, _ in rig.bones),
             "        set m_Materials %s" % mesh.materials(), ""]
    lines += rig.objects()
    lines.append("")
    for clip in ghoul_clips(rig):
        lines += clip + [""]
    return lines


def ghoul_fragment(rig, mesh, first_clip="intro"):
    return ghoul_model(first_clip) + ghoul_parts(rig, mesh)


def ghoul_scene(first_clip="intro", parent=None):
    """A model of the enemy as a scene file: the model's object, then the
    shared parts (ghoul-parts.scene) included."""
    return ghoul_model(first_clip, parent) + ["", "include ghoul-parts.scene"]


def camera_gun_fragment(gun, rifle, blaster):
    """The rig riding on the object "Main Camera", lower right, showing weapon 0."""
    lines = gun_fragment(gun, rifle, blaster)
    insert_after(lines, 'object "View Model"',
                 ['    parent "Main Camera"', "    position 0.23 -0.25 0.42", "    rotation 0 -6 0"])
    at = lines.index("object Blaster")
    materials = lines.index("        set m_Materials %s" % blaster.materials(), at) + 1
    lines[materials:materials] = ["        set m_Enabled false"]
    return lines


# ---- The first-person weapons ----

GUN_BONES = [
    ("View Gun", None, (0.0, 0.0, 0.0)),
    ("Rifle Bolt", "View Gun", (0.045, 0.035, 0.15)),
    ("Rifle Magazine", "View Gun", (0.0, -0.05, 0.13)),
]


def gun_rig():
    rig = Rig("View Model")
    for name, parent, position in GUN_BONES:
        rig.add(name, parent, position)
    return rig


def add_hands(mesh, bone):
    """Gloved hands on the grip and the fore-end, sleeves running back to
    the camera."""
    mesh.use("glove", bone, DIFFUSE)
    mesh.box(place((0.0, -0.085, 0.0), (-12, 0, 0)), (0.085, 0.075, 0.09))
    mesh.box(place((-0.01, -0.035, 0.36)), (0.095, 0.06, 0.1))
    mesh.use("sleeve")
    mesh.limb((0.06, -0.32, -0.32), (0.01, -0.11, -0.03), (0.12, 0.12), (0.085, 0.085))
    mesh.limb((-0.24, -0.3, 0.02), (-0.03, -0.06, 0.32), (0.12, 0.12), (0.085, 0.085))


def build_rifle(rig):
    mesh = MeshBuilder(rig.mesh_bones())
    mesh.use("gunmetal", "View Gun", DIFFUSE)
    mesh.box(place((0, 0.02, 0.12)), (0.07, 0.09, 0.3))
    mesh.use("gun black")
    mesh.box(place((0, 0.075, 0.13)), (0.03, 0.02, 0.28))
    mesh.frustum(place((0, 0.085, 0.0)), (0.03, 0.03), (0.012, 0.02), 0.035)
    mesh.frustum(place((0, 0.05, 0.44)), (0.02, 0.02), (0.008, 0.015), 0.04)
    mesh.frustum(place((0, 0.02, -0.03), (-90, 0, 0)), (0.07, 0.1), (0.05, 0.12), 0.22, (0.0, 0.01))
    mesh.box(place((0, -0.07, 0.01), (-15, 0, 0)), (0.05, 0.1, 0.05))
    mesh.use("gunmetal light")
    mesh.box(place((0, 0.015, 0.36)), (0.075, 0.07, 0.18))
    mesh.use("gun black")
    mesh.prism(place((0, 0.02, 0.44), (90, 0, 0)), 0.017, 0.017, 0.18, 8)
    mesh.prism(place((0, 0.02, 0.6), (90, 0, 0)), 0.026, 0.026, 0.05, 8)
    mesh.use("gun orange", submesh=GLOW)
    for side in (-1, 1):
        mesh.box(place((0.039 * side, 0.015, 0.36)), (0.006, 0.016, 0.15))
        mesh.box(place((0.036 * side, 0.045, 0.1)), (0.006, 0.01, 0.12))
    mesh.use("gun orange", "Rifle Magazine", DIFFUSE)
    mesh.box(place((0, -0.09, 0.13), (12, 0, 0)), (0.045, 0.12, 0.07))
    mesh.use("gun orange", "Rifle Bolt")
    mesh.box(place((0.045, 0.035, 0.15)), (0.03, 0.02, 0.03))
    add_hands(mesh, "View Gun")
    return mesh


def build_blaster():
    """A stubby energy gun: a white shell over a dark frame, glowing coils
    round its barrel and a glowing cell at the back."""
    mesh = MeshBuilder()
    mesh.use("blaster white", None, DIFFUSE)
    mesh.frustum(place((0, 0.0, -0.06), (90, 0, 0)), (0.1, 0.1), (0.085, 0.08), 0.3, (0.0, 0.0))
    mesh.use("gunmetal")
    mesh.box(place((0, -0.045, 0.08)), (0.08, 0.03, 0.28))
    mesh.use("blaster white")
    mesh.box(place((0, -0.085, 0.0), (-15, 0, 0)), (0.055, 0.11, 0.055))
    mesh.use("gunmetal")
    mesh.prism(place((0, 0.01, 0.24), (90, 0, 0)), 0.026, 0.026, 0.24, 8, 22.5)
    mesh.prism(place((0, 0.01, -0.1), (90, 0, 0)), 0.042, 0.042, 0.05, 8, 22.5)
    mesh.use("blaster teal", submesh=GLOW)
    for z in (0.27, 0.33, 0.39):
        mesh.prism(place((0, 0.01, z), (90, 0, 0)), 0.045, 0.045, 0.024, 8, 22.5)
    mesh.prism(place((0, 0.01, 0.47), (90, 0, 0)), 0.034, 0.02, 0.05, 8, 22.5)
    mesh.box(place((0, 0.052, 0.1)), (0.012, 0.012, 0.2))
    for side in (-1, 1):
        mesh.box(place((0.051 * side, 0.0, 0.1)), (0.006, 0.02, 0.16))
    mesh.prism(place((0, 0.01, -0.12), (90, 0, 0)), 0.032, 0.032, 0.02, 8, 22.5)
    add_hands(mesh, None)
    return mesh


def gun_clips(rig):
    def G(position=(0, 0, 0), angles=(0, 0, 0), bolt=0.0, magazine=0.0):
        return {"View Gun": angles, ("View Gun", "position"): position,
                ("Rifle Bolt", "position"): (0, 0, -bolt), ("Rifle Magazine", "position"): (0, -magazine, 0)}

    rest = G()
    moving = ["View Gun", "Rifle Bolt", "Rifle Magazine"]

    def bob(period, size):
        return [(0.0, G((0, 0, 0))), (period * 0.25, G((size, -size * 0.8, 0), (0, 0, -size * 40))),
                (period * 0.5, G((0, 0, 0))), (period * 0.75, G((-size, -size * 0.8, 0), (0, 0, size * 40))),
                (period, G((0, 0, 0)))]

    lowered = G((0.02, -0.06, -0.03), (12, 0, 28))
    magazine_out = G((0.02, -0.06, -0.03), (12, 0, 28), 0.0, 0.28)
    clips = [
        rig.clip("gun-idle", "ping-pong", [(0.0, rest), (1.0, G((0.004, -0.006, 0), (1, 1, 0))),
                                           (2.0, G((-0.002, 0.003, 0), (-1, -0.5, 0)))], moving),
        rig.clip("gun-walk", "loop", bob(0.8, 0.012), moving),
        rig.clip("gun-run", "loop", bob(0.5, 0.025), moving),
        rig.clip("gun-shoot", "once", [(0.0, rest), (0.04, G((0, 0.01, -0.06), (-9, 0, 0), 0.04)),
                                       (0.12, G((0, 0.004, -0.02), (-3, 0, 0), 0.02)), (0.25, rest)], moving),
        rig.clip("gun-reload", "clamp-forever", [(0.0, rest), (0.3, lowered), (0.45, magazine_out),
                                                 (0.8, magazine_out), (1.0, lowered), (1.1, lowered)], moving),
        rig.clip("gun-after-reload", "once", [(0.0, lowered), (0.2, G((0, -0.02, 0), (4, 0, 8), 0.05)),
                                              (0.35, G((0, 0, 0), (0, 0, 0), 0.0)), (0.45, rest)], moving),
        rig.clip("gun-throw", "once", [(0.0, rest), (0.2, G((0.05, -0.25, -0.05), (30, 0, 20))),
                                       (0.5, G((0.05, -0.25, -0.05), (30, 0, 20))), (0.75, rest)], moving),
        rig.clip("gun-hurt", "once", [(0.0, rest), (0.06, G((-0.03, -0.03, -0.02), (6, -6, -12))),
                                      (0.3, rest)], moving),
        rig.clip("gun-death1", "clamp-forever", [(0.0, rest), (0.3, G((-0.05, -0.1, 0), (10, 0, 30))),
                                                 (0.9, G((-0.25, -0.5, 0.1), (40, 0, 90))),
                                                 (1.0, G((-0.25, -0.5, 0.1), (40, 0, 90)))], moving),
        rig.clip("gun-death2", "clamp-forever", [(0.0, rest), (0.3, G((0, -0.08, 0), (25, 0, 0))),
                                                 (0.9, G((0.05, -0.5, 0.05), (70, 0, -10))),
                                                 (1.0, G((0.05, -0.5, 0.05), (70, 0, -10)))], moving),
    ]
    return clips


GUN_CLIPS = ["gun-idle", "gun-walk", "gun-run", "gun-shoot", "gun-reload", "gun-after-reload", "gun-throw",
             "gun-hurt", "gun-death1", "gun-death2"]
MUZZLE = (0.0, 0.02, 0.66)


def gun_fragment(rig, rifle, blaster):
    lines = ["mesh Rifle rifle.mesh", "mesh Blaster blaster.mesh", "mesh \"Muzzle Flash\" muzzle-flash.mesh", "",
             "# The view rig: its animation plays the clips below on the rig's bones.",
             'object "View Model"',
             "    animation %s play-automatically" % " ".join(GUN_CLIPS)]
    lines += rig.objects()
    lines += ["",
              "# Weapon 0: skinned to the rig's bones.",
              "object Rifle", '    parent "View Model"', "    component SkinnedMeshRenderer",
              "        set m_Mesh Rifle",
              "        set m_Bones %s" % " ".join('"%s"' % name for name, _, _ in rig.bones),
              "        set m_Materials %s" % rifle.materials(),
              "", "# Weapon 1: a plain mesh carried by the rig's gun bone.",
              "object Blaster", '    parent "View Gun"', "    component MeshFilter", "        set m_Mesh Blaster",
              "    component MeshRenderer", "        set m_Materials %s" % blaster.materials(),
              "", "# Where the shots leave the barrel; the flash (two crossed cards and one facing back) sits on it.",
              "object Muzzle", '    parent "View Gun"',
              "    position %s %s %s" % tuple(number_text(v) for v in MUZZLE),
              'object "Muzzle Flash"', "    parent Muzzle", "    component MeshFilter",
              '        set m_Mesh "Muzzle Flash"', "    component MeshRenderer",
              '        set m_Materials "Muzzle Flash"', ""]
    for clip in gun_clips(rig):
        lines += clip + [""]
    return lines


# ---- Pickups, projectiles and effect meshes ----

def build_fuse_grenade(mesh, m):
    mesh.use("stun blue", submesh=DIFFUSE)
    mesh.prism(compose(m, place((0, -0.08, 0))), 0.06, 0.06, 0.16, 8, 22.5)
    mesh.use("stun band")
    for y in (-0.05, 0.03):
        mesh.prism(compose(m, place((0, y, 0))), 0.063, 0.063, 0.025, 8, 22.5)
    mesh.use("gunmetal")
    mesh.prism(compose(m, place((0, 0.08, 0))), 0.035, 0.03, 0.035, 6)
    mesh.box(compose(m, place((0.035, 0.07, 0), (0, 0, -15))), (0.02, 0.09, 0.025))
    mesh.use("stun glow", submesh=GLOW)
    mesh.box(compose(m, place((0, 0.0, 0.06))), (0.03, 0.03, 0.01))
    mesh.use(submesh=DIFFUSE)


def build_impact_grenade(mesh, m):
    mesh.use("blast red", submesh=DIFFUSE)
    mesh.sphere(m, 0.07, 5, 8)
    mesh.use("blast black")
    mesh.prism(compose(m, place((0, -0.012, 0))), 0.073, 0.073, 0.024, 8, 22.5)
    for angles in ((0, 0, 0), (180, 0, 0), (90, 0, 0), (-90, 0, 0), (0, 0, 90), (0, 0, -90)):
        mesh.prism(compose(m, place((0, 0, 0), angles), place((0, 0.06, 0))), 0.018, 0.0, 0.04, 4, 45.0)
    mesh.use("blast glow", submesh=GLOW)
    mesh.box(compose(m, place((0, 0.02, 0.062))), (0.025, 0.025, 0.012))
    mesh.use(submesh=DIFFUSE)


def build_pickup(kind):
    mesh = MeshBuilder()
    glow = {"health": "health glow", "special1": "stun glow", "special2": "blast glow"}[kind]
    mesh.use(glow, None, GLOW)
    mesh.prism(place((0, 0, 0)), 0.3, 0.3, 0.03, 6)
    mesh.use("pedestal", submesh=DIFFUSE)
    mesh.prism(place((0, 0.03, 0)), 0.27, 0.24, 0.07, 6)
    mesh.use(glow, submesh=GLOW)
    mesh.prism(place((0, 0.1, 0)), 0.2, 0.2, 0.012, 6)
    mesh.use(submesh=DIFFUSE)
    if kind == "health":
        mesh.use("kit white")
        mesh.box(place((0, 0.3, 0)), (0.34, 0.24, 0.24))
        mesh.use("gunmetal")
        mesh.box(place((0, 0.44, 0)), (0.14, 0.03, 0.04))
        mesh.use("kit red")
        for angles, offset in (((0, 0, 0), (0, 0, 0.122)), ((0, 180, 0), (0, 0, -0.122)),
                               ((0, 90, 0), (0.172, 0, 0)), ((0, -90, 0), (-0.172, 0, 0))):
            face = compose(place(add((0, 0.3, 0), offset), angles))
            mesh.box(face, (0.13, 0.04, 0.006))
            mesh.box(face, (0.04, 0.13, 0.006))
        mesh.box(place((0, 0.421, 0.06)), (0.12, 0.004, 0.035))
        mesh.box(place((0, 0.421, 0.06)), (0.035, 0.004, 0.1))
    elif kind == "special1":
        build_fuse_grenade(mesh, place((0, 0.32, 0), (0, 0, 0), (1.8, 1.8, 1.8)))
    else:
        build_impact_grenade(mesh, place((0, 0.3, 0), (0, 0, 0), (1.9, 1.9, 1.9)))
    return mesh


def build_bullet(alt):
    mesh = MeshBuilder()
    mesh.use("bolt" if alt else "tracer", None, GLOW)
    radius, length = (0.03, 0.22) if alt else (0.015, 0.12)
    mesh.prism(place((0, 0, -length / 2.0), (90, 0, 0)), radius, radius, length * 0.7, 6)
    mesh.prism(place((0, 0, length * 0.2), (90, 0, 0)), radius, 0.0, length * 0.3, 6)
    return mesh


def build_card(kind):
    """Textured cards: the muzzle flash (two crossed cards along z and one
    facing back, both sides) or a unit decal quad facing +y."""
    mesh = MeshBuilder()
    corners_uv = [(0, 0), (1, 0), (1, 1), (0, 1)]
    if kind == "decal":
        quad = [(-0.5, 0, -0.5), (0.5, 0, -0.5), (0.5, 0, 0.5), (-0.5, 0, 0.5)]
        mesh.face(quad, (0, -1, 0), corners_uv)
        return mesh
    size, length = 0.09, 0.24
    mesh.face([(-size, -size, 0), (size, -size, 0), (size, size, 0), (-size, size, 0)], (0, 0, 1), corners_uv,
              both_sides=True)
    for quad in ([(0, -size, 0), (0, -size, length), (0, size, length), (0, size, 0)],
                 [(-size, 0, 0), (-size, 0, length), (size, 0, length), (size, 0, 0)]):
        mesh.face(quad, (1, 1, 0) if quad[0][0] == 0 else (0, 1, 0), corners_uv, both_sides=True)
    return mesh


def build_props():
    fuse = MeshBuilder()
    build_fuse_grenade(fuse, identity())
    impact = MeshBuilder()
    build_impact_grenade(impact, identity())
    debris = MeshBuilder()
    debris.use("rock", None, DIFFUSE)
    debris.rock(identity(), 0.16, 7)
    debris.use("rock dark")
    debris.rock(place((0.09, -0.04, 0.05)), 0.08, 11)
    return {"fuse-grenade": fuse, "impact-grenade": impact, "bullet": build_bullet(False),
            "alt-bullet": build_bullet(True), "debris": debris}


PICKUPS = [("health", "Health Pickup Model"), ("special1", "Special1 Pickup Model"),
           ("special2", "Special2 Pickup Model")]


def pickups_fragment(meshes):
    lines = []
    for kind, _ in PICKUPS:
        lines.append('mesh "%s Pickup" %s-pickup.mesh' % (kind.capitalize(), kind))
    lines += ["", "# The pickups' visible parts (pickupModel of the pickup scripts): each spins",
              "# and bobs about its own local origin, so it sits as a child of its pickup."]
    for kind, name in PICKUPS:
        lines += ['object "%s"' % name, "    component MeshFilter",
                  '        set m_Mesh "%s Pickup"' % kind.capitalize(), "    component MeshRenderer",
                  "        set m_Materials %s" % meshes[kind].materials(),
                  "    animation pickup-spin play-automatically"]
    lines += ["", "clip pickup-spin", "    wrap loop",
              '    curve rotation "" 0 0 0 0 0.5 0 90 0 1 0 180 0 1.5 0 270 0 2 0 360 0',
              '    curve position "" 0 0 0 0 0.5 0 0.05 0 1 0 0 0 1.5 0 0.05 0 2 0 0 0', ""]
    return lines


def props_fragment(props):
    names = {"fuse-grenade": "Fuse Grenade", "impact-grenade": "Impact Grenade", "bullet": "Bullet",
             "alt-bullet": "Alt Bullet", "debris": "Debris"}
    lines = ["# Meshes of the projectiles and effects; their materials:"]
    for key, mesh in props.items():
        lines.append("#   %s: %s" % (names[key], mesh.materials()))
    lines.append("#   Decal: Splat (a unit quad facing +y)")
    for key in props:
        lines.append('mesh "%s" %s.mesh' % (names[key], key))
    lines.append("mesh Decal decal.mesh")
    return lines + [""]


MATERIALS = """\
# The textures and materials of the game's meshes. Texture lines come first:
# a texture line right after a material block would belong to it (so the
# lines after this fragment should start with another kind of line).
texture Palette ../art/palette.png mipmaps off wrap clamp
texture "Muzzle Flash" ../art/effects/muzzle-flash.png wrap clamp
texture Splat ../art/effects/splat.png wrap clamp

# Flat colours of the palette, lit.
material Palette
    shader Diffuse
    texture _MainTex Palette

# The glowing parts: the palette's colours unlit, at full strength (drawn
# after the opaque geometry, tested against its depth).
material "Palette Glow"
    shader "Particles/Alpha Blended"
    texture _MainTex Palette

# Muzzle flash cards: added onto what lies behind.
material "Muzzle Flash"
    shader "Particles/Additive"
    texture _MainTex "Muzzle Flash"

# Goo splats on walls and floors.
material Splat
    shader "Particles/Alpha Blended"
    texture _MainTex Splat
"""


def header(name, purpose):
    return ["# %s: generated by tools/content/make-game-meshes.py; do not edit." % name,
            "# %s" % purpose,
            "# Files are named relative to this file's folder (content/game/meshes).", ""]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else gamekit.GAME
    meshes_dir = os.path.join(out, "meshes")
    gamekit.palette_canvas().save(os.path.join(out, "art", "palette.png"))

    ghoul = ghoul_rig()
    ghoul_mesh = build_ghoul(ghoul)
    gun = gun_rig()
    rifle = build_rifle(gun)
    blaster = build_blaster()
    pickups = {kind: build_pickup(kind) for kind, _ in PICKUPS}
    props = build_props()
    files = {"ghoul.mesh": ghoul_mesh, "rifle.mesh": rifle, "blaster.mesh": blaster,
             "muzzle-flash.mesh": build_card("flash"), "decal.mesh": build_card("decal")}
    files.update({"%s-pickup.mesh" % kind: mesh for kind, mesh in pickups.items()})
    files.update({"%s.mesh" % key: mesh for key, mesh in props.items()})
    for name, mesh in files.items():
        gamekit.write_text(os.path.join(meshes_dir, name), mesh.text(name))

    fragments = {
        "materials.scene": header("materials.scene", "Textures and materials of the meshes; every level "
                                  "using a fragment below needs these lines once.") + MATERIALS.splitlines(),
        "ghoul-parts.scene": header("ghoul-parts.scene", "The enemy's body, bone objects and clips, which "
                                    "ghoul.scene, walker.scene and enemy.scene include after their object "
                                    "Ghoul.") + ghoul_parts(ghoul, ghoul_mesh),
        "ghoul.scene": header("ghoul.scene", "The enemy: its mesh and object; ghoul-parts.scene adds the rest.") + ghoul_scene(),
        "gun.scene": header("gun.scene", "The first-person view rig: both weapons, the muzzle and the rig's "
                            "clips.") + gun_fragment(gun, rifle, blaster),
        "pickups.scene": header("pickups.scene", "The pickups' models and their spin.") + pickups_fragment(pickups),
        "props.scene": header("props.scene", "Projectile and effect meshes.") + props_fragment(props),
        "camera-gun.scene": header("camera-gun.scene", "The first-person view rig on the object \"Main Camera\", "
                                   "lower right, showing weapon 0.") + camera_gun_fragment(gun, rifle, blaster),
        "walker.scene": header("walker.scene", "The enemy as the model of the waypoint walker: include it in the "
                               "block of a prefab named Walker.") + ghoul_scene("walk", "Walker"),
        "enemy.scene": header("enemy.scene", "The enemy as the model of the stage game's enemy: include it in "
                              "the block of a prefab named Enemy.") + ghoul_scene("intro", "Enemy"),
    }
    for name, lines in fragments.items():
        gamekit.write_text(os.path.join(meshes_dir, name), "\n".join(lines).rstrip("\n") + "\n")
    if len(sys.argv) <= 1:
        write_preview(ghoul, ghoul_mesh, gun, rifle, blaster, pickups, props)
        write_arena_view(ghoul, ghoul_mesh, gun, rifle, blaster)
    return 0


# ---- The test bundle's level ----

def relocate(lines, prefix):
    """Fragment lines with their file words made relative to the preview."""
    out = []
    for line in lines:
        words = line.split()
        if words and words[0] in ("mesh", "texture") and len(words) >= 3 and not line.startswith(" "):
            name_end = line.index(words[1]) + len(words[1])
            if words[1].startswith('"'):
                name_end = line.index('"', line.index('"') + 1) + 1
            rest = line[name_end:].split()
            rest[0] = os.path.normpath(prefix + rest[0])
            line = line[:name_end] + " " + " ".join(rest)
        out.append(line)
    return out


def insert_after(lines, line, extra):
    at = lines.index(line) + 1
    lines[at:at] = extra


def write_preview(ghoul, ghoul_mesh, gun, rifle, blaster, pickups, props):
    """The level of tests/tools/content/game-art: the enemy walking on a
    floor, the first-person rig before the camera, the pickups, projectiles,
    debris and the HUD pictures."""
    prefix = "../../../../content/game/meshes/"
    lines = ["# The game's generated art in one level: written by tools/content/make-game-meshes.py.", ""]
    head = PREVIEW_HEAD.splitlines()
    textures = [line for line in head if line.startswith("texture ")]
    lines += textures + [""] + relocate(MATERIALS.splitlines(), prefix)
    lines += [""] + [line for line in head if not line.startswith("texture ")] + [""]
    # The pickup models bob about their parents (the pickups' objects).
    for index, (_, name) in enumerate(PICKUPS):
        lines += ['object "%s"' % name.replace(" Model", ""),
                  "    position %s 0 %s" % (number_text(-1.9 + 0.75 * index), number_text(1.4 + 0.6 * index))]
    pickup_lines = relocate(pickups_fragment(pickups), prefix)
    for _, name in PICKUPS:
        insert_after(pickup_lines, 'object "%s"' % name, ['    parent "%s"' % name.replace(" Model", "")])
    lines += pickup_lines + [""]
    lines += relocate(props_fragment(props), prefix)
    for name, mesh_name, material, position, rotate, size in (
            ("Fuse Grenade Prop", "Fuse Grenade", props["fuse-grenade"].materials(), "-0.45 0.13 -0.3", "0 30 90",
             "2 2 2"),
            ("Impact Grenade Prop", "Impact Grenade", props["impact-grenade"].materials(), "-0.05 0.15 -0.5", "0 0 0",
             "2 2 2"),
            ("Bullet Prop", "Bullet", props["bullet"].materials(), "-1.0 1.0 0.5", "0 -60 0", "2 2 2"),
            ("Alt Bullet Prop", "Alt Bullet", props["alt-bullet"].materials(), "-1.3 1.35 1.1", "0 -50 0", "2 2 2"),
            ("Debris Prop", "Debris", props["debris"].materials(), "0.35 0.12 -0.4", "10 40 0", "1.2 1.2 1.2"),
            ("Splat Decal", "Decal", "Splat", "0.9 0.01 1.8", "0 20 0", "1.4 1 1.4")):
        lines += ['object "%s"' % name, "    position %s" % position, "    rotation %s" % rotate,
                  "    scale %s" % size, "    component MeshFilter", '        set m_Mesh "%s"' % mesh_name,
                  "    component MeshRenderer", "        set m_Materials %s" % material]
    lines += [""]
    lines += placed_ghoul(ghoul, ghoul_mesh, prefix, "walk", "0.35 0 1.4", "0 195 0")
    lines += camera_gun(gun, rifle, blaster, prefix)
    lines += [""] + preview_hud() + [""] + preview_sounds()
    gamekit.write_text(os.path.join(PREVIEW, "level.scene"), "\n".join(lines).rstrip("\n") + "\n")


def placed_ghoul(ghoul, ghoul_mesh, prefix, first_clip, position, rotate):
    """The enemy's fragment standing at a place of the level."""
    lines = relocate(ghoul_fragment(ghoul, ghoul_mesh, first_clip), prefix)
    insert_after(lines, "object Ghoul", ["    position %s" % position, "    rotation %s" % rotate])
    return lines


def camera_gun(gun, rifle, blaster, prefix):
    """The view rig's fragment riding on the level's "Main Camera", lower
    right, showing weapon 0."""
    return relocate(camera_gun_fragment(gun, rifle, blaster), prefix)


def write_arena_view(ghoul, ghoul_mesh, gun, rifle, blaster):
    """The level of tests/tools/player/game-arena: the game's empty arena
    (content/game/arena.scene, included) with the enemy standing before its
    camera, the first-person rig on the camera and the HUD pictures."""
    prefix = "../../../../content/game/meshes/"
    lines = ["# The game's empty arena with the generated enemy, gun and HUD placed in it:",
             "# written by tools/content/make-game-meshes.py.", "",
             "include ../../../../content/game/arena.scene", "",
             "include ../../../../content/game/meshes/materials.scene", ""]
    lines += placed_ghoul(ghoul, ghoul_mesh, prefix, "walk", "0.6 0 -8", "0 200 0")
    lines += camera_gun(gun, rifle, blaster, prefix)
    lines += [""] + preview_hud()
    gamekit.write_text(os.path.join(ARENA_VIEW, "level.scene"), "\n".join(lines).rstrip("\n") + "\n")


# The HUD of the test level on a 480 x 320 screen: (object, picture, viewport
# x and y, pixel inset, colour).
HUD = [
    ("Health Bar", "hud/health-03", 0, 1, (8, -40, 128, 32)),
    ("Ammo Display", "hud/ammo-4", 1, 1, (-136, -40, 128, 32)),
    ("Kills Icon", "hud/icon-kills", 0, 1, (10, -68, 24, 24)),
    ("Score Icon", "hud/icon-score", 0, 1, (84, -68, 24, 24)),
    ("Special1 Icon", "hud/icon-special1", 1, 1, (-120, -68, 24, 24)),
    ("Special2 Icon", "hud/icon-special2", 1, 1, (-64, -68, 24, 24)),
    ("Pause Button", "buttons/pause", 0.5, 1, (-16, -40, 32, 32)),
    ("First Weapon Button", "buttons/weapon1-pressed", 0.83, 0.7, (0, 0, 36, 36)),
    ("Second Weapon Button", "buttons/weapon2", 0.83, 0.58, (0, 0, 36, 36)),
    ("Fire Button", "buttons/fire", 1, 0, (-84, 12, 72, 72)),
    ("Reload Button", "buttons/reload-pressed", 1, 0, (-136, 12, 48, 48)),
    ("Special1 Button", "buttons/special1", 1, 0, (-128, 64, 48, 48)),
    ("Special2 Button", "buttons/special2", 1, 0, (-76, 88, 48, 48)),
    ("Joystick Pad", "controls/joystick-pad", 0, 0, (12, 12, 104, 104)),
    ("Joystick Stick", "controls/joystick-stick", 0, 0, (48, 56, 48, 48)),
]


SOUNDS = ["shot", "alt-shot", "reload", "alt-reload", "empty", "impact", "explosion", "explosion-far", "hurt1",
          "hurt2", "hurt3", "player-death", "enemy-intro1", "enemy-intro2", "enemy-death1", "enemy-death2", "groan1",
          "groan2", "groan3", "pickup", "click"]


def preview_sounds():
    """Every sound as a clip of the level; the listener's object plays the
    enemy's roar and a shot when the level starts."""
    lines = ["# The sounds: each a clip of the level, two of them played at the start."]
    for name in SOUNDS:
        lines.append("audio-clip %s ../../../../content/game/sounds/%s.wav" % (name, name))
    lines += ['object "Sound Check"', "    audio-listener", "    audio-source enemy-intro2 play-on-awake",
              "    audio-source shot play-on-awake volume 0.8"]
    return lines


def preview_hud():
    lines = ["# The HUD: GUI textures of the generated pictures, drawn by the camera's GUI layer."]
    for name, picture, *_ in HUD:
        lines.append('texture "%s" ../../../../content/game/art/%s.png mipmaps off wrap clamp' % (picture, picture))
    for name, picture, x, y, inset in HUD:
        lines += ['object "%s"' % name, "    position %s %s 0" % (number_text(x), number_text(y)), "    scale 0 0 1",
                  "    component GUITexture", '        set m_Texture "%s"' % picture,
                  "        set m_Color 0.5 0.5 0.5 1", "        set m_PixelInset %d %d %d %d" % inset]
    for name, text, x, y in (("Kills Text", "3/20", 38, -56), ("Score Text", "1250", 112, -56),
                             ("Special1 Text", "3", -92, -56), ("Special2 Text", "2", -36, -56)):
        lines += ['object "%s"' % name, "    position %s 1 0" % ("0" if x > 0 else "1"),
                  "    component GUIText", '        set m_Text "%s"' % text, "        set m_Font Arial.ttf",
                  "        set m_PixelOffset %d %d" % (x, y)]
    return lines


PREVIEW_HEAD = """\
texture Floor ../../../../content/game/art/arena/floor.png
texture Wall ../../../../content/game/art/arena/wall.png

material Floor
    shader Diffuse
    texture _MainTex Floor

material Wall
    shader Diffuse
    texture _MainTex Wall

settings RenderSettings
    set m_AmbientLight 0.35 0.35 0.4 1

object "Main Camera"
    position 0 1.55 -3.2
    rotation 8 0 0
    tag MainCamera
    component Camera
        set m_ClearFlags 2
        set "field of view" 60
        set m_BackGroundColor 0.08 0.09 0.12 1
    component GUILayer

object Sun
    rotation 50 -35 0
    component Light
        set m_Type 1
        set m_Color 1 0.95 0.85 1
        set m_Intensity 0.7

object Floor
    scale 1.2 1 1.2
    component MeshFilter
        set m_Mesh Plane.fbx
    component MeshRenderer
        set m_Materials Floor

object "Back Wall"
    position 0 3 6
    rotation -90 0 0
    scale 1.2 1 0.6
    component MeshFilter
        set m_Mesh Plane.fbx
    component MeshRenderer
        set m_Materials Wall
"""


if __name__ == "__main__":
    sys.exit(main())
