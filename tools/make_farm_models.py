#!/usr/bin/env python3
"""Writes the farm's visual model templates under assets/templates/models/.

The models are trees of MeshRenderer parts (no game components); the gameplay
templates nest them. Shapes that repeat around a circle (fence planks, mud
splats) are easier to keep tidy here than by hand, so the JSON is generated:
edit this file and run it again

    python3 tools/make_farm_models.py

Conventions: y up, +z forward, pivots at ground level, sizes in world units.
"""
import math
import os
import sys
import json_style  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "templates", "models")


# ---------------------------------------------------------------- helpers

def r3(v):
    return [round(float(x), 4) for x in v]


def node(name, children=None, pos=None, rot=None, scale=None, mesh=None, active=None):
    n = {"name": name}
    if active is not None:
        n["active"] = active
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        n["position"] = r3(pos)
    if rot is not None and any(abs(x) > 1e-9 for x in rot):
        n["rotation"] = r3(rot)
    if scale is not None:
        n["scale"] = round(scale, 4) if isinstance(scale, (int, float)) else r3(scale)
    if mesh is not None:
        n["components"] = [mesh]
    if children:
        n["children"] = children
    return n


def mr(kind, color, flat=True, shadows=True, **shape):
    """A MeshRenderer entry: kind is a mesh name, shape holds size/radius/height/tube/segments."""
    m = {"type": "MeshRenderer", "mesh": kind}
    for key in ("size", "radius", "height", "tube", "segments"):
        if key in shape:
            v = shape[key]
            m[key] = r3(v) if isinstance(v, (list, tuple)) else round(v, 4)
    if not flat:
        m["flat"] = False
    m["color"] = color
    if not shadows:
        m["castShadows"] = False
    return m


def part(name, kind, color, pos=(0, 0, 0), rot=(0, 0, 0), scale=None, children=None, shadows=True, **shape):
    return node(name, children, pos, rot, scale, mr(kind, color, shadows=shadows, **shape))


def write(file_name, tree):
    return json_style.dump(os.path.join(ROOT, file_name), tree)


# ---------------------------------------------------------------- pig

PINK = "#ffa3c0"        # body; the game tweens this colour (clean / dirty / team)
PINK_PART = PINK        # head, ears, legs: the body colour, so colour changes recolour them too
PINK_DEEP = "#ff8fae"   # snout, inner ears
NOSTRIL = "#8c3c55"
HOOF = "#c9798f"
EYE = "#2a1a1e"
WHITE = "#ffffff"
GOLD = "#ffcf3a"
GOLD_DARK = "#e8a413"

BODY_R = 0.37
BODY_Y = 0.45      # body centre above the feet
HEAD_R = 0.26


def leg(name, x, z):
    # Pivot at the hip so the run clips swing the whole leg.
    hip_y = -0.2
    length = BODY_Y + hip_y  # down to the ground
    return node(name, [
        part("Leg", "cylinder", PINK_PART, (0, -length / 2 + 0.02, 0), radius=0.085, height=length - 0.04, segments=8),
        part("Hoof", "cylinder", HOOF, (0, -length + 0.03, 0), radius=0.09, height=0.06, segments=8),
    ], pos=(x, hip_y, z))


def ear(name, side):
    # side: -1 left, +1 right. The ear hangs out and forward from its base on the head.
    return node(name, [
        part("Ear", "cone", PINK_PART, (0, 0.07, 0), scale=(1, 1, 0.4), radius=0.1, height=0.16, segments=6),
        part("Inner", "cone", PINK_DEEP, (0, 0.06, 0.018), scale=(1, 1, 0.3), radius=0.065, height=0.11, segments=6),
    ], pos=(side * 0.14, 0.2, 0.02), rot=(25, 0, -side * 40))


def eye(name, side):
    return node(name, [
        part("Pupil", "sphere", EYE, radius=0.048, segments=8),
        part("Shine", "sphere", WHITE, (0.012, 0.018, 0.035), radius=0.016, segments=6, shadows=False),
    ], pos=(side * 0.115, 0.07, 0.21))


