#!/usr/bin/env python3
"""Writes examples/data/landscape.pcx: a 320x200 256-colour PCX picture of a
generated landscape (sky gradient, sun, clouds, two mountain ranges, a lake
with the sky in it, grassy hills), for the example program and the
benchmarks.  Deterministic: the same bytes on every run.

    python3 scripts/make_pcx.py [output.pcx]
"""
import math
import os
import random
import struct
import sys

W, H = 320, 200
HORIZON = 118

# Palette layout (index ranges):
#   0-63     sky, from the top (deep blue) down to the horizon (pale orange)
#   64-95    far mountains, shadow to lit, blue-grey
#   96-127   near mountains, shadow to lit, brown-grey with snow at the top
#   128-191  grass, dark to light
#   192-207  sun, rim to core
#   208-223  clouds, shadow to white
#   224-255  lake, dark to bright
SKY, FAR, NEAR, GRASS, SUN, CLOUD, LAKE = 0, 64, 96, 128, 192, 208, 224


def lerp(a, b, t):
    return a + (b - a) * t


def ramp(c0, c1, n):
    return [tuple(int(round(lerp(c0[k], c1[k], i / (n - 1)))) for k in range(3)) for i in range(n)]


def palette():
    p = []
    p += ramp((20, 40, 120), (110, 160, 230), 40) + ramp((120, 165, 225), (250, 200, 150), 24)
    p += ramp((40, 50, 80), (150, 160, 190), 32)
    p += ramp((50, 40, 35), (170, 150, 130), 26) + ramp((200, 200, 210), (255, 255, 255), 6)
    p += ramp((10, 50, 10), (60, 120, 30), 32) + ramp((65, 125, 32), (170, 200, 80), 32)
    p += ramp((250, 170, 60), (255, 250, 220), 16)
    p += ramp((150, 160, 190), (255, 255, 255), 16)
    p += ramp((10, 30, 70), (140, 190, 240), 32)
    assert len(p) == 256
    return p


class Noise1D:
    """Smooth value noise on a line, summed over octaves."""

    def __init__(self, rng, size=512):
        self.v = [rng.random() for _ in range(size)]
        self.size = size

    def at(self, x):
        i = int(math.floor(x))
        f = x - i
        f = f * f * (3 - 2 * f)
        a = self.v[i % self.size]
        b = self.v[(i + 1) % self.size]
        return lerp(a, b, f)

    def fractal(self, x, octaves=5):
        total, amp, norm = 0.0, 1.0, 0.0
        for o in range(octaves):
            total += amp * self.at(x * (2 ** o) + o * 37.0)
            norm += amp
            amp *= 0.5
        return total / norm


class Noise2D:
    def __init__(self, rng, size=64):
        self.v = [[rng.random() for _ in range(size)] for _ in range(size)]
        self.size = size

    def at(self, x, y):
        xi, yi = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - xi, y - yi
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        s = self.size
        a = self.v[yi % s][xi % s]
        b = self.v[yi % s][(xi + 1) % s]
        c = self.v[(yi + 1) % s][xi % s]
        d = self.v[(yi + 1) % s][(xi + 1) % s]
        return lerp(lerp(a, b, fx), lerp(c, d, fx), fy)

    def fractal(self, x, y, octaves=4):
        total, amp, norm = 0.0, 1.0, 0.0
        for o in range(octaves):
            total += amp * self.at(x * (2 ** o), y * (2 ** o))
            norm += amp
            amp *= 0.5
        return total / norm


