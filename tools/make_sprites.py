#!/usr/bin/env python3
"""Draws the game's interface icons (star, coin, lock, video, gift, pig, farmer, check, sound on
and off, barn, house, retry) and writes them as 128 x 128 RGBA PNG files to assets/sprites/. assets/sprites/sheet.json,
edited by hand, names them for the interface and numbers them for <sprite=N> in rich text.

Each icon is a stack of shapes given by signed distance functions (pixels, negative inside),
filled with anti-aliased edges and "over" compositing: a soft drop shadow, a dark outline, the
fill (often a vertical gradient), then details and shine. Plain Python: PNG through zlib."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "assets", "sprites")
N = 128      # pixels per icon side
BLOCK = 8    # shapes are skipped block by block where they cannot reach


# ---- signed distances (every one changes by at most 1 per pixel, which the block test needs) ----

def length(x, y):
    return math.sqrt(x * x + y * y)


def circle(c, r):
    cx, cy = c
    return lambda x, y: length(x - cx, y - cy) - r


def ellipse(c, r):
    # Scaled-space approximation, good enough for anti-aliased edges.
    (cx, cy), (rx, ry) = c, r
    m = min(rx, ry)
    return lambda x, y: (length((x - cx) / rx, (y - cy) / ry) - 1) * m


def box(c, half, radius=0.0):
    (cx, cy), (hx, hy) = c, half
    def sd(x, y):
        qx = abs(x - cx) - hx + radius
        qy = abs(y - cy) - hy + radius
        return length(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return sd


def seg_distance(x, y, a, b):
    pax, pay = x - a[0], y - a[1]
    bax, bay = b[0] - a[0], b[1] - a[1]
    h = min(max((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.0), 1.0)
    return length(pax - bax * h, pay - bay * h)


def segment(a, b, r):
    return lambda x, y: seg_distance(x, y, a, b) - r


def poly(v, r=0.0):
    """Convex polygon in either winding, rounded by r."""
    area = sum(v[i][0] * v[(i + 1) % len(v)][1] - v[(i + 1) % len(v)][0] * v[i][1] for i in range(len(v)))
    side = 1.0 if area > 0 else -1.0
    edges = []
    for i in range(len(v)):
        a, b = v[i], v[(i + 1) % len(v)]
        ex, ey = b[0] - a[0], b[1] - a[1]
        k = length(ex, ey)
        edges.append((a, b, ey / k * side, -ex / k * side))  # outward normal
    def sd(x, y):
        inside = max((x - a[0]) * nx + (y - a[1]) * ny for a, b, nx, ny in edges)
        if inside <= 0:
            return inside - r
        return min(seg_distance(x, y, a, b) for a, b, _, _ in edges) - r
    return sd


def star(c, outer, inner, rnd):
    """Union of the five tip pieces (neighbouring inner points, centre, tip), rounded."""
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = inner if i % 2 else outer
        pts.append((c[0] + math.cos(a) * rr, c[1] + math.sin(a) * rr))
    tips = [poly([pts[(i + 9) % 10], c, pts[(i + 1) % 10], pts[i]]) for i in range(0, 10, 2)]
    return lambda x, y: min(t(x, y) for t in tips) - rnd


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def grown(sd, w):
    return lambda x, y: sd(x, y) - w


def moved(sd, dx, dy):
    return lambda x, y: sd(x - dx, y - dy)


# ---- colours ----

def hexc(rgb, a=1.0):
    return ((rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0, a)


def vgrad(y0, bottom, y1, top):
    """A vertical gradient from bottom (at y0) to top (at y1), clamped."""
    def col(x, y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(b + (u - b) * t for b, u in zip(bottom, top))
    return col


INK = hexc(0x5a2e12)  # warm dark outline
SHADOW = (0.25, 0.12, 0.05)


# ---- the canvas ----

class Painter:
    """One icon's float canvas, y up, straight alpha."""

    def __init__(self):
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(N * N)]

    def fill(self, sd, col):
        solid = None if callable(col) else col
        reach = BLOCK * 0.5 * math.sqrt(2) + 1
        for by in range(0, N, BLOCK):
            for bx in range(0, N, BLOCK):
                if sd(bx + BLOCK * 0.5, by + BLOCK * 0.5) > reach:
                    continue  # the shape cannot touch this block
                for y in range(by, by + BLOCK):
                    py = y + 0.5
                    for x in range(bx, bx + BLOCK):
                        px = x + 0.5
                        cov = min(max(0.5 - sd(px, py), 0.0), 1.0)
                        if cov <= 0:
                            continue
                        c = solid or col(px, py)
                        self.over(self.px[y * N + x], c, c[3] * cov)

    def outlined(self, sd, fill, line, w):
        """The shape grown by w in a dark colour, then the shape itself: the chunky outlined look."""
        self.fill(grown(sd, w), line)
        self.fill(sd, fill)

    def shadow(self, sd, alpha=0.35, dy=-4, grow=3):
        """A flat drop shadow under the whole icon."""
        self.fill(grown(moved(sd, 0, dy), grow), SHADOW + (alpha,))

    @staticmethod
    def over(dst, c, sa):
        a = sa + dst[3] * (1 - sa)
        if a <= 0:
            return
        keep = dst[3] * (1 - sa)
        for k in range(3):
            dst[k] = (c[k] * sa + dst[k] * keep) / a
        dst[3] = a