def snout():
    # A flat-faced cylinder pointing forward; its local +y is the pig's +z.
    return node("Snout", [
        part("Nose", "cylinder", PINK_DEEP, radius=0.12, height=0.12, segments=10),
        part("NostrilL", "cylinder", NOSTRIL, (-0.04, 0.061, 0), radius=0.024, height=0.01, segments=6, shadows=False),
        part("NostrilR", "cylinder", NOSTRIL, (0.04, 0.061, 0), radius=0.024, height=0.01, segments=6, shadows=False),
    ], pos=(0, -0.03, HEAD_R - 0.01), rot=(90, 0, 0))


def tail():
    # A curl behind the rump; the clips wag it about its local z.
    return node("Tail", [
        part("Stub", "cylinder", PINK_DEEP, (0, 0, -0.03), (90, 0, 0), radius=0.025, height=0.08, segments=6),
        part("Curl", "torus", PINK_DEEP, (0, 0.03, -0.08), (60, 0, 0), radius=0.045, tube=0.02, segments=10),
    ], pos=(0, 0.1, -BODY_R + 0.02))


# Skin accessories sit on the head (they nod with it), all inactive: the game
# shows the one that goes with the worn skin.
HAT_Y = HEAD_R - 0.02


def skins():
    s = []
    # 1 cowboy hat
    brown, band = "#a86a3d", "#6b3f22"
    s.append(node("Skin 1", [
        part("Brim", "cylinder", brown, radius=0.3, height=0.035, segments=12, scale=(1, 1, 0.9)),
        part("Crown", "cylinder", brown, (0, 0.1, 0), radius=0.16, height=0.18, segments=10),
        part("Band", "cylinder", band, (0, 0.04, 0), radius=0.165, height=0.045, segments=10),
        part("Dent", "box", "#94592f", (0, 0.19, 0), size=(0.06, 0.02, 0.24)),
    ], pos=(0, HAT_Y, -0.02), rot=(-8, 0, 0), active=False))
    # 2 top hat
    s.append(node("Skin 2", [
        part("Brim", "cylinder", "#2b2730", radius=0.25, height=0.035, segments=12),
        part("Crown", "cylinder", "#2b2730", (0, 0.17, 0), radius=0.15, height=0.32, segments=12),
        part("Band", "cylinder", "#e0415a", (0, 0.06, 0), radius=0.155, height=0.06, segments=12),
    ], pos=(0, HAT_Y, -0.02), rot=(-6, 0, 10), active=False))
    # 3 crown
    points = [part(f"Point {i + 1}", "cone", GOLD,
                   (0.15 * math.sin(i * math.tau / 5), 0.14, 0.15 * math.cos(i * math.tau / 5)),
                   radius=0.05, height=0.12, segments=4) for i in range(5)]
    gems = [part(f"Gem {i + 1}", "sphere", c,
                 (0.165 * math.sin(i * math.tau / 3), 0.045, 0.165 * math.cos(i * math.tau / 3)),
                 radius=0.03, segments=6, shadows=False)
            for i, c in enumerate(["#ff4d6d", "#3fa7ff", "#4bd66b"])]
    s.append(node("Skin 3", [
        part("Band", "cylinder", GOLD, (0, 0.04, 0), radius=0.16, height=0.1, segments=10),
    ] + points + gems, pos=(0, HAT_Y, 0), active=False))
    # 4 sunglasses, in front of the eyes
    dark = "#1d1b26"
    s.append(node("Skin 4", [
        part("LensL", "box", dark, (-0.1, 0, 0), size=(0.15, 0.1, 0.03)),
        part("LensR", "box", dark, (0.1, 0, 0), size=(0.15, 0.1, 0.03)),
        part("Bridge", "box", dark, (0, 0.02, 0), size=(0.08, 0.025, 0.025)),
        part("ArmL", "box", dark, (-0.2, 0.02, -0.1), size=(0.02, 0.025, 0.22)),
        part("ArmR", "box", dark, (0.2, 0.02, -0.1), size=(0.02, 0.025, 0.22)),
        part("Glint", "box", "#8fd8ff", (-0.13, 0.025, 0.017), size=(0.05, 0.02, 0.005), shadows=False),
    ], pos=(0, 0.08, 0.24), active=False))
    # 5 bow on top, a little to the side
    red = "#ff4f7b"
    s.append(node("Skin 5", [
        part("LoopL", "cone", red, (-0.08, 0, 0), (0, 0, -90), scale=(1, 1, 0.5), radius=0.09, height=0.16, segments=6),
        part("LoopR", "cone", red, (0.08, 0, 0), (0, 0, 90), scale=(1, 1, 0.5), radius=0.09, height=0.16, segments=6),
        part("Knot", "sphere", "#e0325f", radius=0.05, segments=8),
    ], pos=(0.1, HAT_Y + 0.04, 0.02), rot=(0, 0, -15), active=False))
    # 6 sunflower behind the left ear
    petals = [part(f"Petal {i + 1}", "sphere", "#ffd23f",
                   (0.1 * math.cos(i * math.tau / 6), 0, 0.1 * math.sin(i * math.tau / 6)),
                   scale=(1, 0.45, 1), radius=0.07, segments=6) for i in range(6)]
    s.append(node("Skin 6", petals + [
        part("Centre", "sphere", "#8a5a2b", (0, 0.025, 0), scale=(1, 0.6, 1), radius=0.065, segments=8),
        part("Leaf", "sphere", "#5cc75a", (0.13, -0.02, -0.08), scale=(1, 0.3, 0.5), radius=0.09, segments=6),
    ], pos=(-0.14, HAT_Y + 0.03, 0.03), rot=(10, 0, 25), active=False))
    # 7 viking helmet with horns
    steel, horn = "#8e9aa8", "#fff0c8"
    s.append(node("Skin 7", [
        part("Dome", "sphere", steel, (0, -0.05, 0), scale=(1, 0.75, 1), radius=0.22, segments=10),
        part("Rim", "torus", "#c8963c", (0, -0.06, 0), radius=0.215, tube=0.03, segments=12),
        part("HornL", "cone", horn, (-0.25, 0.08, 0), (0, 0, 50), radius=0.065, height=0.28, segments=6),
        part("HornR", "cone", horn, (0.25, 0.08, 0), (0, 0, -50), radius=0.065, height=0.28, segments=6),
    ], pos=(0, HAT_Y, 0), active=False))
    # 8 chef hat
    s.append(node("Skin 8", [
        part("Band", "cylinder", WHITE, (0, 0.06, 0), radius=0.16, height=0.12, segments=10),
        part("Puff", "sphere", WHITE, (0, 0.2, 0), scale=(1, 0.7, 1), radius=0.21, segments=10),
        part("PuffL", "sphere", "#f4f1ea", (-0.1, 0.26, 0), radius=0.11, segments=8),
        part("PuffR", "sphere", "#f4f1ea", (0.1, 0.26, 0), radius=0.11, segments=8),
    ], pos=(0, HAT_Y - 0.02, -0.02), active=False))
    # 9 headphones: a band over the head and two cups at the sides
    s.append(node("Skin 9", [
        part("Band", "torus", "#3a3f52", (0, 0, 0), (0, 0, 90), scale=(1, 1, 0.6), radius=0.27, tube=0.03, segments=16),
        part("CupL", "cylinder", "#2f7dff", (-0.27, -0.08, 0), (0, 0, 90), radius=0.1, height=0.08, segments=10),
        part("CupR", "cylinder", "#2f7dff", (0.27, -0.08, 0), (0, 0, 90), radius=0.1, height=0.08, segments=10),
    ], pos=(0, 0.02, -0.02), active=False))
    # 10 party hat with a pompom
    s.append(node("Skin 10", [
        part("Cone", "cone", "#9b6bff", (0, 0.14, 0), radius=0.13, height=0.3, segments=8),
        part("Stripe", "cylinder", "#ffd23f", (0, 0.07, 0), radius=0.112, height=0.04, segments=8),
        part("Pompom", "sphere", "#ff6fa8", (0, 0.3, 0), radius=0.05, segments=8),
    ], pos=(0.05, HAT_Y, 0), rot=(0, 0, -12), active=False))
    # 11 halo floating above the head
    s.append(node("Skin 11", [
        part("Ring", "torus", "#ffe46b", radius=0.19, tube=0.035, segments=16, shadows=False),
    ], pos=(0, HAT_Y + 0.2, -0.03), rot=(-10, 0, 0), active=False))
    return s


