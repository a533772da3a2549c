#!/usr/bin/env python3
"""Writes the demo's data files into data/: the two bodies, the world
constants and the palette.  Run from anywhere; the numbers below are the
tuned ones (see the comments)."""
import colorsys
import itertools
import math
import os

# The feet are anchors: the wind keeps pushing the flag one way and the
# floor has only a sliding friction, so a light pole walks off downwind
# (at 10 a foot it walked 3.5 units in a thousand frames, at 400 still 2.2);
# at 2000 a foot it drifts about 0.15.
FOOT_MASS = 2000.0
# Light flag points: the wind's push is divided by each corner's mass.
FLAG_MASS = 0.4
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def fmt(v):
    s = "%.4f" % v
    return s.rstrip("0").rstrip(".") if "." in s else s


def write_body(name, points, springs, faces, radius, flags):
    lines = ["%d %d %d %s %d 0" % (len(points), len(springs), len(faces), fmt(radius), flags)]
    lines += [" ".join(fmt(v) for v in p) for p in points]
    lines += ["%d %d %s" % (a, b, fmt(k)) for a, b, k in springs]
    lines += ["%d %d %d" % f for f in faces]
    with open(os.path.join(DATA, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def cube():
    # A 40-unit cube around its centre.  Every pair of corners is joined:
    # 12 edges, 12 face diagonals and 4 body diagonals, so no face can
    # shear and the cube keeps its shape through bounces and pushes.
    half = 20.0
    points = [(x * half, y * half, z * half, 1.0) for x, y, z in itertools.product((-1, 1), repeat=3)]
    springs = [(a, b, 1.0) for a, b in itertools.combinations(range(8), 2)]
    # Half the body diagonal (34.6), a little over, for collisions.
    write_body("cubeh.ent", points, springs, [], 36.0, 0)


def flagpole():
    points = []
    springs = []
    faces = []

    def add(x, y, z, m):
        points.append((x, y, z, m))
        return len(points) - 1

    def join(a, b, k):
        springs.append((a, b, k))

    # The pole: a triangular truss 120 high, three uprights at radius 3
    # with rings and diagonals on every side, so it cannot bend.  Heavy, so
    # the flag's springs move it little.
    levels = 7
    step = 20.0
    r = 3.0
    pole = []
    for lv in range(levels):
        ring = []
        for c in range(3):
            a = 2 * math.pi * c / 3
            ring.append(add(r * math.cos(a), r * math.sin(a), lv * step, 6.0))
        pole.append(ring)
    for lv in range(levels):
        for c in range(3):
            join(pole[lv][c], pole[lv][(c + 1) % 3], 1.0)
            if lv + 1 < levels:
                join(pole[lv][c], pole[lv + 1][c], 1.0)
                join(pole[lv][c], pole[lv + 1][(c + 1) % 3], 1.0)
                join(pole[lv][(c + 1) % 3], pole[lv + 1][c], 1.0)
    # Three feet 30 out on the floor, each tied to every level of the pole
    # like guy lines: with the feet joined to each other the pole and its
    # tripod form one wide, triangulated frame.  A truss this thin cannot
    # hold itself straight under the solver's soft corrections (bending it
    # strains its springs far too little); the guy lines can, since leaning
    # the pole stretches them in proportion.
    feet = []
    for c in range(3):
        a = 2 * math.pi * c / 3 + math.pi / 3
        feet.append(add(30 * math.cos(a), 30 * math.sin(a), 0.0, FOOT_MASS))
    for c, f in enumerate(feet):
        for lv in range(1, levels):
            for u in range(3):
                join(f, pole[lv][u], 1.0)
        join(f, feet[(c + 1) % 3], 1.0)

    # The flag: 4 rows by 6 columns of light points hanging from the
    # upright that faces +x (column 0 is that upright itself), 60 long and
    # 45 high at the top of the pole.  Structural and shear springs keep it
    # a sheet; the triangles catch the wind.
    cols, rows = 7, 4
    dx, dz = 10.0, 15.0
    top = (levels - 1) * step
    grid = [[None] * cols for _ in range(rows)]
    for row in range(rows):
        z = top - row * dz
        for col in range(cols):
            if col == 0:
                # On the upright facing +x (upright 0 at angle 0), at the
                # pole's own levels where they meet, else a point tied to it.
                lv = z / step
                if abs(lv - round(lv)) < 1e-9:
                    grid[row][col] = pole[int(round(lv))][0]
                    continue
            grid[row][col] = add(r + col * dx, 0.0, z, FLAG_MASS)
    for row in range(rows):
        for col in range(cols):
            p = grid[row][col]
            if col + 1 < cols:
                join(p, grid[row][col + 1], 1.0)
            if row + 1 < rows:
                join(p, grid[row + 1][col], 1.0)
                if col + 1 < cols:
                    join(p, grid[row + 1][col + 1], 1.0)
                    join(grid[row][col + 1], grid[row + 1][col], 1.0)
                    faces.append((p, grid[row][col + 1], grid[row + 1][col]))
                    faces.append((grid[row][col + 1], grid[row + 1][col + 1], grid[row + 1][col]))
    # Flag points on column 0 that are not pole points hang on the upright
    # between its levels.
    for row in range(rows):
        p = grid[row][0]
        if p not in pole_points(pole):
            z = top - row * dz
            below = int(z // step)
            join(p, pole[below][0], 1.0)
            join(p, pole[below + 1][0], 1.0)
            join(p, pole[below][1], 1.0)
            join(p, pole[below + 1][2], 1.0)
    write_body("flagpole.ent", points, springs, faces, 45.0, 1)


def pole_points(pole):
    return {p for ring in pole for p in ring}


def world():
    # Gravity per frame: the cube drops its 105 units to the floor in about
    # 60 frames and bounces at half its speed.  Floor friction 0.6 a
    # contact pass lets a push slide the cube a good way and still holds
    # the pole's feet.  Floor at the pole's feet (placed at -55).  Wind
    # along +x with a y part, so the flag, hanging in the x-z plane facing
    # the camera, is pushed square and bellies away from it; at 0.01 it
    # flies half raised and keeps moving, the gust adding +-5 %.
    gravity, restitution, friction = -0.03, 0.5, 0.6
    floor, ceiling = -55.0, 300.0
    wind, wx, wy, wz = 0.01, 1.0, 0.6, 0.0
    with open(os.path.join(DATA, "world.dat"), "w") as f:
        f.write("%s %s %s\n" % (fmt(gravity), fmt(restitution), fmt(friction)))
        f.write("%s %s\n" % (fmt(floor), fmt(ceiling)))
        f.write("%s %s %s %s\n" % (fmt(wind), fmt(wx), fmt(wy), fmt(wz)))


def palette():
    # 0: a deep night blue.  1-15: greys.  16-255: hue ramps of 16 shades
    # each, dark to light.  Colour 100 (the springs) is a bright amber.
    pal = [(0, 0, 10)]
    for i in range(1, 16):
        v = i * 63 // 15
        pal.append((v, v, v))
    for ramp in range(15):
        hue = ramp / 15.0
        for shade in range(16):
            light = 0.15 + 0.8 * shade / 15.0
            r, g, b = colorsys.hls_to_rgb(hue, light, 0.85)
            pal.append((round(r * 63), round(g * 63), round(b * 63)))
    pal[100] = (63, 52, 16)
    assert len(pal) == 256
    with open(os.path.join(DATA, "da.PAL"), "wb") as f:
        f.write(bytes(c for rgb in pal for c in rgb))


os.makedirs(DATA, exist_ok=True)
cube()
flagpole()
world()
palette()