# ---- the icons ----

def paint_star(g):
    c = (64, 62)
    s = star(c, 54, 24, 6)
    g.shadow(s)
    g.outlined(s, vgrad(10, hexc(0xffa81c), 110, hexc(0xffe45c)), hexc(0xc45f00), 5)
    g.fill(star((c[0] - 2, c[1] + 4), 28, 12, 3), hexc(0xfff3a8, 0.55))


def paint_coin(g):
    disc = circle((64, 64), 54)
    g.shadow(disc)
    g.outlined(disc, vgrad(10, hexc(0xe07b00), 118, hexc(0xffb52e)), hexc(0xa34a00), 4)
    g.fill(circle((64, 66), 42), vgrad(20, hexc(0xffc21a), 110, hexc(0xffe870)))
    # Embossed ring and the coin's mark: a tall rounded bar.
    ring = circle((64, 66), 34)
    g.fill(lambda x, y: abs(ring(x, y)) - 2.5, hexc(0xf29e0c))
    g.fill(box((66, 64), (8, 20), 7), hexc(0xe8890a))
    g.fill(box((64, 66), (8, 20), 7), hexc(0xfff0a0))
    # Shine.
    g.fill(segment((34, 72), (50, 92), 5), hexc(0xffffff, 0.8))
    g.fill(circle((56, 98), 3.5), hexc(0xffffff, 0.8))


def paint_lock(g):
    ring = circle((64, 74), 26)
    legs = union(box((38, 66), (8, 10)), box((90, 66), (8, 10)))
    shackle = lambda x, y: min(max(abs(ring(x, y)) - 8, 74 - y), legs(x, y))
    body = box((64, 42), (44, 34), 12)
    g.shadow(union(shackle, body))
    g.outlined(shackle, vgrad(60, hexc(0x8a96a8), 110, hexc(0xdfe6f0)), hexc(0x3b4250), 4)
    g.outlined(body, vgrad(8, hexc(0xf08c00), 76, hexc(0xffc93c)), hexc(0x8f4a00), 4)
    g.fill(segment((34, 66), (94, 66), 3), hexc(0xffe38a, 0.7))
    g.fill(union(circle((64, 48), 9), poly([(58, 24), (70, 24), (67, 46), (61, 46)], 1)), hexc(0x5a2e12))


def paint_video(g):
    both = union(box((54, 64), (44, 34), 14), poly([(92, 64), (120, 40), (120, 88)], 4))
    g.shadow(both)
    g.outlined(both, vgrad(30, hexc(0xe8334f), 98, hexc(0xff6b81)), hexc(0x7a1024), 4)
    g.fill(poly([(42, 44), (74, 64), (42, 84)], 4), hexc(0xffffff))
    g.fill(segment((22, 88), (40, 88), 3), hexc(0xffffff, 0.45))


def paint_gift(g):
    body = box((64, 40), (42, 32), 8)
    lid = box((64, 78), (50, 12), 6)
    loops = union(ellipse((46, 100), (18, 12)), ellipse((82, 100), (18, 12)))
    g.shadow(union(body, lid, loops))
    g.outlined(loops, hexc(0xffd23f), INK, 4)
    g.fill(union(ellipse((46, 100), (7, 4)), ellipse((82, 100), (7, 4))), hexc(0xc98a00))
    g.outlined(body, vgrad(8, hexc(0xd9283f), 72, hexc(0xff5468)), INK, 4)
    g.outlined(lid, hexc(0xff6b7d), INK, 4)
    g.fill(union(box((64, 40), (10, 32)), box((64, 78), (10, 12))), hexc(0xffd23f))
    g.outlined(circle((64, 94), 9), hexc(0xffe066), INK, 3)
    g.fill(segment((24, 84), (40, 84), 2.5), hexc(0xffffff, 0.6))