def pig_parts(accessories=True):
    """Head, legs and tail, placed around the body's centre."""
    head = node("Head", [
        part("Face", "sphere", PINK_PART, radius=HEAD_R, segments=10),
        snout(),
        eye("EyeL", -1), eye("EyeR", 1),
        ear("EarL", -1), ear("EarR", 1),
    ] + ([node("Accessories", skins())] if accessories else []), pos=(0, 0.06, BODY_R - 0.02))
    return [
        head,
        leg("LegFL", -0.19, 0.17), leg("LegFR", 0.19, 0.17),
        leg("LegBL", -0.19, -0.17), leg("LegBR", 0.19, -0.17),
        tail(),
    ]


def pig(name, k=1.0, extra=None):
    """The pig; k scales every part (the leader is a little bigger)."""
    body = node("Body", pig_parts(), pos=(0, BODY_Y * k, 0), scale=k if k != 1 else None,
                mesh=mr("sphere", PINK, radius=BODY_R, segments=10))
    return node(name, [body] + (extra or []))


RING_Y = 0.15   # leader rings: above the trails' plane and the mud layer's reach


def leader_pig():
    # The player's ring floats above the trails (they lie at 0.05) so mud never paints over it,
    # bright and thick enough to find the leader in a brown crowd, and pulses gently.
    marker = part("Circle", "torus", "#52d1ff", (0, RING_Y, 0), scale=(1, 0.3, 1),
                  radius=0.74, tube=0.12, segments=32, shadows=False)
    marker["components"][0]["material"] = "materials/leader_ring.json"
    marker["components"].append({"type": "ClipPlayer", "clip": "anim/clips/leader_ring_pulse.json"})
    arrow = node("Players Arrow", [
        part("Shaft", "box", WHITE, (0, 0, -0.05), size=(0.16, 0.05, 0.36), shadows=False),
        part("Tip", "cone", WHITE, (0, 0, 0.24), (90, 0, 0), scale=(1, 1, 0.2),
             radius=0.2, height=0.24, segments=4, shadows=False),
    ], pos=(0, 0.05, 1.05), active=False)
    return pig("Leader Pig", 1.15, [marker, arrow])


