#!/usr/bin/env python3
"""Writes the pigs' room: its shell and its ten items under assets/templates/room/, and the
items' clips under assets/clips/room/.

Every part is a MeshRenderer on the bought items' material (materials/room_item.json) in its
own colour; the room keeps the colours when it swaps the ghost material back. An item's root
carries a clip player whose clip plays once when the item is bought; parts that move all the
time (bubbles, a glow, a flag) carry looping clip players of their own. The lamp's first
child (its glow) and the first child of the pig house's first child (the flag on its roof)
stay off until the item is bought.

    python3 tools/make_room_models.py

Conventions: y up, +z forward, pivots at floor level, sizes in metres. The room spans x and z
from -5 to 5; its walls are 4.2 high.
"""
import math
import os
import json_style  # noqa: E402

A = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MATERIAL = "materials/room_item.json"
WALL_MATERIAL = "materials/room_wall.json"  # a warm glow of its own: walls away from the light stay bright
HALF, WALL_H, WALL_T = 5.0, 4.2, 0.2


def r(v):
    return [round(float(x), 4) for x in v]


def node(name, children=(), pos=None, rot=None, scale=None, comps=(), active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        n["position"] = r(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        n["rotation"] = r(rot)
    if scale is not None:
        n["scale"] = r(scale) if isinstance(scale, (list, tuple)) else round(scale, 4)
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def mesh(kind, color, shadows=True, **shape):
    m = {"type": "MeshRenderer", "mesh": kind}
    for key in ("size", "radius", "height", "tube", "segments"):
        if key in shape:
            v = shape[key]
            m[key] = r(v) if isinstance(v, (list, tuple)) else round(v, 4)
    m["material"] = MATERIAL
    m["color"] = color
    if not shadows:
        m["castShadows"] = False
    return m


def part(name, kind, color, pos=(0, 0, 0), rot=None, scale=None, children=(), shadows=True, comps=(), **shape):
    return node(name, children, pos, rot, scale, [mesh(kind, color, shadows, **shape)] + list(comps))


def box(name, color, pos, size, rot=None, **kw):
    return part(name, "box", color, pos, rot, size=size, **kw)


def player(clip_path, play_on_enable):
    return {"type": "ClipPlayer", "clip": clip_path, "playOnEnable": play_on_enable}


def write(rel, tree):
    json_style.dump(os.path.join(A, rel), tree)
    return rel


# ---------------------------------------------------------------- clips

def clip(name, length, curves, loop=False):
    d = {"type": "AnimationClip", "length": length}
    if loop:
        d["loop"] = True
    d["curves"] = curves
    return write(f"clips/room/{name}.json", d)


def curve(prop, keys, path="", interp="smooth"):
    c = {"property": prop, "interpolation": interp, "relative": True, "keys": keys}
    if path:
        c = {"path": path, **c}
    return c


def S(x, y=None, z=None):
    return [x, x if y is None else y, x if z is None else z]


# Bought: the item grows in with a springy overshoot.
POP = clip("item_pop", 0.7, [curve("scale", [[0, S(0.2)], [0.3, S(1.12)], [0.45, S(0.94)], [0.58, S(1.03)], [0.7, S(1)]])])
# Bought: soft things (bed, rug) squash down and puff back up.
PLOP = clip("item_plop", 0.8, [curve("scale", [[0, S(0.2, 2.2, 0.2)], [0.3, S(1.15, 0.75, 1.15)], [0.5, S(0.95, 1.1, 0.95)],
                                                [0.65, S(1.02, 0.97, 1.02)], [0.8, S(1)]])])
# Bought: the ball drops in and bounces twice.
DROP = clip("item_drop", 0.9, [curve("position", [[0, [0, 2.5, 0]], [0.3, [0, 0, 0]], [0.5, [0, 0.6, 0]], [0.68, [0, 0, 0]],
                                                  [0.8, [0, 0.15, 0]], [0.9, [0, 0, 0]]]),
                               curve("scale", [[0, S(1)], [0.3, S(1.2, 0.75, 1.2)], [0.4, S(1)], [0.68, S(1.1, 0.9, 1.1)],
                                               [0.8, S(1)]])])
BUBBLE = clip("mud_bubbles", 2.4, [
    curve("scale", [[0, S(0.01)], [0.6, S(1)], [1.1, S(1.25)], [1.2, S(0.01)], [2.4, S(0.01)]], "Bubble A"),
    curve("scale", [[0, S(0.01)], [1.2, S(0.01)], [1.8, S(1)], [2.3, S(1.2)], [2.4, S(0.01)]], "Bubble B"),
], loop=True)
GLOW = clip("lamp_glow", 2.0, [curve("scale", [[0, S(1)], [1.0, S(1.08, 1, 1.08)], [2.0, S(1)]], "Pool"),
                               curve("scale", [[0, S(1)], [1.0, S(1.15)], [2.0, S(1)]], "Bulb")], loop=True)
ROLL = clip("ball_roll", 3.0, [curve("rotation", [[0, [0, 0, 0]], [1.5, [0, 0, -25]], [3.0, [0, 0, 0]]]),
                               curve("position", [[0, [0, 0, 0]], [1.5, [0.12, 0, 0]], [3.0, [0, 0, 0]]])], loop=True)
SWAY = clip("plant_sway", 3.2, [curve("rotation", [[0, [0, 0, 0]], [0.8, [4, 0, 3]], [1.6, [0, 0, 0]], [2.4, [-3, 0, -4]],
                                                   [3.2, [0, 0, 0]]])], loop=True)
MUSIC = clip("radio_music", 1.6, [
    curve("scale", [[0, S(1)], [0.2, S(1.06, 0.94, 1.06)], [0.4, S(1)], [0.6, S(1.06, 0.94, 1.06)], [0.8, S(1)],
                    [1.0, S(1.06, 0.94, 1.06)], [1.2, S(1)], [1.4, S(1.06, 0.94, 1.06)], [1.6, S(1)]], "Body"),
    curve("position", [[0, [0, 0, 0]], [1.6, [0.1, 0.7, 0]]], "Note A", "linear"),
    curve("scale", [[0, S(0.01)], [0.3, S(1)], [1.2, S(1)], [1.6, S(0.01)]], "Note A"),
    curve("position", [[0, [0, 0.35, 0]], [0.8, [-0.05, 0.7, 0]], [0.8001, [0, 0, 0]], [1.6, [-0.05, 0.35, 0]]], "Note B",
          "linear"),
    curve("scale", [[0, S(1)], [0.75, S(0.01)], [0.85, S(0.01)], [1.2, S(1)], [1.6, S(1)]], "Note B"),
], loop=True)
FLAG = clip("flag_wave", 1.4, [curve("rotation", [[0, [0, 0, 0]], [0.35, [0, 18, 0]], [0.7, [0, 0, 0]], [1.05, [0, -14, 0]],
                                                  [1.4, [0, 0, 0]]], "Cloth")], loop=True)


# ---------------------------------------------------------------- the shell

WALL = "#f9dcc4"
WAINSCOT = "#f2b9a7"
RAIL = "#d98f7a"
PLANK_A, PLANK_B = "#dca56b", "#cf955c"
WHITE = "#fffaf2"
SKY = "#bfe7ff"
CURTAIN = "#ff9fb6"
WOOD = "#b9804f"
WOOD_DARK = "#8f5a35"
STRAW = "#efc254"
STRAW_DARK = "#d9a63c"


def floor():
    planks = []
    n, w = 12, 2 * HALF / 12
    for i in range(n):
        x = -HALF + w * (i + 0.5)
        planks.append(box(f"Plank {i}", PLANK_A if i % 2 == 0 else PLANK_B, (x, -0.05, 0), (w - 0.03, 0.1, 2 * HALF)))
    return node("Floor", [box("Under", WOOD_DARK, (0, -0.12, 0), (2 * HALF, 0.1, 2 * HALF))] + planks)


def wall(name, pos, yaw, length, openings=()):
    """A wall whose inner face looks along its local +z. openings are holes (x0, x1, y0, y1) in the
    wall's local x (along the wall) and height; a hole from the floor up is a door."""
    parts, x = [], -length / 2
    for (x0, x1, y0, y1) in sorted(openings):
        parts.append(box("Plaster", WALL, ((x + x0) / 2, WALL_H / 2, 0), (x0 - x, WALL_H, WALL_T)))
        if y0 > 0:
            parts.append(box("Below", WALL, ((x0 + x1) / 2, y0 / 2, 0), (x1 - x0, y0, WALL_T)))
        parts.append(box("Above", WALL, ((x0 + x1) / 2, (y1 + WALL_H) / 2, 0), (x1 - x0, WALL_H - y1, WALL_T)))
        x = x1
    parts.append(box("Plaster", WALL, ((x + length / 2) / 2, WALL_H / 2, 0), (length / 2 - x, WALL_H, WALL_T)))
    # The lower panel, its rail and the skirting run along the inner face; doors break them.
    spans, x = [], -length / 2
    for (x0, x1, y0, y1) in sorted(openings):
        if y0 == 0:
            spans.append((x, x0))
            x = x1
    spans.append((x, length / 2))
    for a, b in spans:
        mid, span = (a + b) / 2, b - a
        parts.append(box("Panel", WAINSCOT, (mid, 0.6, 0.12), (span, 1.2, 0.04)))
        parts.append(box("Rail", RAIL, (mid, 1.22, 0.15), (span, 0.08, 0.08)))
        parts.append(box("Skirting", RAIL, (mid, 0.07, 0.15), (span, 0.14, 0.06)))
    parts.append(box("Cornice", WHITE, (0, WALL_H - 0.08, 0.14), (length, 0.16, 0.1)))
    return node(name, parts, pos, (0, yaw, 0))


def window(name, pos, yaw, w=1.8, h=1.4):
    t = 0.09
    kids = [
        box("Sky", SKY, (0, 0, 0.0), (w, h, 0.04), shadows=False),
        box("Hill", "#9bd46a", (0.2, -h / 2 + 0.18, 0.03), (w, 0.36, 0.02), shadows=False),
        box("Frame Top", WHITE, (0, h / 2, 0.1), (w + 2 * t, t, 0.14)),
        box("Frame Bottom", WHITE, (0, -h / 2, 0.12), (w + 2 * t + 0.1, t, 0.22)),
        box("Frame Left", WHITE, (-w / 2, 0, 0.1), (t, h, 0.14)),
        box("Frame Right", WHITE, (w / 2, 0, 0.1), (t, h, 0.14)),
        box("Bar V", WHITE, (0, 0, 0.08), (0.05, h, 0.06)),
        box("Bar H", WHITE, (0, 0.05, 0.08), (w, 0.05, 0.06)),
        box("Rod", WOOD, (0, h / 2 + 0.22, 0.22), (w + 1.0, 0.05, 0.05)),
        part("Curtain L", "box", CURTAIN, (-w / 2 - 0.22, 0.02, 0.24), size=(0.5, h + 0.45, 0.06)),
        part("Curtain R", "box", CURTAIN, (w / 2 + 0.22, 0.02, 0.24), size=(0.5, h + 0.45, 0.06)),
        part("Tie L", "box", WHITE, (-w / 2 - 0.22, -0.15, 0.28), size=(0.52, 0.07, 0.04)),
        part("Tie R", "box", WHITE, (w / 2 + 0.22, -0.15, 0.28), size=(0.52, 0.07, 0.04)),
    ]
    return node(name, kids, pos, (0, yaw, 0))


def door(name, pos, yaw):
    w, h = 1.3, 2.4
    kids = [
        box("Leaf", "#c98b5a", (0, h / 2, 0.02), (w, h, 0.08)),
        box("Panel Top", "#b87a4b", (0, h * 0.72, 0.07), (w * 0.7, h * 0.3, 0.03)),
        box("Panel Bottom", "#b87a4b", (0, h * 0.28, 0.07), (w * 0.7, h * 0.3, 0.03)),
        part("Knob", "sphere", "#ffd54a", (w * 0.36, h * 0.47, 0.12), radius=0.06, segments=8),
        box("Frame Top", WHITE, (0, h + 0.05, 0.08), (w + 0.24, 0.1, 0.14)),
        box("Frame Left", WHITE, (-w / 2 - 0.06, h / 2, 0.08), (0.12, h, 0.14)),
        box("Frame Right", WHITE, (w / 2 + 0.06, h / 2, 0.08), (0.12, h, 0.14)),
    ]
    return node(name, kids, pos, (0, yaw, 0))


def straw_patch(name, pos, yaw, n=7):
    kids = []
    for i in range(n):
        a = i * 2.39996
        d = 0.12 + 0.09 * i
        kids.append(box(f"Straw {i}", STRAW if i % 2 else STRAW_DARK, (math.cos(a) * d, 0.012, math.sin(a) * d),
                        (0.34, 0.02, 0.035), rot=(0, math.degrees(a) * 1.7, 0), shadows=False))
    return node(name, kids, pos, (0, yaw, 0))


def shell():
    d = HALF + WALL_T / 2
    walls = [
        # The inner face of each wall looks into the room.
        # Local x runs along world -x (north), +z (east) and -z (west).
        wall("Wall North", (0, 0, d), 180, 2 * HALF + 2 * WALL_T, [(-0.1, 1.7, 1.7, 3.1)]),
        wall("Wall South", (0, 0, -d), 0, 2 * HALF + 2 * WALL_T),
        wall("Wall East", (d, 0, 0), -90, 2 * HALF, [(0.8, 2.6, 1.7, 3.1)]),
        wall("Wall West", (-d, 0, 0), 90, 2 * HALF, [(1.5, 3.1, 0, 2.5)]),
    ]
    return node("Room", [
        floor(),
        node("Walls", walls),
        window("Window North", (-0.8, 2.4, HALF + 0.02), 180),
        window("Window East", (HALF + 0.02, 2.4, 1.7), -90),
        door("Door", (-HALF - 0.02, 0, -2.3), 90),
        straw_patch("Straw Near Door", (-3.6, 0, -1.6), 20),
        straw_patch("Straw By The Window", (1.0, 0, 2.6), -35, 6),
        straw_patch("Straw In The Middle", (1.6, 0, -1.0), 70, 5),
    ])


# ---------------------------------------------------------------- items
# Each item's root sits on the floor where it stands in the room, so the scene places it by
# naming its template alone.

def item(name, clip_path, children, pos, yaw=0):
    return node(name, children, pos, (0, yaw, 0), comps=[player(clip_path, False)])


def straw_bed():
    tufts = []
    for i in range(9):
        a = i * 2.39996
        tufts.append(box(f"Tuft {i}", "#c98f2e" if i % 2 == 0 else "#f7d774",
                         (math.cos(a) * 0.75, 0.57, math.sin(a) * 0.5), (0.42, 0.06, 0.07), rot=(0, i * 47, 8)))
    return item("Straw Bed", PLOP, [
        box("Frame", WOOD, (0, 0.17, 0), (2.3, 0.34, 1.7)),
        box("Headboard", WOOD_DARK, (0, 0.6, 0.8), (2.3, 1.2, 0.12)),
        part("Knob L", "sphere", WOOD, (-1.12, 1.24, 0.8), radius=0.1, segments=8),
        part("Knob R", "sphere", WOOD, (1.12, 1.24, 0.8), radius=0.1, segments=8),
        box("Straw", STRAW, (0, 0.44, 0), (2.1, 0.22, 1.52)),
        part("Pillow", "capsule", "#fff6e8", (0.35, 0.6, 0.5), rot=(0, 0, 90), radius=0.17, height=0.9, segments=10),
        box("Blanket", "#ff8fab", (-0.4, 0.57, -0.2), (1.2, 0.07, 1.1)),
        box("Blanket Stripe", "#ffffff", (-0.4, 0.61, -0.2), (0.2, 0.02, 1.12)),
    ] + tufts, (-3.35, 0, 3.55))


def trough():
    apples = []
    for i, (x, z) in enumerate([(-0.55, 0.05), (-0.2, -0.08), (0.2, 0.08), (0.5, -0.05)]):
        apples.append(part(f"Apple {i}", "sphere", "#ff5a4f" if i % 2 == 0 else "#9be15d", (x, 0.62, z), radius=0.12,
                           segments=8))
    return item("Trough", POP, [
        box("Leg L", WOOD_DARK, (-0.75, 0.12, 0), (0.14, 0.24, 0.7)),
        box("Leg R", WOOD_DARK, (0.75, 0.12, 0), (0.14, 0.24, 0.7)),
        box("Bottom", WOOD, (0, 0.28, 0), (1.8, 0.1, 0.55)),
        box("Side Front", WOOD, (0, 0.44, -0.3), (1.8, 0.34, 0.08), rot=(-12, 0, 0)),
        box("Side Back", WOOD, (0, 0.44, 0.3), (1.8, 0.34, 0.08), rot=(12, 0, 0)),
        box("End L", WOOD_DARK, (-0.92, 0.44, 0), (0.08, 0.36, 0.72)),
        box("End R", WOOD_DARK, (0.92, 0.44, 0), (0.08, 0.36, 0.72)),
        box("Mash", "#e8c27a", (0, 0.5, 0), (1.7, 0.06, 0.5)),
        part("Carrot", "cone", "#ff9430", (0.0, 0.6, 0.02), rot=(0, 0, 90), radius=0.07, height=0.42, segments=8),
    ] + apples, (1.6, 0, 4.35))


def mud_bath():
    staves = []
    for i in range(16):
        a = 2 * math.pi * i / 16
        staves.append(box(f"Stave {i}", WOOD if i % 2 == 0 else "#c48d5c",
                          (math.sin(a) * 0.95, 0.36, math.cos(a) * 0.95), (0.38, 0.72, 0.1), rot=(0, math.degrees(a), 0)))
    return item("Mud Bath", POP, [
        part("Base", "cylinder", WOOD_DARK, (0, 0.05, 0), radius=0.98, height=0.1, segments=16),
        part("Mud", "cylinder", "#6b4226", (0, 0.55, 0), radius=0.92, height=0.06, segments=16),
        part("Hoop Low", "torus", "#9aa3ad", (0, 0.18, 0), radius=1.0, tube=0.04, segments=24),
        part("Hoop High", "torus", "#9aa3ad", (0, 0.6, 0), radius=1.0, tube=0.04, segments=24),
        node("Bubbles", [
            part("Bubble A", "sphere", "#8a5a3a", (0.3, 0.6, -0.2), radius=0.1, segments=8, shadows=False),
            part("Bubble B", "sphere", "#8a5a3a", (-0.35, 0.6, 0.25), radius=0.08, segments=8, shadows=False),
        ], comps=[player(BUBBLE, True)]),
        part("Duck Body", "sphere", "#ffd54a", (-0.2, 0.65, -0.35), scale=(1, 0.8, 1.3), radius=0.14, segments=8),
        part("Duck Head", "sphere", "#ffd54a", (-0.2, 0.82, -0.22), radius=0.09, segments=8),
        part("Duck Beak", "cone", "#ff9430", (-0.2, 0.8, -0.12), rot=(90, 0, 0), radius=0.04, height=0.08, segments=6),
    ] + staves, (3.45, 0, 3.2))


def rug():
    return item("Rug", PLOP, [
        part("Edge", "cylinder", "#ff8fab", (0, 0.012, 0), scale=(1, 1, 0.72), radius=1.75, height=0.024, segments=28),
        part("Ring", "cylinder", "#fff3dc", (0, 0.02, 0), scale=(1, 1, 0.72), radius=1.45, height=0.024, segments=28),
        part("Middle", "cylinder", "#ffb8c8", (0, 0.028, 0), scale=(1, 1, 0.72), radius=1.1, height=0.024, segments=28),
        part("Heart", "cylinder", "#ff6f91", (0, 0.036, 0), scale=(1, 1, 0.72), radius=0.45, height=0.024, segments=20),
    ], (0.2, 0, 0.4))


def lamp():
    # The glow is the first child: it lights up only once the lamp is bought.
    glow = node("Glow", [
        part("Pool", "cylinder", "#fff0b8", (0, 0.006, 0), radius=1.05, height=0.012, segments=24, shadows=False),
        part("Bulb", "sphere", "#fff6c4", (0, 1.72, 0), radius=0.15, segments=10, shadows=False),
    ], comps=[player(GLOW, True)], active=False)
    return item("Lamp", POP, [
        glow,
        part("Foot", "cylinder", "#6f8f9a", (0, 0.04, 0), radius=0.32, height=0.08, segments=14),
        part("Pole", "cylinder", "#8fa9b3", (0, 0.95, 0), radius=0.04, height=1.8, segments=8),
        part("Shade", "cone", "#7fd1b9", (0, 1.86, 0), radius=0.5, height=0.55, segments=14),
        part("Shade Rim", "torus", "#ffffff", (0, 1.6, 0), radius=0.46, tube=0.03, segments=20),
        part("Top", "sphere", "#ffffff", (0, 2.14, 0), radius=0.06, segments=8),
    ], (4.25, 0, -0.9))


def picture():
    # Flat on the west wall, looking into the room (+x after its turn).
    face = "#ffa3c0"
    return item("Picture", POP, [
        box("Frame", "#e2a74a", (0, 2.3, 0), (1.5, 1.2, 0.08)),
        box("Canvas", "#cfeeff", (0, 2.3, 0.045), (1.28, 0.98, 0.02), shadows=False),
        box("Meadow", "#9bd46a", (0, 2.0, 0.058), (1.28, 0.38, 0.02), shadows=False),
        part("Sun", "cylinder", "#ffd54a", (0.42, 2.6, 0.06), rot=(90, 0, 0), radius=0.12, height=0.02, segments=12,
             shadows=False),
        part("Head", "cylinder", face, (-0.15, 2.27, 0.07), rot=(90, 0, 0), radius=0.3, height=0.02, segments=16,
             shadows=False),
        part("Ear L", "cone", face, (-0.36, 2.55, 0.07), rot=(90, 0, 25), scale=(1, 1, 0.2), radius=0.1, height=0.18,
             segments=6, shadows=False),
        part("Ear R", "cone", face, (0.06, 2.55, 0.07), rot=(90, 0, -25), scale=(1, 1, 0.2), radius=0.1, height=0.18,
             segments=6, shadows=False),
        part("Snout", "cylinder", "#ff7fa2", (-0.15, 2.2, 0.085), rot=(90, 0, 0), scale=(1.3, 1, 1), radius=0.1,
             height=0.02, segments=12, shadows=False),
        part("Eye L", "cylinder", "#2a1a1e", (-0.26, 2.36, 0.085), rot=(90, 0, 0), radius=0.03, height=0.02, segments=8,
             shadows=False),
        part("Eye R", "cylinder", "#2a1a1e", (-0.04, 2.36, 0.085), rot=(90, 0, 0), radius=0.03, height=0.02, segments=8,
             shadows=False),
        box("Cord", "#8f5a35", (0, 3.02, 0.0), (0.6, 0.03, 0.02), shadows=False),
    ], (-HALF + 0.06, 0, 0.9), 90)


def toy_ball():
    stripes = [
        part("Stripe Red", "torus", "#ff5a4f", (0, 0, 0), rot=(90, 0, 0), radius=0.4, tube=0.05, segments=20),
        part("Stripe Blue", "torus", "#4fa3ff", (0, 0, 0), rot=(90, 60, 0), radius=0.4, tube=0.05, segments=20),
        part("Stripe Yellow", "torus", "#ffd54a", (0, 0, 0), rot=(90, 120, 0), radius=0.4, tube=0.05, segments=20),
    ]
    return item("Toy Ball", DROP, [
        node("Ball", [part("Core", "sphere", "#ffffff", radius=0.42, segments=14)] + stripes, pos=(0, 0.42, 0),
             comps=[player(ROLL, True)]),
    ], (-1.6, 0, -1.3))


def plant():
    leaves = []
    for i in range(7):
        a = 2 * math.pi * i / 7
        leaves.append(part(f"Leaf {i}", "sphere", "#5cbf60" if i % 2 else "#7fd36b",
                           (math.sin(a) * 0.28, 0.35 + 0.08 * (i % 3), math.cos(a) * 0.28),
                           rot=(math.cos(a) * 35, 0, -math.sin(a) * 35), scale=(0.55, 1.5, 0.3), radius=0.28, segments=8))
    leaves.append(part("Flower", "sphere", "#ff8fab", (0.05, 0.95, 0.05), radius=0.13, segments=8))
    leaves.append(part("Flower Heart", "sphere", "#ffd54a", (0.05, 1.0, 0.13), radius=0.05, segments=6))
    return item("Plant", POP, [
        part("Pot", "cylinder", "#e07a4f", (0, 0.33, 0), radius=0.4, height=0.66, segments=14),
        part("Pot Rim", "cylinder", "#c9653d", (0, 0.7, 0), radius=0.47, height=0.12, segments=14),
        part("Soil", "cylinder", "#6b4226", (0, 0.77, 0), radius=0.41, height=0.03, segments=14),
        node("Leaves", leaves, pos=(0, 0.72, 0), comps=[player(SWAY, True)]),
    ], (-4.05, 0, -4.05))


def radio():
    note = lambda name, x: node(name, [
        part("Head", "sphere", "#4a2f27", (0, 0, 0), scale=(1.2, 0.9, 0.6), radius=0.06, segments=8, shadows=False),
        part("Stem", "box", "#4a2f27", (0.06, 0.12, 0), size=(0.02, 0.24, 0.02), shadows=False),
    ], pos=(x, 1.35, 0))
    return item("Radio", POP, [
        box("Table Top", WOOD, (0, 0.76, 0), (1.3, 0.08, 0.8)),
        box("Table Leg FL", WOOD_DARK, (-0.55, 0.36, -0.3), (0.08, 0.72, 0.08)),
        box("Table Leg FR", WOOD_DARK, (0.55, 0.36, -0.3), (0.08, 0.72, 0.08)),
        box("Table Leg BL", WOOD_DARK, (-0.55, 0.36, 0.3), (0.08, 0.72, 0.08)),
        box("Table Leg BR", WOOD_DARK, (0.55, 0.36, 0.3), (0.08, 0.72, 0.08)),
        node("Music", [node("Body", [
            box("Case", "#ff7a6b", (0, 0.22, 0), (0.8, 0.44, 0.32)),
            part("Speaker", "cylinder", "#5a3a2e", (-0.16, 0.22, -0.165), rot=(90, 0, 0), radius=0.14, height=0.02,
                 segments=14),
            part("Speaker Cap", "cylinder", "#ffd9a8", (-0.16, 0.22, -0.176), rot=(90, 0, 0), radius=0.05,
                 height=0.02, segments=10),
            box("Dial", "#fff3dc", (0.2, 0.28, -0.165), (0.26, 0.12, 0.02)),
            part("Knob", "cylinder", "#ffd54a", (0.2, 0.12, -0.17), rot=(90, 0, 0), radius=0.05, height=0.04,
                 segments=10),
            box("Handle", "#5a3a2e", (0, 0.48, 0), (0.5, 0.05, 0.05)),
            part("Antenna", "cylinder", "#c0c8d0", (0.3, 0.68, 0.05), rot=(0, 0, -20), radius=0.012, height=0.6,
                 segments=6),
        ], pos=(0, 0.8, 0)),
            note("Note A", 0.2),
            note("Note B", -0.3),
        ], comps=[player(MUSIC, True)]),
    ], (3.65, 0, -3.9), 137)


def pig_house():
    # The roof is the first child and the flag on it the roof's first child: the flag flies
    # once the house is bought.
    flag = node("Flag", [
        part("Pole", "cylinder", "#ffffff", (0, 0.4, 0), radius=0.025, height=0.8, segments=6),
        node("Cloth", [box("Pennant", "#ff6f91", (0.22, 0, 0), (0.44, 0.26, 0.02))], pos=(0, 0.66, 0)),
    ], pos=(0, 0.64, 0), comps=[player(FLAG, True)], active=False)
    roof = node("Roof", [
        flag,
        box("Left", "#e8665c", (-0.62, 0.3, 0), (1.45, 0.1, 1.9), rot=(0, 0, 38)),
        box("Right", "#e8665c", (0.62, 0.3, 0), (1.45, 0.1, 1.9), rot=(0, 0, -38)),
        box("Ridge", "#c94f47", (0, 0.74, 0), (0.16, 0.12, 1.95)),
    ], pos=(0, 1.3, 0))
    return item("Pig House", POP, [
        roof,
        box("Walls", "#f3d19b", (0, 0.65, 0), (2.0, 1.3, 1.6)),
        box("Gable Front", "#f3d19b", (0, 1.5, 0.76), (1.2, 0.4, 0.08)),
        box("Gable Back", "#f3d19b", (0, 1.5, -0.76), (1.2, 0.4, 0.08)),
        box("Base", WOOD_DARK, (0, 0.06, 0), (2.2, 0.12, 1.8)),
        box("Door", "#7a4a2b", (0, 0.55, 0.81), (0.7, 0.9, 0.04)),
        part("Door Arch", "cylinder", "#7a4a2b", (0, 1.0, 0.81), rot=(90, 0, 0), radius=0.35, height=0.04, segments=14),
        box("Window", SKY, (0.68, 0.8, 0.81), (0.34, 0.34, 0.03)),
        box("Window Frame", "#ffffff", (0.68, 0.8, 0.8), (0.42, 0.42, 0.02)),
        box("Mat", "#9bd46a", (0, 0.01, 1.15), (0.9, 0.02, 0.5)),
        box("Sign", "#fff3dc", (-0.6, 0.95, 0.82), (0.46, 0.26, 0.03)),
        part("Sign Heart", "sphere", "#ff6f91", (-0.6, 0.95, 0.85), scale=(1, 1, 0.3), radius=0.07, segments=8),
    ], (0.0, 0, -3.75))


ITEMS = [straw_bed, trough, mud_bath, rug, lamp, picture, toy_ball, plant, radio, pig_house]
FILES = ["straw_bed", "trough", "mud_bath", "rug", "lamp", "picture", "toy_ball", "plant", "radio", "pig_house"]

def as_shell(tree, material=WALL_MATERIAL):
    """The shell lets the light in: its walls and fittings cast no shadows into the room and
    glow warmly; the floor keeps the items' material, so it shows their shadows."""
    if tree["name"] == "Floor":
        material = MATERIAL
    for c in tree.get("components", []):
        if c["type"] == "MeshRenderer":
            c["castShadows"] = False
            c["material"] = material
    for child in tree.get("children", []):
        as_shell(child, material)
    return tree


if __name__ == "__main__":
    write("templates/room/room.json", as_shell(shell()))
    for f, make in zip(FILES, ITEMS):
        write(f"templates/room/{f}.json", make())
    print("ok")