def paint_pig(g):
    # The ear tips stay well inside the square: cut off at its edge they drew a faint line.
    ears = union(poly([(14, 80), (34, 110), (50, 96)], 5), poly([(78, 96), (94, 110), (114, 80)], 5))
    head = ellipse((64, 60), (52, 48))
    line = hexc(0xa33a5e)
    g.shadow(union(ears, head))
    g.outlined(ears, hexc(0xff8fb0), line, 4)
    g.fill(union(poly([(26, 88), (34, 101), (42, 96)], 2), poly([(86, 96), (94, 101), (102, 88)], 2)),
           hexc(0xff6f98))
    g.outlined(head, vgrad(12, hexc(0xff9dbb), 108, hexc(0xffc6d6)), line, 4)
    # Cheeks, snout with nostrils, eyes with a glint.
    g.fill(union(ellipse((28, 46), (10, 7)), ellipse((100, 46), (10, 7))), hexc(0xff6f98, 0.45))
    g.outlined(ellipse((64, 42), (24, 17)), hexc(0xff7fa3), line, 3)
    g.fill(union(ellipse((55, 42), (4.5, 7)), ellipse((73, 42), (4.5, 7))), hexc(0x8a2347))
    g.fill(union(circle((42, 72), 7.5), circle((86, 72), 7.5)), hexc(0x2b1420))
    g.fill(union(circle((44.5, 75), 2.6), circle((88.5, 75), 2.6)), hexc(0xffffff))


def paint_farmer(g):
    face = ellipse((64, 50), (40, 40))
    brim = ellipse((64, 80), (60, 13))
    crown = box((64, 98), (30, 20), 12)
    skin = vgrad(10, hexc(0xf5b27a), 90, hexc(0xffd6ad))
    straw = vgrad(80, hexc(0xe0a93a), 118, hexc(0xffd466))
    g.shadow(union(face, brim, crown))
    g.outlined(face, skin, INK, 4)
    # Ears, nose, eyes, big moustache.
    g.outlined(union(circle((24, 52), 8), circle((104, 52), 8)), hexc(0xf5b27a), INK, 3)
    g.fill(face, skin)
    g.fill(union(circle((50, 58), 5.5), circle((78, 58), 5.5)), hexc(0x2b1a10))
    g.fill(union(circle((51.5, 60), 1.8), circle((79.5, 60), 1.8)), hexc(0xffffff))
    g.fill(union(ellipse((30, 40), (7, 5)), ellipse((98, 40), (7, 5))), hexc(0xff7a7a, 0.4))
    g.outlined(union(ellipse((52, 34), (15, 8)), ellipse((76, 34), (15, 8))), hexc(0x8a4b1f), INK, 2)
    g.outlined(circle((64, 44), 8), hexc(0xf08a5d), INK, 2)
    # Straw hat with a red band.
    g.outlined(crown, straw, INK, 4)
    g.outlined(brim, vgrad(68, hexc(0xe0a93a), 92, hexc(0xffdb70)), INK, 4)
    g.fill(crown, straw)
    g.fill(lambda x, y: max(crown(x, y), abs(y - 87) - 5), hexc(0xe8433a))


def paint_check(g):
    sd = union(segment((22, 66), (50, 36), 13), segment((50, 36), (106, 96), 13))
    g.shadow(sd)
    g.outlined(sd, vgrad(20, hexc(0x1fb85a), 110, hexc(0x6ef08f)), hexc(0x0d5c2a), 5)


def paint_retry(g):
    """A round arrow turning clockwise: play the level again."""
    cx, cy, r = 64, 60, 34
    ring = circle((cx, cy), r)

    def gap(x, y):  # the wedge between 22 and 78 degrees, left open
        px, py = x - cx, y - cy
        a0, a1 = math.radians(22), math.radians(78)
        return max(-(math.cos(a0) * py - math.sin(a0) * px), math.cos(a1) * py - math.sin(a1) * px)
    band = lambda x, y: max(abs(ring(x, y)) - 9, -gap(x, y))
    t = math.radians(80)
    hx, hy = cx + r * math.cos(t), cy + r * math.sin(t)
    fx, fy = math.sin(t), -math.cos(t)  # clockwise along the ring
    nx, ny = math.cos(t), math.sin(t)
    head = poly([(hx + fx * 26, hy + fy * 26), (hx - fx * 2 + nx * 21, hy - fy * 2 + ny * 21),
                 (hx - fx * 2 - nx * 21, hy - fy * 2 - ny * 21)], 3)
    both = union(band, head)
    g.shadow(both)
    g.outlined(both, vgrad(20, hexc(0xe6e9f2), 108, hexc(0xffffff)), INK, 4)


def wave_arc(c, r, w, k=1.1):
    """A ring of radius r and half-width w, kept to a wedge opening to the right (|dy| < k dx)."""
    ring = circle(c, r)
    norm = math.sqrt(1 + k * k)
    return lambda x, y: max(abs(ring(x, y)) - w, (abs(y - c[1]) - k * (x - c[0])) / norm)


def speaker():
    return union(box((24, 64), (12, 15), 3), poly([(36, 79), (68, 106), (68, 22), (36, 49)], 3))