RIVAL = "#ff8a1f"       # the rivals' marker colour; the HUD's rival bar and icons use it too
RIVAL_DARK = "#c45a00"


def rival_pig():
    """A rival's leader. Its body sphere sits on the root object itself, drawn at the body's
    centre, so that the body renderer shares its object with the leader's collider and agent
    (the object whose layer decides what the rival can touch). The other parts hang on a
    frame at the body's centre; the frame is not named Body, so the clips that bob the body
    leave it and the sphere together."""
    k = 1.15
    frame = node("Frame", pig_parts(accessories=False), pos=(0, BODY_Y * k, 0), scale=k)
    ring = part("Circle", "torus", RIVAL, (0, RING_Y, 0), scale=(1, 0.3, 1),
                radius=0.7, tube=0.1, segments=32, shadows=False)
    flag = node("Flag", [
        part("Pole", "cylinder", "#5b4636", (0, 0.45, 0), radius=0.03, height=0.9, segments=6),
        part("Cloth", "box", RIVAL, (0, 0.72, -0.21), size=(0.04, 0.3, 0.4)),
        part("Stripe", "box", RIVAL_DARK, (0, 0.72, -0.21), size=(0.05, 0.08, 0.4), shadows=False),
        part("Knob", "sphere", RIVAL_DARK, (0, 0.92, 0), radius=0.05, segments=6),
    ], pos=(0, BODY_Y * k + 0.2, -0.2))
    root = node("Rival Pig", [frame, ring, flag], mesh=mr("sphere", PINK, radius=BODY_R * k, segments=10))
    root["components"][0]["center"] = r3((0, BODY_Y * k, 0))
    return root


# ---------------------------------------------------------------- farmer

SKIN = "#f6c59f"
SKIN_DEEP = "#e9a27c"      # nose, ears
OVERALLS = "#3f7fd8"
OVERALLS_DARK = "#2f63b0"
SHIRT = "#e8473b"
SHIRT_CHECK = "#b8302a"
BOOT = "#6b4226"
STRAW = "#f3d271"
STRAW_DARK = "#d9b24c"
HAT_BAND = "#d9433a"
MOUSTACHE = "#8a5530"
BUTTON = "#ffd23f"
BUCKET = "#9fb6c8"
BUCKET_RIM = "#7d93a6"
WATER = "#7cc8ff"

HIP_Y = 0.85   # the Body's pivot: the clips tilt him about his hips


