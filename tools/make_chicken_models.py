#!/usr/bin/env python3
"""Writes the chickens and the chickens track's models, and the chicken's template:

    templates/models/chicken.json        the bird (pure meshes)
    templates/models/chicken_track.json  the dirt ring with its outer rail and the grass beyond
    templates/models/chicken_yard.json   the fenced yard inside the ring, with a coop
    templates/models/barn.json           the red barn the chickens run into (open towards -z)
    templates/models/corn.json           the corn heap at the end of the run
    templates/chicken.json               the chicken with its agent, trigger, animator and ragdoll body

Run it again after editing:  python3 tools/make_chicken_models.py

The chicken is small: a standard level places it at scale 3.6, the chickens track blows it up to 4.
Its parts are those its clips move (Body, Head, WingL, WingR, LegL, LegR), all under Body, the one
ragdoll body, so that the bird tumbles as a whole. Conventions as in make_farm_models.py.
"""
import math
import os
import sys

from make_farm_models import node, part, r3
import json_style  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MODELS = os.path.join(ASSETS, "templates", "models")
TEMPLATES = os.path.join(ASSETS, "templates")

# ---------------------------------------------------------------- the chicken

FEATHER = "#fffaf0"
WING = "#efe6d6"
TAIL = "#e6dccb"
COMB = "#e8333a"
BEAK = "#ffb21f"
LEG = "#f59b1b"
EYE = "#2a1a1e"
BODY_Y = 0.08  # the Body's pivot (the hip) above the feet
MODEL_SCALE = 1.25  # the parts above are drawn this much bigger


def chicken_leg(name, x):
    return node(name, [
        part("Shank", "cylinder", LEG, (0, -0.025, 0), radius=0.006, height=0.05, segments=6),
        part("Foot", "box", LEG, (0, -0.048, 0.008), size=(0.022, 0.005, 0.03), shadows=False),
    ], pos=(x, -0.03, 0))


def chicken_wing(name, side):
    return node(name, [
        part("Wing", "sphere", WING, (side * 0.008, 0, -0.01), (10, 0, 0), scale=(0.35, 0.7, 1.15), radius=0.045,
             segments=8),
        part("Tip", "sphere", TAIL, (side * 0.006, -0.012, -0.05), scale=(0.3, 0.4, 0.8), radius=0.025, segments=6),
    ], pos=(side * 0.052, 0.008, 0))


def chicken_head():
    return node("Head", [
        part("Skull", "sphere", FEATHER, radius=0.034, segments=10),
        part("Comb 1", "sphere", COMB, (0, 0.034, 0.012), scale=(0.5, 1, 1), radius=0.013, segments=6),
        part("Comb 2", "sphere", COMB, (0, 0.038, -0.006), scale=(0.5, 1, 1), radius=0.014, segments=6),
        part("Comb 3", "sphere", COMB, (0, 0.031, -0.022), scale=(0.5, 1, 1), radius=0.011, segments=6),
        part("Beak", "cone", BEAK, (0, -0.004, 0.036), (90, 0, 0), scale=(1.2, 1, 0.7), radius=0.012, height=0.026,
             segments=6),
        part("Wattle", "sphere", COMB, (0, -0.026, 0.028), scale=(0.6, 1.2, 0.7), radius=0.01, segments=6),
        part("EyeL", "sphere", EYE, (-0.026, 0.008, 0.018), radius=0.006, segments=6, shadows=False),
        part("EyeR", "sphere", EYE, (0.026, 0.008, 0.018), radius=0.006, segments=6, shadows=False),
    ], pos=(0, 0.06, 0.05))


def chicken():
    body = node("Body", [
        part("Belly", "sphere", FEATHER, (0, 0.01, 0), scale=(1, 0.9, 1.2), radius=0.058, segments=12),
        part("Breast", "sphere", FEATHER, (0, 0.03, 0.04), scale=(0.9, 1, 0.9), radius=0.04, segments=10),
        part("Tail", "cone", TAIL, (0, 0.05, -0.06), (-35, 0, 0), scale=(1, 1, 0.45), radius=0.035, height=0.07,
             segments=6),
        chicken_head(),
        chicken_wing("WingL", -1),
        chicken_wing("WingR", 1),
        chicken_leg("LegL", -0.022),
        chicken_leg("LegR", 0.022),
    ], pos=(0, BODY_Y, 0))
    return node("Chicken", [node("Model", [body], scale=MODEL_SCALE)])


def chicken_template():
    """The model with its behaviour. The root's trigger meets leaders (layer 10); the Body is a
    kinematic body with a solid sphere that turns dynamic when the bird is knocked over."""
    model = chicken()
    body = model["children"][0]["children"][0]
    body["components"] = [
        {"type": "SphereCollider", "radius": 0.06, "center": [0, 0.01, 0]},
        {"type": "Rigidbody", "isKinematic": True, "mass": 0.3, "drag": 0.6, "angularDrag": 0.8},
    ]
    model["layer"] = 0
    model["scale"] = 3.6
    model["components"] = [
        {"type": "NavMeshAgent", "radius": 0.25, "speed": 1.6, "acceleration": 6, "angularSpeed": 360,
         "stoppingDistance": 0.1},
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.08, "height": 0.24, "center": [0, 0.11, 0]},
        {"type": "Animator", "controller": "anim/chicken.json"},
        {"type": "ChickenBehaviour", "buttTransform": {"ref": "Model/Body"},
         "_rigidbodies": [{"ref": "Model/Body"}]},
    ]
    return model


