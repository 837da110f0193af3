#!/usr/bin/env python3
"""Writes the destroy-the-room level's furniture and the room around it.

    templates/models/room_shell.json   floor boards, rug, walls, window, pictures (pure meshes)
    templates/room/*.json              one piece of furniture each: its look, split into
                                       thrown parts (kinematic bodies with box colliders) and
                                       removed parts, its trigger and RoomObjects

A piece is described below as a list of parts; each part is a body that flies when the
leader runs into the piece, or a detail that vanishes. The generator keeps the references
(`forceOnEnter`, `destroyOnEnter`, `trigger`, `particleSystem`) in step with the parts, so
edit this file and run it again:

    python3 tools/make_room_furniture.py

Conventions: y up, +z forward (a piece faces +z, its back to the wall), pivots at floor
level, sizes in world units. A thrown part's pivot is its centre, so the throw (from the
leader to the part) lifts it off the floor.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import json_style  # noqa: E402

ASSETS = os.path.join(HERE, "..", "assets")
TWINKLE = "templates/fx/room_twinkle.json"
COLLIDER_SHRINK = 0.9  # colliders sit a little inside the look, so parts start apart


def r(v):
    return round(float(v), 4)


def r3(v):
    return [r(x) for x in v]


def mesh(kind, color, shadows=True, **shape):
    m = {"type": "MeshRenderer", "mesh": kind}
    for key in ("size", "radius", "height", "tube", "segments"):
        if key in shape:
            v = shape[key]
            m[key] = r3(v) if isinstance(v, (list, tuple)) else (v if isinstance(v, int) else r(v))
    m["color"] = color
    if not shadows:
        m["castShadows"] = False
    return m


def node(name, pos=(0, 0, 0), rot=(0, 0, 0), components=None, children=None, scale=None):
    n = {"name": name}
    if any(abs(x) > 1e-9 for x in pos):
        n["position"] = r3(pos)
    if any(abs(x) > 1e-9 for x in rot):
        n["rotation"] = r3(rot)
    if scale is not None:
        n["scale"] = r3(scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def shape(name, kind, color, pos=(0, 0, 0), rot=(0, 0, 0), shadows=True, scale=None, **dims):
    """One visible primitive."""
    return node(name, pos, rot, [mesh(kind, color, shadows, **dims)], scale=scale)


# ---------------------------------------------------------------- parts of a piece

class Part:
    """A part of a piece: `thrown` parts become bodies, the others vanish on the hit."""

    def __init__(self, name, pos, size, looks, thrown=True, rot=(0, 0, 0), mass=1.0):
        self.name, self.pos, self.size, self.looks = name, pos, size, looks
        self.thrown, self.rot, self.mass = thrown, rot, mass

    def tree(self):
        comps = None
        if self.thrown:
            comps = [
                {"type": "Rigidbody", "isKinematic": True, "mass": r(self.mass), "drag": 0.1, "angularDrag": 0.6},
                {"type": "BoxCollider", "size": r3([s * COLLIDER_SHRINK for s in self.size])},
            ]
        return node(self.name, self.pos, self.rot, comps, self.looks)


def block(name, pos, size, color, thrown=True, rot=(0, 0, 0), mass=1.0, extra=()):
    """A part that is one box (plus optional details riding on it)."""
    return Part(name, pos, size, [shape("Look", "box", color, size=size)] + list(extra), thrown, rot, mass)


def piece(file_name, title, parts, footprint, height, margin=0.35):
    """A piece of furniture: a trigger over its footprint, the twinkle, and its parts."""
    w, d = footprint
    root = {
        "name": title,
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "center": [0, r(height / 2), 0],
             "size": r3([w + 2 * margin, height, d + 2 * margin])},
            {"type": "RoomObjects",
             "destroyOnEnter": [{"ref": p.name} for p in parts if not p.thrown],
             "forceOnEnter": [{"ref": p.name} for p in parts if p.thrown],
             "trigger": {"ref": ""},
             "particleSystem": {"ref": "Twinkle"}},
        ],
        "children": [p.tree() for p in parts] + [
            {"template": TWINKLE, "name": "Twinkle", "position": [0, r(height + 0.25), 0]}],
    }
    json_style.write(os.path.join(ASSETS, "templates", "room", file_name), root)


# ---------------------------------------------------------------- the furniture

WOOD = "#c98f5a"
WOOD_DARK = "#9c6a3f"
WOOD_LIGHT = "#e3b683"
WHITE = "#fbf8f2"


def sofa():
    blue, light, leg = "#6fa3d9", "#9cc4ee", "#7a5234"
    w, d = 3.0, 1.0
    parts = [
        block("Base", (0, 0.3, 0), (w, 0.4, d), blue, mass=3),
        block("Back", (0, 0.75, -0.36), (w, 0.55, 0.28), blue, mass=2),
        block("Arm L", (-w / 2 + 0.14, 0.62, 0.04), (0.28, 0.34, d - 0.05), blue),
        block("Arm R", (w / 2 - 0.14, 0.62, 0.04), (0.28, 0.34, d - 0.05), blue),
        block("Cushion L", (-0.62, 0.58, 0.1), (1.18, 0.17, 0.72), light),
        block("Cushion R", (0.62, 0.58, 0.1), (1.18, 0.17, 0.72), light),
        block("Pillow Pink", (-0.95, 0.86, -0.12), (0.5, 0.42, 0.14), "#ff9fb5", rot=(-12, 10, 8), mass=0.3),
        block("Pillow Yellow", (0.95, 0.86, -0.12), (0.5, 0.42, 0.14), "#ffd66b", rot=(-12, -10, -8), mass=0.3),
        Part("Legs", (0, 0, 0), (w, 0.1, d), [
            shape(f"Leg {i + 1}", "cylinder", leg, (x, 0.05, z), radius=0.06, height=0.1, segments=8)
            for i, (x, z) in enumerate([(-1.35, -0.38), (1.35, -0.38), (-1.35, 0.38), (1.35, 0.38)])], thrown=False),
    ]
    piece("sofa.json", "Sofa", parts, (w, d), 1.1)


def armchair():
    green, light = "#7cc7a0", "#a8e0c0"
    w, d = 1.3, 1.05
    parts = [
        block("Base", (0, 0.28, 0), (w, 0.36, d), green, mass=2),
        block("Back", (0, 0.78, -0.38), (w, 0.66, 0.28), green, mass=1.5),
        block("Arm L", (-w / 2 + 0.13, 0.6, 0.05), (0.26, 0.3, d - 0.1), green),
        block("Arm R", (w / 2 - 0.13, 0.6, 0.05), (0.26, 0.3, d - 0.1), green),
        block("Cushion", (0, 0.54, 0.1), (0.76, 0.16, 0.7), light),
        Part("Legs", (0, 0, 0), (w, 0.1, d), [
            shape(f"Leg {i + 1}", "cylinder", WOOD_DARK, (x, 0.05, z), radius=0.055, height=0.1, segments=8)
            for i, (x, z) in enumerate([(-0.52, -0.42), (0.52, -0.42), (-0.52, 0.42), (0.52, 0.42)])], thrown=False),
    ]
    piece("armchair.json", "Armchair", parts, (w, d), 1.15)


def coffee_table():
    w, d, h = 1.6, 0.9, 0.5
    legs = [block(f"Leg {i + 1}", (x, (h - 0.06) / 2, z), (0.09, h - 0.06, 0.09), WOOD_DARK, mass=0.3)
            for i, (x, z) in enumerate([(-0.68, -0.34), (0.68, -0.34), (-0.68, 0.34), (0.68, 0.34)])]
    parts = [
        block("Top", (0, h - 0.03, 0), (w, 0.07, d), WOOD, mass=1.5),
    ] + legs + [
        Part("Mug", (0.4, h + 0.09, 0.1), (0.16, 0.18, 0.16), [
            shape("Cup", "cylinder", "#ff7f66", radius=0.08, height=0.18, segments=10),
            shape("Handle", "torus", "#ff7f66", (0.09, 0, 0), (90, 0, 0), radius=0.05, tube=0.015, segments=8),
            shape("Tea", "cylinder", "#8a4f2a", (0, 0.085, 0), radius=0.065, height=0.01, segments=10, shadows=False),
        ], mass=0.2),
        Part("Vase", (-0.35, h + 0.15, -0.05), (0.2, 0.3, 0.2), [
            shape("Pot", "cylinder", "#6cc4e8", radius=0.1, height=0.3, segments=10),
            shape("Neck", "cylinder", "#5ab0d6", (0, 0.16, 0), radius=0.06, height=0.06, segments=10),
        ], mass=0.3),
        Part("Flowers", (-0.35, h + 0.36, -0.05), (0.3, 0.2, 0.3), [
            shape("Stem", "cylinder", "#5cb85c", (0, -0.02, 0), radius=0.012, height=0.16, segments=5),
            shape("Bloom 1", "sphere", "#ff6f91", (0.06, 0.08, 0), radius=0.06, segments=8),
            shape("Bloom 2", "sphere", "#ffe066", (-0.06, 0.1, 0.03), radius=0.055, segments=8),
            shape("Bloom 3", "sphere", "#c08cff", (0, 0.12, -0.06), radius=0.05, segments=8),
        ], thrown=False),
        Part("Magazine", (0.1, h + 0.012, -0.2), (0.34, 0.02, 0.26), [
            shape("Cover", "box", "#ffffff", size=(0.34, 0.02, 0.26)),
            shape("Print", "box", "#ff9f43", (0, 0.011, 0.03), size=(0.26, 0.002, 0.12), shadows=False),
        ], rot=(0, 18, 0), mass=0.1),
    ]
    piece("coffee_table.json", "Coffee Table", parts, (w, d), 0.75)


def bookshelf():
    w, d, h = 1.7, 0.45, 2.2
    frame = "#f1d3a8"
    shelves_y = [0.06, 0.75, 1.45, h - 0.05]
    parts = [
        block("Side L", (-w / 2 + 0.05, h / 2, 0), (0.1, h, d), frame, mass=1.5),
        block("Side R", (w / 2 - 0.05, h / 2, 0), (0.1, h, d), frame, mass=1.5),
        block("Top", (0, shelves_y[3], 0), (w, 0.1, d), frame),
        block("Shelf 1", (0, shelves_y[1], 0), (w - 0.2, 0.06, d - 0.04), frame, mass=0.6),
        block("Shelf 2", (0, shelves_y[2], 0), (w - 0.2, 0.06, d - 0.04), frame, mass=0.6),
        Part("Back Panel", (0, h / 2, -d / 2 + 0.02), (w - 0.2, h, 0.03), [
            shape("Panel", "box", "#e6bf8c", size=(w - 0.2, h - 0.1, 0.03))], thrown=False),
        Part("Bottom", (0, shelves_y[0], 0), (w - 0.2, 0.1, d), [
            shape("Board", "box", frame, size=(w - 0.2, 0.1, d))], thrown=False),
    ]
    colors = ["#ff6b6b", "#4ecdc4", "#ffd93d", "#6c5ce7", "#ff9ff3", "#54a0ff", "#1dd1a1", "#ff9f43"]
    # Rows of books on each shelf, some leaning.
    k = 0
    for row, base in enumerate([shelves_y[0] + 0.05, shelves_y[1] + 0.03, shelves_y[2] + 0.03]):
        x = -w / 2 + 0.22
        for i in range(4 if row != 1 else 3):
            bh = 0.42 + 0.08 * ((k * 7) % 3)
            bw = 0.14 + 0.03 * (k % 2)
            lean = 12 if (row == 1 and i == 2) else 0
            parts.append(block(f"Book {k + 1}", (x, base + bh / 2, 0.02), (bw, bh, 0.3), colors[k % len(colors)],
                               rot=(0, 0, -lean), mass=0.25))
            x += bw + 0.06 + (0.1 if lean else 0)
            k += 1
        if row == 1:
            parts.append(Part("Globe", (0.5, base + 0.2, 0.02), (0.3, 0.4, 0.3), [
                shape("Stand", "cylinder", WOOD_DARK, (0, -0.17, 0), radius=0.08, height=0.04, segments=10),
                shape("Ball", "sphere", "#5dade2", (0, 0.02, 0), radius=0.15, segments=12),
                shape("Land", "sphere", "#58d68d", (0.05, 0.08, 0.06), scale=(1, 0.6, 0.8), radius=0.08, segments=8),
            ], mass=0.3))
    piece("bookshelf.json", "Bookshelf", parts, (w, d), h)


def tv_stand():
    w, d = 1.8, 0.55
    parts = [
        block("Cabinet", (0, 0.3, 0), (w, 0.6, d), WHITE, mass=3, extra=[
            shape("Door L", "box", "#e8e2d8", (-0.45, 0, d / 2 + 0.005), size=(0.8, 0.5, 0.01), shadows=False),
            shape("Door R", "box", "#e8e2d8", (0.45, 0, d / 2 + 0.005), size=(0.8, 0.5, 0.01), shadows=False),
            shape("Knob L", "sphere", WOOD_DARK, (-0.1, 0, d / 2 + 0.03), radius=0.03, segments=6),
            shape("Knob R", "sphere", WOOD_DARK, (0.1, 0, d / 2 + 0.03), radius=0.03, segments=6),
        ]),
        Part("TV", (0, 1.08, -0.02), (1.4, 0.85, 0.12), [
            shape("Frame", "box", "#2f3640", size=(1.4, 0.85, 0.12)),
            shape("Screen", "box", "#6ec6ff", (0, 0.02, 0.062), size=(1.26, 0.7, 0.01), shadows=False),
            shape("Shine", "box", "#bfe8ff", (-0.35, 0.2, 0.068), (0, 0, 30), size=(0.08, 0.5, 0.005), shadows=False),
        ], mass=1.5),
        Part("Foot", (0, 0.64, -0.02), (0.5, 0.08, 0.25), [
            shape("Plate", "box", "#3d4450", size=(0.5, 0.05, 0.25)),
            shape("Neck", "box", "#3d4450", (0, 0.05, 0), size=(0.1, 0.1, 0.06)),
        ], thrown=False),
        Part("Console", (0.62, 0.66, 0.08), (0.36, 0.1, 0.26), [
            shape("Box", "box", "#ffffff", size=(0.36, 0.1, 0.26)),
            shape("Light", "box", "#4cd137", (0.12, 0.02, 0.131), size=(0.05, 0.015, 0.005), shadows=False),
        ], mass=0.4),
        Part("Plant", (-0.65, 0.73, 0.05), (0.2, 0.26, 0.2), [
            shape("Pot", "cylinder", "#ff9f7f", (0, -0.04, 0), radius=0.09, height=0.16, segments=10),
            shape("Leaves", "sphere", "#4cbb6c", (0, 0.1, 0), radius=0.12, segments=8),
        ], mass=0.3),
    ]
    piece("tv_stand.json", "TV Stand", parts, (w, d), 1.55)


def floor_lamp():
    parts = [
        block("Base", (0, 0.03, 0), (0.5, 0.06, 0.5), "#3d4450", mass=1, extra=[]),
        Part("Pole", (0, 0.85, 0), (0.06, 1.6, 0.06), [
            shape("Rod", "cylinder", "#c8cdd4", radius=0.03, height=1.6, segments=8)], mass=0.4),
        Part("Shade", (0, 1.75, 0), (0.6, 0.4, 0.6), [
            shape("Cone", "cylinder", "#ffe7a3", radius=0.3, height=0.4, segments=12),
            shape("Rim", "torus", "#f5c542", (0, -0.2, 0), radius=0.3, tube=0.02, segments=12),
        ], mass=0.4),
        Part("Glow", (0, 1.5, 0), (0.2, 0.2, 0.2), [
            shape("Bulb", "sphere", "#fff8d6", radius=0.09, segments=8, shadows=False)], thrown=False),
    ]
    parts[0].looks = [shape("Disc", "cylinder", "#3d4450", radius=0.25, height=0.06, segments=12)]
    piece("floor_lamp.json", "Floor Lamp", parts, (0.6, 0.6), 2.0)


def potted_plant():
    parts = [
        Part("Pot", (0, 0.25, 0), (0.55, 0.5, 0.55), [
            shape("Body", "cylinder", "#e67e5a", radius=0.27, height=0.5, segments=12),
            shape("Lip", "cylinder", "#f0936f", (0, 0.24, 0), radius=0.3, height=0.06, segments=12),
        ], mass=1.2),
        Part("Soil", (0, 0.52, 0), (0.5, 0.03, 0.5), [
            shape("Dirt", "cylinder", "#6b4226", radius=0.25, height=0.03, segments=12, shadows=False)], thrown=False),
        Part("Leaves", (0, 1.05, 0), (0.9, 1.0, 0.9), [
            shape("Leaf 1", "sphere", "#3fae5a", (0, 0.1, 0), radius=0.36, segments=10),
            shape("Leaf 2", "sphere", "#55c46e", (0.22, -0.15, 0.1), radius=0.26, segments=8),
            shape("Leaf 3", "sphere", "#4ab864", (-0.2, -0.12, -0.1), radius=0.27, segments=8),
            shape("Leaf 4", "sphere", "#62d07b", (0.05, 0.4, -0.05), radius=0.2, segments=8),
        ], mass=0.6),
    ]
    piece("potted_plant.json", "Potted Plant", parts, (0.6, 0.6), 1.5)


def side_table():
    h = 0.6
    parts = [
        Part("Table", (0, h / 2, 0), (0.7, h, 0.7), [
            shape("Top", "cylinder", WOOD_LIGHT, (0, h / 2 - 0.03, 0), radius=0.36, height=0.06, segments=14),
            shape("Stem", "cylinder", WOOD, radius=0.05, height=h - 0.05, segments=8),
            shape("Foot", "cylinder", WOOD, (0, -h / 2 + 0.02, 0), radius=0.22, height=0.04, segments=12),
        ], mass=1),
        Part("Lamp", (0.05, h + 0.28, -0.05), (0.36, 0.56, 0.36), [
            shape("Stand", "cylinder", "#a29bfe", (0, -0.12, 0), radius=0.07, height=0.32, segments=10),
            shape("Shade", "cone", "#ffeaa7", (0, 0.1, 0), radius=0.18, height=0.26, segments=12),
        ], mass=0.4),
        Part("Book", (-0.12, h + 0.03, 0.14), (0.24, 0.06, 0.18), [
            shape("Cover", "box", "#e84393", size=(0.24, 0.06, 0.18))], rot=(0, 25, 0), mass=0.2),
    ]
    piece("side_table.json", "Side Table", parts, (0.75, 0.75), 1.0)


def boxes():
    card, tape = "#d9a066", "#f3d9a4"

    def crate(name, pos, size, rot=(0, 0, 0)):
        return block(name, pos, size, card, rot=rot, extra=[
            shape("Tape", "box", tape, (0, size[1] / 2 + 0.003, 0), size=(0.12, 0.006, size[2] + 0.002), shadows=False),
            shape("Label", "box", WHITE, (0, 0, size[2] / 2 + 0.003), size=(0.22, 0.14, 0.004), shadows=False),
        ], mass=0.6)

    parts = [
        crate("Box 1", (-0.25, 0.3, 0), (0.7, 0.6, 0.6)),
        crate("Box 2", (0.45, 0.25, 0.05), (0.55, 0.5, 0.5), rot=(0, 12, 0)),
        crate("Box 3", (-0.2, 0.82, 0.02), (0.5, 0.42, 0.45), rot=(0, -15, 0)),
        Part("Teddy", (0.45, 0.68, 0.05), (0.3, 0.36, 0.25), [
            shape("Body", "sphere", "#c8894f", (0, -0.04, 0), radius=0.13, segments=10),
            shape("Head", "sphere", "#c8894f", (0, 0.13, 0.02), radius=0.09, segments=10),
            shape("Ear L", "sphere", "#a86d3a", (-0.07, 0.21, 0.02), radius=0.035, segments=6),
            shape("Ear R", "sphere", "#a86d3a", (0.07, 0.21, 0.02), radius=0.035, segments=6),
            shape("Muzzle", "sphere", "#f1d1a8", (0, 0.11, 0.1), radius=0.035, segments=6),
        ], mass=0.2),
    ]
    piece("boxes.json", "Boxes", parts, (1.3, 0.7), 1.2)


def clock():
    h = 2.0
    parts = [
        block("Case", (0, 0.8, 0), (0.6, 1.6, 0.4), WOOD_DARK, mass=2, extra=[
            shape("Window", "box", "#f7e1b5", (0, -0.15, 0.201), size=(0.34, 0.8, 0.01), shadows=False),
        ]),
        Part("Head", (0, 1.8, 0), (0.7, 0.4, 0.45), [
            shape("Box", "box", WOOD_DARK, size=(0.7, 0.4, 0.45)),
            shape("Face", "cylinder", WHITE, (0, 0, 0.23), (90, 0, 0), radius=0.16, height=0.02, segments=16),
            shape("Hand H", "box", "#2d3436", (0.0, 0.04, 0.245), size=(0.02, 0.09, 0.01), shadows=False),
            shape("Hand M", "box", "#2d3436", (0.05, 0.0, 0.245), (0, 0, -70), size=(0.015, 0.13, 0.01),
                  shadows=False),
            shape("Cap", "box", WOOD, (0, 0.23, 0), size=(0.78, 0.06, 0.5)),
        ], mass=0.8),
        Part("Pendulum", (0, 0.85, 0.12), (0.2, 0.7, 0.05), [
            shape("Rod", "box", "#f5c542", (0, 0.12, 0), size=(0.03, 0.5, 0.02), shadows=False),
            shape("Bob", "cylinder", "#f5c542", (0, -0.18, 0), (90, 0, 0), radius=0.08, height=0.02, segments=12,
                  shadows=False),
        ], thrown=False),
    ]
    piece("clock.json", "Clock", parts, (0.7, 0.45), h)


def dining_chair():
    red = "#ff8a80"
    parts = [
        block("Seat", (0, 0.48, 0), (0.55, 0.08, 0.55), WOOD_LIGHT, mass=0.6),
        block("Backrest", (0, 0.9, -0.25), (0.55, 0.5, 0.06), WOOD_LIGHT, mass=0.4),
        block("Pad", (0, 0.54, 0.01), (0.47, 0.05, 0.47), red, mass=0.15),
    ] + [block(f"Leg {i + 1}", (x, 0.22, z), (0.06, 0.44, 0.06), WOOD, mass=0.15)
         for i, (x, z) in enumerate([(-0.22, -0.22), (0.22, -0.22), (-0.22, 0.22), (0.22, 0.22)])]
    piece("dining_chair.json", "Dining Chair", parts, (0.55, 0.55), 1.2)


# ---------------------------------------------------------------- the room around it

def room_shell():
    """The room's look: floor boards, a rug, three walls (the fourth is where the camera
    looks in), a window, pictures and a skirting board. Colliders and navigation are the
    level's own."""
    x0, x1, z0, z1 = -4.6, 4.6, -6.2, 7.6
    wall_h = 3.4
    kids = []
    # Floor boards along z in two alternating tones.
    n = 12
    bw = (x1 - x0) / n
    for i in range(n):
        tone = "#e9c79f" if i % 2 == 0 else "#e1bb90"
        kids.append(shape(f"Board {i + 1}", "box", tone, (x0 + bw * (i + 0.5), -0.05, (z0 + z1) / 2),
                          size=(bw - 0.02, 0.1, z1 - z0)))
    kids.append(shape("Floor Under", "box", "#b98b5e", (0, -0.4, (z0 + z1) / 2), size=(x1 - x0 + 0.3, 0.6, z1 - z0),
                      shadows=False))
    # Rug in the middle, with a border.
    kids.append(shape("Rug Border", "box", "#f59e9e", (0, 0.005, 2.3), size=(4.6, 0.01, 3.6), shadows=False))
    kids.append(shape("Rug", "box", "#fbd0c4", (0, 0.012, 2.3), size=(4.0, 0.01, 3.0), shadows=False))
    kids.append(shape("Rug Heart", "cylinder", "#f59e9e", (0, 0.02, 2.3), radius=0.6, height=0.005, segments=24,
                      shadows=False))
    # Walls: back (+z) mint, sides cream; a skirting board along each.
    t = 0.3
    kids.append(shape("Wall Back", "box", "#cdebd9", (0, wall_h / 2, z1 + t / 2), size=(x1 - x0 + 2 * t, wall_h, t)))
    kids.append(shape("Wall Left", "box", "#fdf1e2", (x0 - t / 2, wall_h / 2, (z0 + z1) / 2),
                      size=(t, wall_h, z1 - z0)))
    kids.append(shape("Wall Right", "box", "#fdf1e2", (x1 + t / 2, wall_h / 2, (z0 + z1) / 2),
                      size=(t, wall_h, z1 - z0)))
    kids.append(shape("Skirting Back", "box", WHITE, (0, 0.08, z1 - 0.02), size=(x1 - x0, 0.16, 0.05)))
    kids.append(shape("Skirting Left", "box", WHITE, (x0 + 0.02, 0.08, (z0 + z1) / 2), size=(0.05, 0.16, z1 - z0)))
    kids.append(shape("Skirting Right", "box", WHITE, (x1 - 0.02, 0.08, (z0 + z1) / 2), size=(0.05, 0.16, z1 - z0)))
    kids.append(shape("Wall Top Back", "box", WHITE, (0, wall_h + 0.04, z1 + t / 2), size=(x1 - x0 + 2 * t, 0.08, t + 0.06)))
    kids.append(shape("Wall Top Left", "box", WHITE, (x0 - t / 2, wall_h + 0.04, (z0 + z1) / 2),
                      size=(t + 0.06, 0.08, z1 - z0)))
    kids.append(shape("Wall Top Right", "box", WHITE, (x1 + t / 2, wall_h + 0.04, (z0 + z1) / 2),
                      size=(t + 0.06, 0.08, z1 - z0)))
    # A window in the back wall, to the left of the sofa, with sky and a cloud.
    wx, wy = -2.6, 2.05
    kids.append(node("Window", (wx, wy, z1 - 0.01), children=[
        shape("Frame", "box", WHITE, size=(1.5, 1.3, 0.06)),
        shape("Sky", "box", "#9fd8ff", (0, 0, -0.035), size=(1.3, 1.1, 0.02), shadows=False),
        shape("Cloud 1", "sphere", "#ffffff", (-0.2, 0.15, -0.045), scale=(1, 0.6, 0.2), radius=0.22, segments=10,
              shadows=False),
        shape("Cloud 2", "sphere", "#ffffff", (0.05, 0.2, -0.045), scale=(1, 0.6, 0.2), radius=0.18, segments=10,
              shadows=False),
        shape("Bar V", "box", WHITE, (0, 0, -0.04), size=(0.06, 1.1, 0.03)),
        shape("Bar H", "box", WHITE, (0, 0, -0.04), size=(1.3, 0.06, 0.03)),
        shape("Sill", "box", WHITE, (0, -0.7, -0.08), size=(1.7, 0.08, 0.2)),
    ]))
    # Pictures: a sunny meadow on the back wall, a little pig portrait on the right wall.
    kids.append(node("Picture Meadow", (1.7, 2.2, z1 - 0.02), children=[
        shape("Frame", "box", "#f5c542", size=(1.2, 0.85, 0.05)),
        shape("Sky", "box", "#bfe9ff", (0, 0.12, -0.03), size=(1.04, 0.45, 0.01), shadows=False),
        shape("Grass", "box", "#7fd47f", (0, -0.2, -0.03), size=(1.04, 0.24, 0.01), shadows=False),
        shape("Sun", "cylinder", "#ffd93d", (0.3, 0.18, -0.04), (90, 0, 0), radius=0.09, height=0.01, segments=14,
              shadows=False),
    ]))
    kids.append(node("Picture Pig", (x1 - 0.02, 2.1, 1.0), (0, -90, 0), children=[
        shape("Frame", "box", WOOD, size=(0.8, 0.95, 0.05)),
        shape("Card", "box", "#fff4e6", (0, 0, 0.03), size=(0.66, 0.8, 0.01), shadows=False),
        shape("Face", "cylinder", "#ffa3c0", (0, 0, 0.04), (90, 0, 0), radius=0.22, height=0.01, segments=16,
              shadows=False),
        shape("Snout", "cylinder", "#ff8fae", (0, -0.04, 0.05), (90, 0, 0), radius=0.08, height=0.01, segments=12,
              shadows=False),
    ]))
    kids.append(node("Shelf Clock", (x0 + 0.02, 2.3, 3.8), (0, 90, 0), children=[
        shape("Plank", "box", WOOD, (0, -0.12, 0.1), size=(1.2, 0.05, 0.22)),
        shape("Frame 1", "box", "#74b9ff", (-0.3, 0.05, 0.1), size=(0.3, 0.3, 0.04)),
        shape("Frame 2", "box", "#ff7675", (0.25, 0.1, 0.1), (0, 0, 6), size=(0.34, 0.4, 0.04)),
    ]))
    tree = {"name": "Room Shell", "children": kids}
    json_style.write(os.path.join(ASSETS, "templates", "models", "room_shell.json"), tree)


def main():
    os.makedirs(os.path.join(ASSETS, "templates", "room"), exist_ok=True)
    for make in (sofa, armchair, coffee_table, bookshelf, tv_stand, floor_lamp, potted_plant, side_table, boxes,
                 clock, dining_chair):
        make()
    room_shell()


if __name__ == "__main__":
    main()