def farmer_leg(name, x):
    # Pivot at the hip; dungaree leg and a chunky boot pointing forward.
    return node(name, [
        part("Trouser", "cylinder", OVERALLS, (0, -0.32, 0), radius=0.12, height=0.62, segments=8),
        part("Cuff", "cylinder", OVERALLS_DARK, (0, -0.62, 0), radius=0.125, height=0.06, segments=8),
        part("Boot", "box", BOOT, (0, -0.77, 0.05), size=(0.22, 0.16, 0.34)),
        part("Boot Toe", "sphere", BOOT, (0, -0.76, 0.2), scale=(1, 0.7, 1), radius=0.11, segments=8),
    ], pos=(x, 0, 0))


def farmer_arm(name, side, extra=None):
    # side: -1 left, +1 right. Pivot at the shoulder; the arm hangs a little outwards.
    return node(name, [
        part("Sleeve", "cylinder", SHIRT, (0, -0.15, 0), radius=0.09, height=0.32, segments=8),
        part("Sleeve Check", "cylinder", SHIRT_CHECK, (0, -0.08, 0), radius=0.093, height=0.05, segments=8),
        part("Forearm", "cylinder", SKIN, (0, -0.38, 0), radius=0.072, height=0.22, segments=8),
        part("Hand", "sphere", SKIN, (0, -0.52, 0.01), radius=0.085, segments=8),
    ] + (extra or []), pos=(side * 0.36, 0.64, 0), rot=(0, 0, side * 10))


def bucket():
    # Held in the right hand by its handle; water shows at the brim.
    return node("Bucket", [
        part("Pail", "cylinder", BUCKET, (0, -0.2, 0), radius=0.14, height=0.22, segments=10),
        part("Rim", "torus", BUCKET_RIM, (0, -0.09, 0), radius=0.14, tube=0.018, segments=12),
        part("Water", "disc", WATER, (0, -0.1, 0), radius=0.125, segments=10, shadows=False),
        part("Handle", "torus", BUCKET_RIM, (0, -0.06, 0), (90, 90, 0), scale=(1, 1, 0.6),
             radius=0.13, tube=0.012, segments=12),
    ], pos=(0, -0.56, 0.04), rot=(0, 0, -10))


def farmer_head():
    hat = node("Hat", [
        part("Brim", "cylinder", STRAW, radius=0.4, height=0.035, segments=14),
        part("Crown", "cylinder", STRAW, (0, 0.1, 0), radius=0.21, height=0.2, segments=12),
        part("Crown Top", "cylinder", STRAW_DARK, (0, 0.205, 0), radius=0.19, height=0.02, segments=12),
        part("Band", "cylinder", HAT_BAND, (0, 0.04, 0), radius=0.215, height=0.06, segments=12),
    ], pos=(0, 0.37, -0.04), rot=(-18, 0, 0))
    return node("Head", [
        part("Face", "sphere", SKIN, (0, 0.17, 0), radius=0.23, segments=12),
        part("Nose", "sphere", SKIN_DEEP, (0, 0.15, 0.22), radius=0.065, segments=8),
        part("EyeL", "sphere", EYE, (-0.085, 0.23, 0.195), radius=0.03, segments=6),
        part("EyeR", "sphere", EYE, (0.085, 0.23, 0.195), radius=0.03, segments=6),
        part("BrowL", "box", MOUSTACHE, (-0.09, 0.295, 0.2), (0, 0, -12), size=(0.09, 0.025, 0.03)),
        part("BrowR", "box", MOUSTACHE, (0.09, 0.295, 0.2), (0, 0, 12), size=(0.09, 0.025, 0.03)),
        part("Moustache", "sphere", MOUSTACHE, (0, 0.095, 0.2), scale=(1, 0.38, 0.5), radius=0.12, segments=8),
        part("CheekL", "sphere", "#f7a7a0", (-0.14, 0.13, 0.16), radius=0.045, segments=6, shadows=False),
        part("CheekR", "sphere", "#f7a7a0", (0.14, 0.13, 0.16), radius=0.045, segments=6, shadows=False),
        part("EarL", "sphere", SKIN_DEEP, (-0.225, 0.17, 0), scale=(0.5, 1, 0.8), radius=0.06, segments=6),
        part("EarR", "sphere", SKIN_DEEP, (0.225, 0.17, 0), scale=(0.5, 1, 0.8), radius=0.06, segments=6),
        part("Hair", "sphere", MOUSTACHE, (0, 0.2, -0.07), scale=(1.02, 0.8, 0.9), radius=0.23, segments=10),
        hat,
    ], pos=(0, 0.86, 0.02))


