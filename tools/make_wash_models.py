#!/usr/bin/env python3
"""Writes the visual models of the wash-the-pigs level under assets/templates/models/:
the pen (a fenced, muddy yard with a trough) and the puddle the hose's water leaves.

Pure meshes, like make_farm_models.py, whose helpers this uses; the level and the hose
template place them. Run it through make_assets.py.

Conventions: y up, +z forward (away from the camera), pivots at ground level.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_farm_models import node, part, write, WOOD, WOOD_DARK, MUD, MUD_SHINE  # noqa: E402

# The pen's inside, in the level's coordinates: the pigs wander here and the hose reaches
# all of it (the hose is held within x -4.4 .. 4.4).
PEN_X = 4.5
PEN_Z0, PEN_Z1 = -9.0, 2.0

YARD = "#c9a47a"       # trodden earth
YARD_WET = "#b08a62"
STRAW = "#f2d27a"
WATER = "#7fc8f0"
TROUGH_WATER = "#6cbde8"
METAL = "#9aa3ad"


def fence_side(name, length, center, yaw, gap=0.0):
    """Posts every ~1.6 units and two rails; its local +x runs along the side."""
    n = max(2, round(length / 1.6))
    kids = []
    for i in range(n + 1):
        x = -length / 2 + i * length / n
        kids.append(part(f"Post {i + 1}", "box", WOOD_DARK, (x, 0.42, 0), size=(0.18, 0.84, 0.18)))
        kids.append(part(f"Cap {i + 1}", "box", WOOD_DARK, (x, 0.87, 0), (0, 45, 0), size=(0.13, 0.06, 0.13)))
    if gap:
        half = (length - gap) / 2
        for side, cx in (("L", -length / 2 + half / 2), ("R", length / 2 - half / 2)):
            kids.append(part(f"Rail Top {side}", "box", WOOD, (cx, 0.66, 0.05), size=(half, 0.15, 0.07)))
            kids.append(part(f"Rail Low {side}", "box", WOOD, (cx, 0.3, 0.05), size=(half, 0.15, 0.07)))
    else:
        kids.append(part("Rail Top", "box", WOOD, (0, 0.66, 0.05), size=(length, 0.15, 0.07)))
        kids.append(part("Rail Low", "box", WOOD, (0, 0.3, 0.05), size=(length, 0.15, 0.07)))
    return node(name, kids, pos=center, rot=(0, yaw, 0))


def puddles():
    """Mud and water patches on the yard floor, flat, a little above it."""
    spots = [(-2.6, -6.8, 0.9, MUD), (2.9, -2.4, 1.1, MUD), (-1.2, -0.4, 0.7, MUD), (1.6, -7.6, 0.6, YARD_WET),
             (-3.3, -3.0, 0.8, YARD_WET), (0.4, -4.6, 1.3, YARD_WET), (3.4, 0.9, 0.5, WATER)]
    kids = []
    for i, (x, z, r, colour) in enumerate(spots):
        kids.append(part(f"Patch {i + 1}", "disc", colour, (x, 0.012 + 0.002 * i, z), (0, 25 * i, 0),
                         scale=(1, 1, 0.75), radius=r, segments=12, shadows=False))
        if colour == MUD:
            kids.append(part(f"Shine {i + 1}", "disc", MUD_SHINE, (x + r * 0.3, 0.03, z + r * 0.2), (0, 35, 0),
                             scale=(2.6, 1, 1), radius=r * 0.1, segments=8, shadows=False))
    return node("Puddles", kids)


def straw():
    bits = []
    for i in range(14):
        a = i * 2.39996
        r = 0.55 * math.sqrt(i + 0.5)
        x, z = -3.4 + math.cos(a) * r * 0.5, 1.2 + math.sin(a) * r * 0.3
        bits.append(part(f"Straw {i + 1}", "box", STRAW, (x, 0.02, z), (0, (i * 47) % 180, 0),
                         size=(0.45, 0.02, 0.06), shadows=False))
    return node("Straw", bits)


def trough():
    """A long wooden water trough along the back fence, outside the pigs' way."""
    return node("Trough", [
        part("Box", "box", WOOD_DARK, (0, 0.28, 0), size=(2.6, 0.5, 0.7)),
        part("Water", "box", TROUGH_WATER, (0, 0.5, 0), size=(2.4, 0.06, 0.5), shadows=False),
        part("Leg L", "box", WOOD_DARK, (-1.1, 0.05, 0), size=(0.2, 0.1, 0.8)),
        part("Leg R", "box", WOOD_DARK, (1.1, 0.05, 0), size=(0.2, 0.1, 0.8)),
    ], pos=(1.5, 0, PEN_Z1 + 0.9))


def bucket():
    return node("Bucket", [
        part("Pail", "cylinder", METAL, (0, 0.22, 0), radius=0.22, height=0.44, segments=10),
        part("Water", "disc", WATER, (0, 0.4, 0), radius=0.19, segments=10, shadows=False),
        part("Handle", "torus", "#6f777f", (0, 0.44, 0), (0, 0, 90), scale=(1, 1, 0.2), radius=0.2, tube=0.015,
             segments=10),
    ], pos=(PEN_X + 0.9, 0, PEN_Z0 + 1.2))


def wash_pen():
    w = 2 * PEN_X + 0.4
    depth = PEN_Z1 - PEN_Z0 + 0.4
    cz = (PEN_Z0 + PEN_Z1) / 2
    floor = part("Yard", "box", YARD, (0, -0.04, cz), size=(w + 0.4, 0.1, depth + 0.4))
    floor["components"][0]["castShadows"] = False
    sides = [
        fence_side("Fence Front", w, (0, 0, PEN_Z0 - 0.2), 0),
        fence_side("Fence Back", w, (0, 0, PEN_Z1 + 0.2), 180, gap=1.4),
        fence_side("Fence Left", depth, (-PEN_X - 0.2, 0, cz), 90),
        fence_side("Fence Right", depth, (PEN_X + 0.2, 0, cz), -90),
    ]
    return node("Wash Pen", [floor, puddles(), straw(), trough(), bucket()] + sides)


def water_puddle():
    """Where the hose's water lands: a wet spot with a pale rim; it moves with the hose."""
    return node("Water Puddle", [
        part("Wet", "disc", "#8a6a4c", (0, 0.035, 0), radius=1.0, segments=16, shadows=False),
        part("Rim", "torus", "#d8f1ff", (0, 0.045, 0), scale=(1, 0.15, 1), radius=0.95, tube=0.06, segments=20,
             shadows=False),
        part("Shine", "disc", "#bfe6ff", (0.25, 0.05, 0.2), (0, 30, 0), scale=(2.2, 1, 1), radius=0.12, segments=8,
             shadows=False),
    ])


def main():
    out = [
        write("wash_pen.json", wash_pen()),
        write("water_puddle.json", water_puddle()),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