def paint_sound_on(g):
    waves = union(wave_arc((62, 64), 26, 5.5), wave_arc((62, 64), 46, 5.5))
    g.shadow(union(speaker(), waves))
    g.outlined(waves, hexc(0xffffff), INK, 4)
    g.outlined(speaker(), vgrad(20, hexc(0xe6e9f2), 108, hexc(0xffffff)), INK, 4)


def paint_sound_off(g):
    cross = union(segment((80, 44), (116, 84), 7), segment((80, 84), (116, 44), 7))
    g.shadow(union(speaker(), cross))
    g.outlined(speaker(), vgrad(20, hexc(0xe6e9f2), 108, hexc(0xffffff)), INK, 4)
    g.outlined(cross, vgrad(40, hexc(0xd9283f), 90, hexc(0xff5468)), hexc(0x7a1024), 4)


def paint_splat(g):
    """The mud brush's stamp (only its alpha counts): a blot with a few flung drops."""
    blot = union(circle((64, 64), 34), ellipse((50, 76), (26, 20)), ellipse((80, 52), (24, 18)),
                 ellipse((70, 82), (18, 14)))
    drops = union(circle((22, 40), 8), circle((108, 84), 7), circle((30, 100), 5), circle((100, 28), 6),
                  circle((60, 16), 5), circle((112, 56), 4))
    g.fill(union(blot, drops), (1.0, 1.0, 1.0, 1.0))


def paint_drool(g):
    """A glossy drop of drool, hung under the leader's snout in the chickens level."""
    drop = union(circle((64, 44), 30), poly([(64, 120), (40, 56), (88, 56)], 6))
    g.outlined(drop, vgrad(14, hexc(0x8fd3ff), 110, hexc(0xe6f6ff)), hexc(0x3b8ed1), 5)
    g.fill(ellipse((52, 52), (7, 12)), hexc(0xffffff, 0.9))
    g.fill(circle((56, 74), 4), hexc(0xffffff, 0.8))


def paint_barn(g):
    walls = box((64, 38), (42, 30), 4)
    roof = poly([(14, 66), (30, 98), (64, 116), (98, 98), (114, 66)], 4)
    g.shadow(union(walls, roof))
    g.outlined(roof, vgrad(66, hexc(0x9c2a1c), 116, hexc(0xd9483a)), INK, 4)
    g.outlined(walls, vgrad(8, hexc(0xc8321f), 68, hexc(0xf05a42)), INK, 4)
    door = box((64, 26), (18, 18), 2)
    g.outlined(door, hexc(0x8a1f14), hexc(0xfff3dc), 4)
    g.fill(union(segment((48, 10), (80, 42), 3), segment((48, 42), (80, 10), 3)), hexc(0xfff3dc))
    g.outlined(circle((64, 86), 9), hexc(0xfff3dc), INK, 3)


def paint_house(g):
    walls = box((64, 38), (38, 30), 4)
    roof = poly([(12, 66), (64, 114), (116, 66)], 5)
    g.shadow(union(walls, roof))
    g.outlined(walls, vgrad(8, hexc(0xf2dcb0), 68, hexc(0xfff4d8)), INK, 4)
    g.outlined(roof, vgrad(66, hexc(0x2f7fd0), 114, hexc(0x5fb0ff)), INK, 4)
    g.outlined(box((48, 24), (10, 16), 2), hexc(0x8a5a2e), INK, 3)
    g.outlined(box((82, 40), (12, 11), 2), hexc(0x9fe0ff), INK, 3)
    g.fill(segment((24, 74), (52, 100), 3), hexc(0xffffff, 0.5))


ICONS = [("star", paint_star), ("coin", paint_coin), ("lock", paint_lock), ("video", paint_video),
         ("gift", paint_gift), ("pig", paint_pig), ("farmer", paint_farmer), ("check", paint_check),
         ("sound_on", paint_sound_on), ("sound_off", paint_sound_off),
         ("splat", paint_splat), ("drool", paint_drool), ("barn", paint_barn), ("house", paint_house),
         ("retry", paint_retry)]


# ---- PNG ----

def png_bytes(g):
    """RGBA, 8 bits a channel; PNG rows run top to bottom, the canvas's bottom to top."""
    raw = bytearray()
    for y in range(N - 1, -1, -1):
        raw.append(0)  # no filter
        for x in range(N):
            p = g.px[y * N + x]
            a = int(min(max(p[3], 0.0), 1.0) * 255 + 0.5)
            if a == 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(int(min(max(v, 0.0), 1.0) * 255 + 0.5) for v in p[:3]) + bytes([a])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, paint in ICONS:
        g = Painter()
        paint(g)
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png_bytes(g))
    print(f"make_sprites: wrote {len(ICONS)} icons to assets/sprites/")


if __name__ == "__main__":
    main()