def warning_sign():
    # A red-rimmed triangle with an exclamation mark, facing +z (the farmer turns it to the
    # camera). Hidden until he chases; it sits on the model's root, so it stays upright when he falls.
    def triangle(name, color, radius, z):
        # A three-sided prism stood on its base: the inner turn aims it along +z, the outer one
        # puts a corner on top.
        return node(name, [part("Face", "cylinder", color, (0, 0, 0), (90, 0, 0), radius=radius, height=0.06,
                                segments=3, shadows=False)], pos=(0, 0, z), rot=(0, 0, 90))
    return node("Warning Sign", [
        triangle("Rim", "#e8322f", 0.62, 0),
        triangle("Panel", "#ffe14d", 0.44, 0.02),
        part("Mark", "box", "#2a1a1e", (0, 0.07, 0.06), size=(0.09, 0.26, 0.03), shadows=False),
        part("Dot", "sphere", "#2a1a1e", (0, -0.13, 0.06), scale=(1, 1, 0.4), radius=0.055, segments=8, shadows=False),
    ], pos=(0, 3.0, 0), scale=1.5, active=False)


def farmer():
    body = node("Body", [
        part("Belly", "sphere", OVERALLS, (0, 0.26, 0), scale=(1, 1.05, 0.85), radius=0.34, segments=12),
        part("Shirt", "sphere", SHIRT, (0, 0.55, -0.01), scale=(1.05, 0.85, 0.85), radius=0.31, segments=12),
        part("Collar", "cylinder", SHIRT_CHECK, (0, 0.77, 0), radius=0.12, height=0.06, segments=8),
        part("Bib", "box", OVERALLS, (0, 0.5, 0.22), (-10, 0, 0), size=(0.36, 0.3, 0.06)),
        part("Pocket", "box", OVERALLS_DARK, (0, 0.5, 0.255), (-10, 0, 0), size=(0.16, 0.1, 0.02)),
        part("StrapL", "box", OVERALLS, (-0.14, 0.67, 0.02), (0, 0, 8), size=(0.07, 0.1, 0.5)),
        part("StrapR", "box", OVERALLS, (0.14, 0.67, 0.02), (0, 0, -8), size=(0.07, 0.1, 0.5)),
        part("ButtonL", "sphere", BUTTON, (-0.14, 0.63, 0.25), radius=0.035, segments=6, shadows=False),
        part("ButtonR", "sphere", BUTTON, (0.14, 0.63, 0.25), radius=0.035, segments=6, shadows=False),
        farmer_head(),
        farmer_arm("ArmL", -1),
        farmer_arm("ArmR", 1, [bucket()]),
        farmer_leg("LegL", -0.15),
        farmer_leg("LegR", 0.15),
    ], pos=(0, HIP_Y, 0))
    return node("Farmer", [body, warning_sign()])


# ---------------------------------------------------------------- mud

MUD = "#2a170b"         # the pool: dark standing water, darker and glossier than the trails
MUD_EDGE = "#6b4a2e"    # the trodden bank round it
MUD_SHINE = "#d2c3b8"
MUD_WET = "#341d0f"
MUD_SPLAT = "#5a3a22"
POOL_Y = 0.12           # above the trails' plane, so trails pass under a pool and never paint it


def glossy(entry):
    """A pool part: drawn with the wet-water material."""
    entry["components"][0]["material"] = "materials/mud_water.json"
    return entry


def mud(name, radius, splats, shines, oval=0.86):
    children = [
        part("Edge", "disc", MUD_EDGE, (0, POOL_Y, 0), scale=(1, 1, oval + 0.02), radius=radius * 1.06, segments=18, shadows=False),
        glossy(part("Pool", "disc", MUD, (0, POOL_Y + 0.008, 0), scale=(1, 1, oval), radius=radius, segments=18,
                    shadows=False)),
        glossy(part("Wet", "disc", MUD_WET, (-radius * 0.12, POOL_Y + 0.014, radius * 0.08), scale=(1, 1, 0.7),
                    radius=radius * 0.55, segments=14, shadows=False)),
    ]
    for i, (ang, dist, r) in enumerate(splats):
        a = math.radians(ang)
        children.append(part(f"Splat {i + 1}", "disc", MUD_SPLAT, (math.sin(a) * dist, POOL_Y + 0.004, math.cos(a) * dist * oval),
                             radius=r, segments=9, shadows=False))
    for i, (x, z, r, sx) in enumerate(shines):
        children.append(part(f"Shine {i + 1}", "disc", MUD_SHINE, (x, POOL_Y + 0.02, z), (0, 35, 0), scale=(sx, 1, 1),
                             radius=r, segments=10, shadows=False))
    return node(name, children)