# ---------------------------------------------------------------- the track

DIRT = "#d9b27c"
DIRT_EDGE = "#c49a63"
GRASS = "#8fd26a"
GRASS_DARK = "#7cc35a"
RAIL = "#ffffff"
POST = "#c98c55"
TRACK_MIN, TRACK_MAX = 9.0, 15.0


def ring_of(count, radius, make, start=0.0):
    """count objects made by make(i) round a circle, each turned to face outwards."""
    out = []
    for i in range(count):
        ang = start + i * 360.0 / count
        a = math.radians(ang)
        n = make(i)
        n["position"] = r3((math.sin(a) * radius, n.get("position", [0, 0, 0])[1], math.cos(a) * radius))
        n["rotation"] = r3((0, ang, 0))
        out.append(n)
    return out


GATE_BEARING = 140.0  # the barn's gate in the outer rail, degrees clockwise from +z
RAIL_SECTIONS = 36


def chicken_track():
    kids = [
        part("Meadow", "disc", GRASS, (0, -0.03, 0), radius=48, segments=48, shadows=False),
        part("Track Edge", "disc", DIRT_EDGE, (0, -0.01, 0), radius=TRACK_MAX + 0.35, segments=64, shadows=False),
        part("Track", "disc", DIRT, (0, 0.0, 0), radius=TRACK_MAX, segments=64, shadows=False),
    ]
    # The outer rail: a post and two white rails per section, with a gap where the barn's pad meets the track.
    radius = TRACK_MAX + 0.6
    width = 2 * math.pi * radius / RAIL_SECTIONS + 0.03
    for i in range(RAIL_SECTIONS):
        ang = i * 360.0 / RAIL_SECTIONS + 5
        if abs((ang - GATE_BEARING + 180) % 360 - 180) < 10:
            continue
        a = math.radians(ang)
        kids.append(node(f"Rail {i + 1}", [
            part("Post", "box", POST, (-width / 2, 0.28, 0), size=(0.14, 0.56, 0.14)),
            part("Top", "box", RAIL, (0, 0.44, 0), size=(width, 0.1, 0.06)),
            part("Low", "box", RAIL, (0, 0.2, 0), size=(width, 0.08, 0.06)),
        ], pos=(math.sin(a) * radius, 0, math.cos(a) * radius), rot=(0, ang, 0)))
    # Tufts of grass beyond the rail.
    for i in range(14):
        a = math.radians(i * 360 / 14 + 11)
        r = TRACK_MAX + 3.5 + (i % 3) * 1.4
        kids.append(part(f"Tuft {i + 1}", "sphere", GRASS_DARK, (math.sin(a) * r, 0.05, math.cos(a) * r),
                         scale=(1, 0.45, 1), radius=0.5 + (i % 2) * 0.2, segments=7))
    return node("Chicken Track", kids)


def chicken_yard():
    fence_r = TRACK_MIN - 0.3
    kids = [
        part("Grass", "disc", GRASS, (0, 0.03, 0), radius=TRACK_MIN, segments=64, shadows=False),
        part("Rail Top", "torus", POST, (0, 0.55, 0), radius=fence_r, tube=0.06, segments=64),
        part("Rail Low", "torus", POST, (0, 0.28, 0), radius=fence_r, tube=0.06, segments=64),
    ]
    kids += ring_of(30, fence_r, lambda i: part(f"Post {i + 1}", "box", "#a86f3f", (0, 0.35, 0),
                                                size=(0.16, 0.7, 0.16)))
    coop = node("Coop", [
        part("Walls", "box", "#f3d9a6", (0, 0.8, 0), size=(2.6, 1.6, 2.0)),
        part("Roof L", "box", "#d9433a", (-0.7, 1.85, 0), (0, 0, 32), size=(1.75, 0.14, 2.3)),
        part("Roof R", "box", "#d9433a", (0.7, 1.85, 0), (0, 0, -32), size=(1.75, 0.14, 2.3)),
        part("Gable", "box", "#f3d9a6", (0, 1.75, 0), (0, 0, 45), size=(0.85, 0.85, 1.95)),
        part("Door", "box", "#8a5530", (0, 0.45, 1.01), size=(0.6, 0.9, 0.04)),
        part("Ramp", "box", "#c98c55", (0, 0.15, 1.45), (20, 0, 0), size=(0.5, 0.05, 0.9)),
        part("Window", "box", "#fff36b", (0.8, 1.0, 1.01), size=(0.45, 0.45, 0.04), shadows=False),
    ], pos=(0, 0.03, 0))
    kids.append(coop)
    # A water trough and sacks of grain about the coop.
    kids.append(part("Trough", "box", "#9fb6c8", (-3.2, 0.2, 1.6), (0, 30, 0), size=(1.6, 0.4, 0.55)))
    kids.append(part("Water", "box", "#7cc8ff", (-3.2, 0.38, 1.6), (0, 30, 0), size=(1.45, 0.04, 0.42),
                     shadows=False))
    kids.append(part("Sack 1", "sphere", "#e2c58f", (3.0, 0.35, -2.2), scale=(1, 1.2, 0.9), radius=0.4, segments=8))
    kids.append(part("Sack 2", "sphere", "#d6b57a", (3.6, 0.3, -1.6), scale=(1, 1.1, 0.9), radius=0.35, segments=8))
    return node("Chicken Yard", kids)