# 4x4 ordered dither, so that gradients come out as texture and not bands.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, value):
    return int(value + (BAYER[y & 3][x & 3] + 0.5) / 16.0)


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def render():
    rng = random.Random(1992)
    ridge_far = Noise1D(rng)
    ridge_near = Noise1D(rng)
    tex = Noise2D(rng)
    clouds = Noise2D(rng)
    hills = Noise1D(rng)
    sun_x, sun_y, sun_r = 246, 38, 15

    far_top = [HORIZON - 20 - 42 * ridge_far.fractal(x / 60.0) for x in range(W)]
    near_top = [HORIZON - 4 - 48 * ridge_near.fractal(x / 45.0 + 3.0) ** 1.5 for x in range(W)]
    # The lake occupies the middle of the foreground; hills rise either side.
    lake_edge = [HORIZON + 58 - 24 * hills.fractal(x / 40.0) - (abs(x - 140) / 150.0) ** 2 * 75 for x in range(W)]

    def sky(x, y):
        t = y / HORIZON
        v = t * 63.0
        d = math.hypot(x - sun_x, y - sun_y)
        if d < sun_r:
            return SUN + clamp(int(16 * (1 - d / sun_r) + rng.random() * 1.5), 0, 15)
        v += 10.0 * max(0.0, 1 - d / 90.0)  # glow around the sun
        c = clouds.fractal(x / 28.0, y / 9.0) - (0.62 - 0.15 * t)
        if c > 0 and y < HORIZON - 30:
            return CLOUD + clamp(int(c * 60 + 6 * (1 - t)), 0, 15)
        return SKY + clamp(dither(x, y, v), 0, 63)

    def mountain(base, x, y, top):
        depth = (y - top) / max(1.0, HORIZON - top)
        slope = top - (far_top if base == FAR else near_top)[min(W - 1, x + 1)]
        light = 0.55 + 0.35 * clamp(slope, -1.5, 1.5) / 1.5 - 0.3 * depth + 0.25 * (tex.fractal(x / 6.0, y / 6.0) - 0.5)
        if base == NEAR and y - top < 6 and top < HORIZON - 34:
            return NEAR + 26 + clamp(int(light * 6), 0, 5)  # snow caps
        span = 32 if base == FAR else 26
        return base + clamp(dither(x, y, light * (span - 1)), 0, span - 1)

    pixels = bytearray(W * H)
    for y in range(H):
        for x in range(W):
            if y < HORIZON:
                if y >= near_top[x]:
                    v = mountain(NEAR, x, y, near_top[x])
                elif y >= far_top[x]:
                    v = mountain(FAR, x, y, far_top[x])
                else:
                    v = sky(x, y)
            elif y < lake_edge[x]:
                # Rippled water, darker where it mirrors the near mountains,
                # with the sun's reflection in a broken column.
                ripple = 0.5 + 0.5 * math.sin(x * 0.21 + y * 1.7)
                depth = (y - HORIZON) / 80.0
                mirrors_mountain = 2 * HORIZON - y + int(2 * math.sin(y * 0.9)) >= near_top[x]
                if abs(x - sun_x) < 4 + 14 * depth and ripple > 0.8 and tex.at(x / 3.0, y * 1.0) > 0.45:
                    v = SUN + clamp(int(ripple * 10), 0, 15)
                else:
                    bright = 0.75 - depth + 0.15 * ripple - (0.35 if mirrors_mountain else 0.0)
                    v = LAKE + clamp(dither(x, y, bright * 31), 0, 31)
            else:
                g = tex.fractal(x / 4.0, y / 3.0)
                shade = 0.35 + 0.6 * (y - HORIZON) / (H - HORIZON) + 0.5 * (g - 0.5)
                v = GRASS + clamp(dither(x, y, shade * 63), 0, 63)
            pixels[y * W + x] = v
    return pixels


def encode_rle(pixels):
    """PCX run-length encoding, one scan line at a time."""
    out = bytearray()
    for y in range(H):
        row = pixels[y * W:(y + 1) * W]
        x = 0
        while x < W:
            v = row[x]
            n = 1
            while x + n < W and n < 63 and row[x + n] == v:
                n += 1
            if n > 1 or v >= 0xC0:
                out += bytes((0xC0 | n, v))
            else:
                out.append(v)
            x += n
    return bytes(out)


def header():
    h = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, W - 1, H - 1, 320, 200)
    h += bytes(48)          # 16-colour palette, unused at 8 bits
    h += bytes((0, 1))      # reserved, one plane
    h += struct.pack("<HH", W, 1)  # bytes per line, colour palette
    h += struct.pack("<HH", W, H)  # screen size
    return h + bytes(128 - len(h))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "data", "landscape.pcx")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    data = header() + encode_rle(render()) + bytes((12,))
    data += bytes(c for rgb in palette() for c in rgb)
    with open(path, "wb") as f:
        f.write(data)
    print("%s: %d bytes" % (path, len(data)))


if __name__ == "__main__":
    main()