# ---------------------------------------------------------------- fences

WOOD = "#c98c55"
WOOD_DARK = "#a86f3f"
WOOD_OLD = "#d9b98a"   # the weak side: pale, weathered planks
NAIL = "#6e6a66"


def fence_section(name, width, weak=False, seed=0):
    """One flying piece: a post at its left end and two rails to the next post."""
    wood = WOOD_OLD if weak else WOOD
    tilt = [(-4, 3), (5, -6), (-7, 2)][seed % 3] if weak else (0, 0)
    kids = [
        part("Post", "box", WOOD_DARK, (-width / 2, 0.45, 0), size=(0.16, 0.9, 0.16)),
        part("Post Cap", "box", WOOD_DARK, (-width / 2, 0.92, 0), (0, 45, 0), size=(0.12, 0.05, 0.12)),
        part("Rail Top", "box", wood, (0, 0.68, 0.04), (0, 0, tilt[0]), size=(width, 0.16, 0.07)),
        part("Rail Low", "box", wood, (0, 0.32, 0.04), (0, 0, tilt[1]), size=(width * (0.7 if weak else 1), 0.16, 0.07)),
    ]
    if weak:
        # A cracked rail hanging loose and a patch of nails.
        kids[3]["position"][0] = round(-width * 0.15, 4)
        kids.append(part("Broken Rail", "box", wood, (width * 0.36, 0.24, 0.06), (0, 0, -28), size=(width * 0.32, 0.14, 0.06)))
        kids.append(part("Nail", "box", NAIL, (-width * 0.2, 0.68, 0.08), size=(0.04, 0.04, 0.02), shadows=False))
    return node(name, kids)


def fence_big_mud():
    n, radius = 18, 3.2
    width = 2 * math.pi * radius / n + 0.02
    weak = {0, 1, 17}  # the sections facing -z, the side the players come from
    parts = []
    for i in range(n):
        ang = 180 + i * 360 / n  # section 0 faces -z
        a = math.radians(ang)
        pos = (math.sin(a) * radius, 0, math.cos(a) * radius)
        # Turned so that its +x runs along the ring and its +z points outwards.
        yaw = ang
        sec = fence_section(f"Section {i + 1}", width, weak=i in weak, seed=i)
        sec["position"] = r3(pos)
        sec["rotation"] = r3((0, yaw, 0))
        parts.append(sec)
    return node("Fence Big Mud", parts)


def fence_simple():
    length, posts = 4.0, 4
    kids = []
    for i in range(posts):
        x = -length / 2 + i * length / (posts - 1)
        kids.append(part(f"Post {i + 1}", "box", WOOD_DARK, (x, 0.45, 0), size=(0.16, 0.9, 0.16)))
    kids.append(part("Rail Top", "box", WOOD, (0, 0.68, 0.06), size=(length + 0.2, 0.16, 0.07)))
    kids.append(part("Rail Low", "box", WOOD, (0, 0.32, 0.06), size=(length + 0.2, 0.16, 0.07)))
    return node("Fence Simple", kids)


# ---------------------------------------------------------------- arrow and decor

def mud_arrow():
    yellow, edge = "#ffd43b", "#ff9f1c"
    arrow = node("Arrow", [
        part("Shaft", "box", yellow, (0, 0, -0.3), size=(0.42, 0.16, 0.75)),
        part("Head", "cone", yellow, (0, 0, 0.32), (90, 0, 0), scale=(1, 1, 0.16), radius=0.62, height=0.62, segments=4),
        part("Underside", "cone", edge, (0, -0.05, 0.3), (90, 0, 0), scale=(1, 1, 0.16), radius=0.66, height=0.7, segments=4),
        part("Shaft Underside", "box", edge, (0, -0.05, -0.3), size=(0.5, 0.12, 0.82)),
    ], pos=(0, 0.7, 0))
    return node("Mud Arrow", [arrow])