# ---------------------------------------------------------------- barn and corn

BARN_RED = "#d9433a"
BARN_DARK = "#b8302a"
TRIM = "#ffffff"
STRAW = "#f3d271"


def barn():
    """Open towards -z (its door faces the track); the floor inside spans x -2.4..2.4, z -2..2."""
    w, d, h = 5.4, 4.8, 2.8
    kids = [
        part("Floor", "box", STRAW, (0, 0.02, 0), size=(w - 0.3, 0.04, d - 0.2), shadows=False),
        part("Back", "box", BARN_RED, (0, h / 2, d / 2), size=(w, h, 0.2)),
        part("Left", "box", BARN_RED, (-w / 2, h / 2, 0), size=(0.2, h, d)),
        part("Right", "box", BARN_RED, (w / 2, h / 2, 0), size=(0.2, h, d)),
        part("Front Beam", "box", BARN_DARK, (0, h - 0.2, -d / 2), size=(w, 0.4, 0.22)),
        part("Post L", "box", TRIM, (-w / 2, h / 2, -d / 2), size=(0.26, h, 0.26)),
        part("Post R", "box", TRIM, (w / 2, h / 2, -d / 2), size=(0.26, h, 0.26)),
        part("Roof L", "box", "#7a4b2e", (-w / 4 - 0.1, h + 0.75, 0), (0, 0, 30), size=(w / 2 + 0.9, 0.18, d + 0.5)),
        part("Roof R", "box", "#7a4b2e", (w / 4 + 0.1, h + 0.75, 0), (0, 0, -30), size=(w / 2 + 0.9, 0.18, d + 0.5)),
        part("Gable Back", "box", BARN_RED, (0, h + 0.55, d / 2), (0, 0, 45), size=(2.2, 2.2, 0.2)),
        part("Gable Front", "box", BARN_RED, (0, h + 0.55, -d / 2), (0, 0, 45), size=(2.2, 2.2, 0.2)),
        part("Loft Door", "box", TRIM, (0, h + 0.45, -d / 2 - 0.12), size=(0.9, 0.8, 0.04), shadows=False),
        part("Loft Cross", "box", BARN_DARK, (0, h + 0.45, -d / 2 - 0.15), (0, 0, 45), size=(0.12, 1.0, 0.03),
             shadows=False),
        part("Hay 1", "box", STRAW, (-1.6, 0.35, 1.6), (0, 10, 0), size=(1.2, 0.7, 0.8)),
        part("Hay 2", "box", "#e8c45a", (1.7, 0.35, 1.5), (0, -12, 0), size=(1.0, 0.7, 0.8)),
        part("Hay 3", "box", STRAW, (-1.5, 1.0, 1.7), (0, 25, 0), size=(0.9, 0.6, 0.7)),
    ]
    return node("Barn", kids)


CORN = "#ffd23f"
CORN_DEEP = "#f2b705"
HUSK = "#7cc35a"


def corn():
    kids = [part("Heap", "sphere", CORN_DEEP, (0, 0.0, 0), scale=(1, 0.45, 1), radius=1.0, segments=10)]
    cobs = [(-0.4, 0.45, 0.1, 20, 30), (0.35, 0.5, -0.2, -25, 100), (0.0, 0.6, 0.4, 70, 60),
            (-0.1, 0.75, -0.3, 10, 160), (0.55, 0.35, 0.45, 40, 200), (-0.6, 0.3, -0.5, -60, 250)]
    for i, (x, y, z, tilt, yaw) in enumerate(cobs):
        kids.append(node(f"Cob {i + 1}", [
            part("Kernels", "capsule", CORN, radius=0.16, height=0.8, segments=8),
            part("Husk", "cone", HUSK, (0, -0.42, 0), (180, 0, 0), scale=(1, 1, 0.5), radius=0.18, height=0.35,
                 segments=5),
        ], pos=(x, y, z), rot=(0, yaw, 90 - tilt)))
    return node("Corn", kids)


# ---------------------------------------------------------------- writing

def write(folder, name, tree):
    return json_style.dump(os.path.join(folder, name), tree)


def main():
    out = [
        write(MODELS, "chicken.json", chicken()),
        write(MODELS, "chicken_track.json", chicken_track()),
        write(MODELS, "chicken_yard.json", chicken_yard()),
        write(MODELS, "barn.json", barn()),
        write(MODELS, "corn.json", corn()),
        write(TEMPLATES, "chicken.json", chicken_template()),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
