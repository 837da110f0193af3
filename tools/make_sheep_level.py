#!/usr/bin/env python3
"""Writes the collect-the-sheep level's models and templates: the sheep, the barn and the
pasture fence under assets/templates/models/, and templates/sheep.json and
templates/sheep_barn.json, which put the agent, animator and behaviour on the sheep and the
walkable floor in the barn. The level that places them is edited by hand.

Run it through make_assets.py. The barn's layout must match the fixed barn line (z 12.8) and
barn area (x -3.45 to 4.3, z 18.8 to 26) of CollectSheepsLevelLogic, with the level placing
the barn at BARN_AT.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_farm_models import EYE, WHITE, WOOD, WOOD_DARK, node, part, r3  # noqa: E402
import json_style  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write(rel, tree):
    return json_style.dump(os.path.join(ASSETS, rel), tree, indent=1)


# ---------------------------------------------------------------- sheep

WOOL = "#f8f5ee"
WOOL_SHADE = "#e9e2d3"
FACE = "#3d3437"
FACE_LIGHT = "#51474a"
HOOF = "#2a2326"

SHEEP_BODY_Y = 0.6


def sheep_leg(name, x, z):
    # Pivot at the hip, so the run clip swings the whole leg.
    hip_y = -0.25
    length = SHEEP_BODY_Y + hip_y
    return node(name, [
        part("Leg", "cylinder", FACE, (0, -length / 2 + 0.03, 0), radius=0.06, height=length - 0.06, segments=6),
        part("Hoof", "cylinder", HOOF, (0, -length + 0.035, 0), radius=0.065, height=0.07, segments=6),
    ], pos=(x, hip_y, z))


def sheep_ear(name, side):
    return node(name, [
        part("Ear", "sphere", FACE, (side * 0.08, 0, 0), scale=(1.6, 0.45, 0.8), radius=0.08, segments=6),
    ], pos=(side * 0.13, 0.04, 0.06), rot=(0, 0, -side * 20))


def sheep_eye(name, side):
    return node(name, [
        part("White", "sphere", WHITE, radius=0.042, segments=6, shadows=False),
        part("Pupil", "sphere", EYE, (0, 0, 0.025), radius=0.024, segments=6, shadows=False),
    ], pos=(side * 0.095, 0.05, 0.2))


def sheep_head():
    # A dark face under a wool tuft; the pivot sits at the neck so the clips nod it.
    return node("Head", [
        part("Face", "sphere", FACE, (0, 0, 0.12), scale=(0.85, 0.9, 1.25), radius=0.17, segments=8),
        part("Muzzle", "sphere", FACE_LIGHT, (0, -0.05, 0.3), scale=(1, 0.8, 1), radius=0.09, segments=8),
        part("Tuft", "sphere", WOOL, (0, 0.12, 0.06), scale=(1.1, 0.7, 1), radius=0.13, segments=8),
        sheep_eye("EyeL", -1), sheep_eye("EyeR", 1),
        sheep_ear("EarL", -1), sheep_ear("EarR", 1),
    ], pos=(0, 0.14, 0.42))


# Wool puffs around the body: (x, y, z, radius), alternating the two wool shades.
PUFFS = [(0, 0.27, 0.18, 0.21), (0, 0.29, -0.16, 0.22), (0.26, 0.16, 0.1, 0.19), (-0.26, 0.16, 0.1, 0.19),
         (0.24, 0.14, -0.26, 0.19), (-0.24, 0.14, -0.26, 0.19), (0, 0.14, 0.4, 0.17), (0, 0.12, -0.43, 0.18),
         (0.3, -0.06, -0.05, 0.17), (-0.3, -0.06, -0.05, 0.17)]


def sheep():
    puffs = [part(f"Puff {i + 1}", "sphere", WOOL if i % 2 == 0 else WOOL_SHADE, (x, y, z), radius=r, segments=8)
             for i, (x, y, z, r) in enumerate(PUFFS)]
    body = node("Body", puffs + [
        sheep_head(),
        sheep_leg("LegFL", -0.19, 0.27), sheep_leg("LegFR", 0.19, 0.27),
        sheep_leg("LegBL", -0.19, -0.27), sheep_leg("LegBR", 0.19, -0.27),
        node("Tail", [part("Puff", "sphere", WOOL, radius=0.1, segments=6)], pos=(0, 0.1, -0.55)),
    ], pos=(0, SHEEP_BODY_Y, 0),
        mesh={"type": "MeshRenderer", "mesh": "sphere", "radius": 0.4, "color": WOOL, "segments": 10})
    body["scale"] = r3((0.95, 0.85, 1.2))
    return node("Sheep", [body])


def sheep_template():
    return {
        "name": "Sheep",
        "components": [
            {"type": "NavMeshAgent", "radius": 0.4, "speed": 2.0, "acceleration": 6, "angularSpeed": 300,
             "stoppingDistance": 0.1},
            {"type": "Animator", "controller": "anim/sheep.json"},
            {"type": "SheepBehaviour"},
        ],
        "children": [{"template": "templates/models/sheep.json", "name": "Model"}],
    }


# ---------------------------------------------------------------- barn

RED = "#d9483b"
RED_INSIDE = "#7a2520"
TRIM = "#fff6e8"
ROOF = "#6f5b55"
STRAW = "#e3c16f"
STRAW_SHADE = "#b08d4a"   # the floor inside, under the roof
DARK = "#3a2622"

BARN_AT = (0.425, 0, 20.5)       # where the level places it: its front wall stands at z 14
W, D, H, RISE, T = 10.0, 13.0, 3.2, 2.6, 0.3
DOOR_W, DOOR_H = 5.0, 2.7
FRONT = -D / 2


def door_leaf(name, side):
    # side -1: hinged at the left jamb; the leaf swings out towards the pasture.
    leaf_w = DOOR_W / 2
    diag = math.degrees(math.atan2(DOOR_H - 0.3, leaf_w - 0.3))
    length = math.hypot(DOOR_H - 0.3, leaf_w - 0.3)
    cx = -side * leaf_w / 2
    return node(name, [
        part("Panel", "box", RED, (cx, DOOR_H / 2, 0), size=(leaf_w, DOOR_H, 0.12)),
        part("Frame Top", "box", TRIM, (cx, DOOR_H - 0.08, -0.07), size=(leaf_w, 0.16, 0.04)),
        part("Frame Low", "box", TRIM, (cx, 0.08, -0.07), size=(leaf_w, 0.16, 0.04)),
        part("Frame Side", "box", TRIM, (-side * (leaf_w - 0.08), DOOR_H / 2, -0.07), size=(0.16, DOOR_H, 0.04)),
        part("Brace 1", "box", TRIM, (cx, DOOR_H / 2, -0.08), (0, 0, diag), size=(length, 0.14, 0.04)),
        part("Brace 2", "box", TRIM, (cx, DOOR_H / 2, -0.08), (0, 0, -diag), size=(length, 0.14, 0.04)),
    ], pos=(side * DOOR_W / 2, 0, FRONT - 0.08), rot=(0, -side * 110, 0))


def barn_roof():
    half = W / 2
    slope = math.degrees(math.atan2(RISE, half))
    length = math.hypot(half, RISE) + 0.45
    kids = []
    for side, name in ((-1, "L"), (1, "R")):
        # Two wedges meet at the ridge; their triangular ends are the gables.
        kids.append(part(f"Gable {name}", "ramp", RED, (side * half / 2, H + RISE / 2, 0), (0, -side * 90, 0),
                         size=(D, RISE, half)))
        # The roof plank lies on the slope, reaching past the eave.
        c, s = math.cos(math.radians(slope)), math.sin(math.radians(slope))
        x = side * (half / 2 + 0.225 * c) + side * s * 0.08
        y = H + RISE / 2 - 0.225 * s + c * 0.08
        kids.append(part(f"Roof {name}", "box", ROOF, (x, y, 0), (0, 0, -side * slope), size=(length, 0.16, D + 0.7)))
    kids.append(part("Ridge", "box", TRIM, (0, H + RISE + 0.06, 0), size=(0.32, 0.2, D + 0.8)))
    return node("Roof", kids)


def barn():
    x_panel = (W - DOOR_W) / 2
    walls = [
        part("Floor", "box", STRAW_SHADE, (0, 0.02, 0), size=(W - 2 * T, 0.04, D - 2 * T), shadows=False),
        part("Wall Back", "box", RED, (0, H / 2, D / 2 - T / 2), size=(W, H, T)),
        part("Wall L", "box", RED, (-W / 2 + T / 2, H / 2, 0), size=(T, H, D)),
        part("Wall R", "box", RED, (W / 2 - T / 2, H / 2, 0), size=(T, H, D)),
        part("Front L", "box", RED, (-(DOOR_W / 2 + x_panel / 2), H / 2, FRONT + T / 2), size=(x_panel, H, T)),
        part("Front R", "box", RED, (DOOR_W / 2 + x_panel / 2, H / 2, FRONT + T / 2), size=(x_panel, H, T)),
        part("Lintel", "box", RED, (0, DOOR_H + (H - DOOR_H) / 2, FRONT + T / 2), size=(DOOR_W, H - DOOR_H, T)),
        # Inside faces, darker, so the open door shows a shaded room.
        part("Inside Back", "box", RED_INSIDE, (0, H / 2, D / 2 - T - 0.01), size=(W - 2 * T, H, 0.02),
             shadows=False),
        part("Hay", "box", STRAW, (-2.6, 0.45, D / 2 - 1.2), (0, 8, 0), size=(2.2, 0.9, 1.2)),
        part("Hay Top", "box", "#d2ad58", (-2.4, 1.05, D / 2 - 1.3), (0, -6, 0), size=(1.6, 0.5, 1.0)),
    ]
    trim = [
        part(f"Corner {i + 1}", "box", TRIM, (sx * (W / 2 - 0.05), H / 2, sz * (D / 2 - 0.05)), size=(0.34, H, 0.34))
        for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])
    ] + [
        part("Jamb L", "box", TRIM, (-DOOR_W / 2 - 0.1, DOOR_H / 2, FRONT - 0.02), size=(0.22, DOOR_H, 0.36)),
        part("Jamb R", "box", TRIM, (DOOR_W / 2 + 0.1, DOOR_H / 2, FRONT - 0.02), size=(0.22, DOOR_H, 0.36)),
        part("Header", "box", TRIM, (0, DOOR_H + 0.1, FRONT - 0.02), size=(DOOR_W + 0.42, 0.22, 0.36)),
        part("Eave Band", "box", TRIM, (0, H - 0.08, FRONT - 0.01), size=(W, 0.16, 0.34)),
        part("Loft Frame", "box", TRIM, (0, H + 0.95, FRONT - 0.04), size=(1.5, 1.25, 0.1)),
        part("Loft", "box", DARK, (0, H + 0.95, FRONT - 0.07), size=(1.1, 0.85, 0.1), shadows=False),
        part("Loft Bar", "box", TRIM, (0, H + 0.95, FRONT - 0.12), size=(0.1, 0.85, 0.04), shadows=False),
    ]
    return node("Barn", walls + trim + [barn_roof(), door_leaf("Door L", -1), door_leaf("Door R", 1)])


def barn_template():
    # The walkable floor: the barn's inside, and a doorway that reaches out over the
    # pasture's rim, so the navigation mesh runs from the pasture into the barn.
    inside = (W - 2 * T, 0.02, D - 2 * T)
    doorway_depth = 2.6
    return {
        "name": "Barn",
        "children": [
            {"template": "templates/models/sheep_barn.json", "name": "Model"},
            {"name": "Floor", "layer": 9, "position": [0, 0, 0],
             "components": [{"type": "NavGeometry", "shape": "Box", "size": r3(inside)}]},
            {"name": "Doorway", "layer": 9, "position": r3([0, 0, FRONT - doorway_depth / 2 + T]),
             "components": [{"type": "NavGeometry", "shape": "Box", "size": r3([DOOR_W, 0.02, doorway_depth])}]},
        ],
    }


# ---------------------------------------------------------------- pasture fence

FENCE_R = 13.5


def pasture_fence():
    """Posts and two rails round the pasture, open where the barn's doorway meets it, with
    a short run of fence on each side of the gap up to the barn's front wall."""
    gap_l = BARN_AT[0] - DOOR_W / 2 - 0.25
    gap_r = BARN_AT[0] + DOOR_W / 2 + 0.25
    a0 = math.asin(gap_r / FENCE_R)
    a1 = 2 * math.pi + math.asin(gap_l / FENCE_R)
    n = 56
    posts = [(FENCE_R * math.sin(a0 + (a1 - a0) * i / n), FENCE_R * math.cos(a0 + (a1 - a0) * i / n))
             for i in range(n + 1)]
    front = BARN_AT[2] + FRONT - 0.2
    runs = [[posts[0], (gap_r, front)], [(gap_l, front), posts[-1]]]
    kids = []
    for i, (x, z) in enumerate(posts + [(gap_r, front), (gap_l, front)]):
        kids.append(part(f"Post {i + 1}", "box", WOOD_DARK, (x, 0.5, z), (0, math.degrees(math.atan2(x, z)), 0),
                         size=(0.18, 1.0, 0.18)))
    segs = list(zip(posts, posts[1:])) + [tuple(r) for r in runs]
    for i, ((x0, z0), (x1, z1)) in enumerate(segs):
        length = math.hypot(x1 - x0, z1 - z0)
        yaw = math.degrees(math.atan2(z1 - z0, x1 - x0))
        mid = ((x0 + x1) / 2, (z0 + z1) / 2)
        kids.append(node(f"Rails {i + 1}", [
            part("Top", "box", WOOD, (0, 0.72, 0), size=(length + 0.06, 0.14, 0.07)),
            part("Low", "box", WOOD, (0, 0.36, 0), size=(length + 0.06, 0.14, 0.07)),
        ], pos=(mid[0], 0, mid[1]), rot=(0, -yaw, 0)))
    return node("Pasture Fence", kids)


def main():
    out = [
        write("templates/models/sheep.json", sheep()),
        write("templates/models/sheep_barn.json", barn()),
        write("templates/models/pasture_fence.json", pasture_fence()),
        write("templates/sheep.json", sheep_template()),
        write("templates/sheep_barn.json", barn_template()),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