def hay_bale():
    hay, band = "#f2cf6b", "#c9963c"
    return node("Hay Bale", [
        part("Bale", "cylinder", hay, (0, 0.5, 0), (0, 0, 90), radius=0.5, height=1.1, segments=10),
        part("Band L", "cylinder", band, (-0.3, 0.5, 0), (0, 0, 90), radius=0.51, height=0.08, segments=10),
        part("Band R", "cylinder", band, (0.3, 0.5, 0), (0, 0, 90), radius=0.51, height=0.08, segments=10),
        part("Straw", "box", "#f7dd8c", (0.1, 1.0, 0.05), (0, 30, 0), size=(0.4, 0.04, 0.06)),
    ])


def bush():
    g1, g2 = "#5fbf4a", "#4aa83b"
    return node("Bush", [
        part("Blob 1", "sphere", g1, (0, 0.4, 0), radius=0.5, segments=8),
        part("Blob 2", "sphere", g2, (0.45, 0.3, 0.1), radius=0.36, segments=8),
        part("Blob 3", "sphere", g2, (-0.42, 0.28, -0.05), radius=0.34, segments=8),
        part("Berry 1", "sphere", "#ff5a6e", (0.12, 0.78, 0.3), radius=0.06, segments=6),
        part("Berry 2", "sphere", "#ff5a6e", (-0.3, 0.55, 0.32), radius=0.06, segments=6),
    ])


def tree():
    return node("Tree", [
        part("Trunk", "cylinder", "#9b6a43", (0, 0.7, 0), radius=0.18, height=1.4, segments=7),
        part("Crown", "sphere", "#5dbb4c", (0, 1.8, 0), radius=0.85, segments=8),
        part("Crown Top", "sphere", "#6fcd5a", (0.2, 2.35, -0.1), radius=0.55, segments=8),
        part("Crown Side", "sphere", "#4fa842", (-0.55, 1.6, 0.2), radius=0.5, segments=8),
        part("Apple", "sphere", "#ff4d4d", (0.45, 1.6, 0.65), radius=0.09, segments=6),
    ])


def stone():
    return node("Stone", [
        part("Rock", "sphere", "#a9a9b3", (0, 0.22, 0), (0, 20, 0), scale=(1.25, 0.85, 1), radius=0.38, segments=7),
        part("Moss", "sphere", "#7cc35a", (-0.12, 0.42, 0.05), (0, 20, 0), scale=(1.3, 0.35, 1), radius=0.2, segments=6),
        part("Pebble", "sphere", "#9a9aa5", (0.5, 0.09, 0.22), (0, 60, 0), scale=(1.2, 0.8, 1), radius=0.15, segments=6),
    ])


def main():
    os.makedirs(ROOT, exist_ok=True)
    out = [
        write("pig.json", pig("Pig")),
        write("leader_pig.json", leader_pig()),
        write("rival_pig.json", rival_pig()),
        write("farmer.json", farmer()),
        write("mud_small.json", mud("Mud Small", 1.25,
                                    splats=[(40, 1.55, 0.18), (150, 1.5, 0.13), (260, 1.6, 0.2), (320, 1.45, 0.1)],
                                    shines=[(0.35, 0.3, 0.09, 3.0), (0.62, 0.12, 0.05, 1.6), (-0.45, -0.35, 0.06, 2.4)])),
        write("mud_big.json", mud("Mud Big", 2.5,
                                  splats=[(20, 2.78, 0.2), (95, 2.8, 0.15), (170, 2.82, 0.22), (235, 2.76, 0.13),
                                          (300, 2.8, 0.18)],
                                  shines=[(0.8, 0.75, 0.14, 3.2), (1.3, 0.45, 0.07, 1.8), (-1.0, -0.6, 0.1, 2.6),
                                          (0.2, -1.25, 0.06, 2.0)], oval=0.96)),
        write("fence_big_mud.json", fence_big_mud()),
        write("fence_simple.json", fence_simple()),
        write("mud_arrow.json", mud_arrow()),
        write("decor_hay_bale.json", hay_bale()),
        write("decor_bush.json", bush()),
        write("decor_tree.json", tree()),
        write("decor_stone.json", stone()),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
