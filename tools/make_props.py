#!/usr/bin/env python3
"""Writes the field's props, cows and decorations: their models (pure meshes, under
assets/templates/models/), the templates that make them play (bodies, colliders and
behaviours, under assets/templates/) and the clips whose keys repeat (walk cycles, wing
beats, the loudspeaker's thump). Levels place the templates by hand.

    python3 tools/make_props.py      (or tools/make_assets.py, which runs every generator)

Props have a holder at ground level and a body above it: a rigid body turns about its
object's pivot, so the pivot of a ball or a pumpkin is its centre. The paint bucket's
pivot stands above its round foot, so that once let go it topples over by itself.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_farm_models import node, part, r3  # noqa: E402
from make_sprites import Painter, ellipse, png_bytes, poly, segment, union  # noqa: E402
import json_style  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MUD, MUD_EDGE, MUD_SHINE = "#4e2f1b", "#3b2213", "#a3897a"


def write(rel, data, indent=2):
    return json_style.dump(os.path.join(ASSETS, rel), data, indent)


def ring(n, radius, y, fn):
    """n parts around the y axis at `radius`, fn(i, angle_degrees, position) -> part."""
    out = []
    for i in range(n):
        a = i * 360 / n
        out.append(fn(i, a, (radius * math.sin(math.radians(a)), y, radius * math.cos(math.radians(a)))))
    return out


# ---------------------------------------------------------------- prop models (centred on the body's pivot)

BALL_R = 0.45


def ball():
    # A beach ball: red, with a white and a blue band crossing and yellow caps.
    return node("Ball", [
        part("Shell", "sphere", "#ff5a5f", radius=BALL_R, segments=14),
        part("Band White", "torus", "#ffffff", scale=(1, 1.6, 1), radius=BALL_R - 0.01, tube=0.035, segments=20),
        part("Band Blue", "torus", "#3fa7ff", rot=(0, 0, 90), scale=(1, 1.6, 1), radius=BALL_R - 0.01, tube=0.035,
             segments=20),
        part("Cap Top", "sphere", "#ffd23f", (0, BALL_R - 0.02, 0), scale=(1, 0.35, 1), radius=0.09, segments=8),
        part("Cap Bottom", "sphere", "#ffd23f", (0, -BALL_R + 0.02, 0), scale=(1, 0.35, 1), radius=0.09, segments=8),
    ])


PUMPKIN_R = 0.52


def pumpkin():
    # Ribs around a squat core, a curved stem and a leaf.
    ribs = ring(8, PUMPKIN_R * 0.45, 0, lambda i, a, p: part(
        f"Rib {i + 1}", "sphere", "#ff8c1a" if i % 2 else "#ff9f33", p, (0, a, 0), scale=(0.62, 0.86, 1),
        radius=PUMPKIN_R, segments=10))
    return node("Pumpkin", [
        part("Core", "sphere", "#f57c00", scale=(1, 0.85, 1), radius=PUMPKIN_R * 0.95, segments=10),
    ] + ribs + [
        part("Stem", "cylinder", "#6b8e23", (0.02, PUMPKIN_R * 0.85, 0), (0, 0, -14), radius=0.05, height=0.2,
             segments=6),
        part("Leaf", "sphere", "#7cc35a", (0.12, PUMPKIN_R * 0.78, 0.06), (0, 35, -20), scale=(1, 0.18, 0.55),
             radius=0.14, segments=6),
    ])


CRATE = 0.9


def crate():
    # A slatted wooden crate: a pale box with darker edges and a cross on each side.
    h = CRATE / 2
    edges = []
    for sx in (-1, 1):
        for sz in (-1, 1):
            edges.append(part(f"Post {len(edges) + 1}", "box", "#a86f3f", (sx * (h - 0.04), 0, sz * (h - 0.04)),
                              size=(0.1, CRATE + 0.02, 0.1)))
    for sy in (-1, 1):
        for axis in ("x", "z"):
            for s in (-1, 1):
                pos = (0, sy * (h - 0.04), s * (h - 0.04)) if axis == "x" else (s * (h - 0.04), sy * (h - 0.04), 0)
                size = (CRATE + 0.02, 0.1, 0.1) if axis == "x" else (0.1, 0.1, CRATE + 0.02)
                edges.append(part(f"Rim {len(edges) - 3}", "box", "#a86f3f", pos, size=size))
    crosses = []
    for i, yaw in enumerate((0, 90, 180, 270)):
        a = math.radians(yaw)
        pos = (math.sin(a) * (h + 0.005), 0, math.cos(a) * (h + 0.005))
        crosses.append(part(f"Slat {i + 1}", "box", "#b87a45", pos, (0, yaw, 45), size=(CRATE * 1.2, 0.09, 0.03)))
    return node("Crate", [part("Box", "box", "#e0b57a", size=(CRATE, CRATE, CRATE))] + edges + crosses)


BUCKET_K = 1.35         # the pail's size against the one drawn below
BUCKET_FOOT = 0.26 * BUCKET_K     # radius of the round foot
BUCKET_PIVOT = 0.64 * BUCKET_K    # body pivot above the ground: above the foot's centre, so it topples


def paint_bucket():
    # A blue pail brimful of mud paint running over its rim, on a rounded foot; drawn at
    # unit size about its pivot and scaled up as a whole.
    y0 = -0.64  # ground level in the pail's own space
    drips = ring(5, 0.3, y0 + 0.7, lambda i, a, p: part(
        f"Drip {i + 1}", "box", MUD, p, (0, a, 0), size=(0.08, 0.16 + 0.07 * (i % 3), 0.03), shadows=False))
    return node("Paint Bucket", [
        part("Foot", "sphere", "#2f7dff", (0, y0 + 0.26, 0), scale=(1, 0.6, 1), radius=0.26, segments=10),
        part("Pail", "cylinder", "#3f8cff", (0, y0 + 0.45, 0), radius=0.3, height=0.62, segments=12),
        part("Stripe", "cylinder", "#ffffff", (0, y0 + 0.5, 0), radius=0.305, height=0.08, segments=12),
        part("Rim", "torus", "#2a6fe0", (0, y0 + 0.76, 0), radius=0.3, tube=0.035, segments=14),
        part("Paint", "disc", MUD, (0, y0 + 0.74, 0), radius=0.28, segments=12, shadows=False),
        part("Shine", "disc", MUD_SHINE, (0.08, y0 + 0.745, 0.06), (0, 30, 0), scale=(2.2, 1, 1), radius=0.04,
             segments=8, shadows=False),
        part("Handle", "torus", "#8e9aa8", (0, y0 + 0.8, 0), (90, 0, 0), scale=(1, 1, 0.7), radius=0.3, tube=0.02,
             segments=14),
    ] + drips, scale=BUCKET_K)


def paint_spill():
    # The paint that ran over at the bucket's foot: a glossy puddle with splashes.
    kids = [
        part("Edge", "disc", MUD_EDGE, (0, 0.012, 0), scale=(1, 1, 0.8), radius=1.05, segments=16, shadows=False),
        part("Puddle", "disc", MUD, (0, 0.02, 0), scale=(1, 1, 0.78), radius=1.0, segments=16, shadows=False),
        part("Shine", "disc", MUD_SHINE, (0.35, 0.03, -0.2), (0, 30, 0), scale=(3, 1, 1), radius=0.07, segments=8,
             shadows=False),
    ]
    for i, (ang, dist, r) in enumerate([(30, 1.2, 0.16), (140, 1.1, 0.12), (230, 1.25, 0.18), (310, 1.05, 0.1)]):
        a = math.radians(ang)
        kids.append(part(f"Splash {i + 1}", "disc", MUD, (math.sin(a) * dist, 0.016, math.cos(a) * dist * 0.8),
                         radius=r, segments=8, shadows=False))
    return node("Paint Spill", kids)


def flowers():
    # A clump of daisies and tulips: gone under the first dirty pig.
    kinds = [("#ffffff", "#ffd23f"), ("#ff6fa8", "#ffe46b"), ("#b58cff", "#ffffff"), ("#ffd23f", "#ff8c1a"),
             ("#ff5a6e", "#ffe46b")]
    spots = [(0, 0, 0.42), (0.28, 0.12, 0.34), (-0.25, 0.18, 0.3), (0.12, -0.27, 0.36), (-0.2, -0.2, 0.27)]
    kids = [part("Leaves", "sphere", "#5cc75a", (0, 0.06, 0), scale=(1, 0.3, 1), radius=0.42, segments=8)]
    for i, ((x, z, h), (petal, heart)) in enumerate(zip(spots, kinds)):
        petals = ring(5, 0.07, 0, lambda j, a, p: part(f"Petal {j + 1}", "sphere", petal, p, scale=(1, 0.35, 1),
                                                        radius=0.055, segments=6, shadows=False))
        kids.append(node(f"Flower {i + 1}", [
            part("Stem", "cylinder", "#4aa83b", (0, -h / 2, 0), radius=0.018, height=h, segments=5),
            part("Heart", "sphere", heart, scale=(1, 0.6, 1), radius=0.04, segments=6),
        ] + petals, pos=(x, h, z), rot=(8 * (i % 3 - 1), 0, 6 * (1 - i % 3))))
    return node("Flowers", kids, scale=1.5)


# ---------------------------------------------------------------- cow

COW_WHITE, COW_SPOT, COW_PINK, COW_HOOF, HORN = "#fbf7f0", "#3a3336", "#f7b5c0", "#5a4a42", "#f2e6c8"
EYE = "#2a1a1e"
COW_BODY_Y = 1.0


def cow_leg(name, x, z):
    # Pivot at the hip so the clips swing the whole leg.
    return node(name, [
        part("Leg", "cylinder", COW_WHITE, (0, -0.36, 0), radius=0.11, height=0.66, segments=8),
        part("Sock", "cylinder", COW_SPOT, (0, -0.6, 0), radius=0.115, height=0.16, segments=8),
        part("Hoof", "cylinder", COW_HOOF, (0, -0.72, 0), radius=0.12, height=0.08, segments=8),
    ], pos=(x, -0.26, z))


def cow_head():
    # The head turns about its neck (its pivot) and looks along its own +z.
    return node("Head", [
        part("Skull", "box", COW_WHITE, (0, 0.05, 0.22), size=(0.42, 0.42, 0.46)),
        part("Blaze", "box", COW_SPOT, (0.12, 0.2, 0.3), size=(0.2, 0.14, 0.32), shadows=False),
        part("Muzzle", "box", COW_PINK, (0, -0.1, 0.5), size=(0.46, 0.26, 0.2)),
        part("NostrilL", "sphere", "#c97c8a", (-0.1, -0.07, 0.6), radius=0.035, segments=6, shadows=False),
        part("NostrilR", "sphere", "#c97c8a", (0.1, -0.07, 0.6), radius=0.035, segments=6, shadows=False),
        part("EyeL", "sphere", EYE, (-0.18, 0.14, 0.42), radius=0.045, segments=6),
        part("EyeR", "sphere", EYE, (0.18, 0.14, 0.42), radius=0.045, segments=6),
        part("EarL", "sphere", COW_WHITE, (-0.3, 0.14, 0.16), (0, 0, 20), scale=(1, 0.35, 0.6), radius=0.14,
             segments=6),
        part("EarR", "sphere", COW_WHITE, (0.3, 0.14, 0.16), (0, 0, -20), scale=(1, 0.35, 0.6), radius=0.14,
             segments=6),
        part("HornL", "cone", HORN, (-0.15, 0.33, 0.14), (0, 0, 25), radius=0.05, height=0.18, segments=6),
        part("HornR", "cone", HORN, (0.15, 0.33, 0.14), (0, 0, -25), radius=0.05, height=0.18, segments=6),
        part("Bell", "sphere", "#ffcf3a", (0, -0.32, 0.1), radius=0.07, segments=8),
    ], pos=(0, 0.3, 0.72))


def cow():
    spots = [((0.26, 0.12, 0.2), 0.2), ((-0.3, 0.05, -0.2), 0.24), ((0.2, -0.05, -0.45), 0.16),
             ((-0.1, 0.3, 0.35), 0.15)]
    body = node("Body", [
        part("Barrel", "capsule", COW_WHITE, rot=(90, 0, 0), radius=0.42, height=1.5, segments=12),
    ] + [part(f"Spot {i + 1}", "sphere", COW_SPOT, (p[0] * 1.6, p[1], p[2] * 1.3), scale=(0.5, 1, 1.2) if p[0] > 0 else
              (0.5, 1, 1.3), radius=r * 1.4, segments=8)
         for i, (p, r) in enumerate(spots)] + [
        part("Udder", "sphere", COW_PINK, (0, -0.38, -0.35), scale=(1, 0.7, 1), radius=0.16, segments=8),
        node("Tail", [
            part("Rope", "cylinder", COW_WHITE, (0, -0.25, 0), radius=0.03, height=0.5, segments=5),
            part("Tuft", "sphere", COW_SPOT, (0, -0.52, 0), scale=(1, 1.5, 1), radius=0.07, segments=6),
        ], pos=(0, 0.2, -0.82), rot=(15, 0, 0)),
        cow_leg("LegFL", -0.24, 0.45), cow_leg("LegFR", 0.24, 0.45),
        cow_leg("LegBL", -0.24, -0.45), cow_leg("LegBR", 0.24, -0.45),
        cow_head(),
    ], pos=(0, COW_BODY_Y, 0))
    return node("Cow", [body])


# ---------------------------------------------------------------- windmill, loudspeaker, birds

SAILS_AT = (0, 3.3, -0.72)


def windmill_sails():
    # Four sails about a hub; they turn about the hub's own up axis, which the template
    # points out of the tower's front (-z, toward the field's camera).
    sails = []
    for i in range(4):
        blade = node(f"Blade {i + 1}", [
            part("Spar", "box", "#8a5a2b", (0, 0, 1.05), size=(0.08, 0.06, 2.1)),
            part("Sail", "box", "#fff6e0", (0.2, 0, 1.25), size=(0.36, 0.03, 1.5)),
            part("Edge", "box", "#e0415a", (0.39, 0, 1.25), size=(0.04, 0.04, 1.5), shadows=False),
        ], rot=(0, i * 90, 0))
        sails.append(blade)
    return node("Windmill Sails", [part("Hub", "cylinder", "#6b3f22", (0, 0.05, 0), radius=0.18, height=0.2,
                                         segments=10)] + sails)


def windmill():
    stone, stone_dark, cap = "#e8dcc8", "#cbbba0", "#e8473b"
    return node("Windmill", [
        part("Tower", "cylinder", stone, (0, 1.5, 0), radius=0.75, height=3.0, segments=10),
        part("Base", "cylinder", stone_dark, (0, 0.15, 0), radius=0.85, height=0.3, segments=10),
        part("Cap", "cone", cap, (0, 3.45, 0), radius=0.95, height=0.95, segments=10),
        part("Door", "box", "#8a5a2b", (0, 0.5, -0.73), size=(0.45, 0.8, 0.06)),
        part("Window", "box", "#6fc3ff", (0, 2.0, -0.74), size=(0.3, 0.3, 0.04), shadows=False),
    ])


SPEAKER_MOUTH = (0, 2.77, 0.62)  # the horn's mouth, from the speaker's foot


def speaker():
    # A loudspeaker on a post, its horn aimed forward and a little up over the field;
    # the clip thumps the horn's mouth wide.
    horn = node("Horn", [
        part("Cone", "cone", "#f4f1ea", (0, 0, 0.25), (-90, 0, 0), radius=0.4, height=0.5, segments=12),
        part("Mouth", "torus", "#e0415a", (0, 0, 0.5), (90, 0, 0), radius=0.4, tube=0.045, segments=14),
        part("Driver", "cylinder", "#3a3f52", (0, 0, -0.05), (90, 0, 0), radius=0.15, height=0.2, segments=10),
    ], pos=(0, 2.6, 0.15), rot=(-20, 0, 0))
    return node("Speaker", [
        part("Post", "cylinder", "#9b6a43", (0, 1.3, 0), radius=0.08, height=2.6, segments=7),
        part("Bracket", "box", "#5b4636", (0, 2.55, 0.05), size=(0.22, 0.14, 0.3)),
        part("Foot", "cylinder", "#7d93a6", (0, 0.05, 0), radius=0.3, height=0.1, segments=10),
        horn,
    ])


BIRDS = [((0, 0, 0), 1.0), ((-0.9, 0.3, -0.7), 0.8), ((0.8, -0.2, -0.9), 0.85)]


def birds():
    flock = []
    for i, (p, k) in enumerate(BIRDS):
        flock.append(node(f"Bird {i + 1}", [
            part("Body", "sphere", "#3a3f52", scale=(0.6, 0.5, 1.3), radius=0.22 * k, segments=8),
            part("Beak", "cone", "#ffb020", (0, 0, 0.3 * k), (90, 0, 0), radius=0.05 * k, height=0.12 * k, segments=5),
            node("WingL", [part("Feathers", "box", "#4d556e", (-0.3 * k, 0, 0), size=(0.6 * k, 0.03, 0.22 * k))]),
            node("WingR", [part("Feathers", "box", "#4d556e", (0.3 * k, 0, 0), size=(0.6 * k, 0.03, 0.22 * k))]),
        ], pos=p))
    return node("Birds", flock)


# ---------------------------------------------------------------- templates

PHYSICS_PROP = {"type": "Rigidbody", "isKinematic": True, "angularDrag": 0.6, "drag": 0.4}


def prop(name, model, kind, body_y, solid, trigger, mass, extra_children=None, body_rot=None, rolls=False):
    """A holder at ground level with the prop's body at body_y above it; a prop that rolls
    keeps going (the kicked ball has to reach a cow)."""
    physics = dict(PHYSICS_PROP, mass=mass)
    if rolls:
        physics.update(drag=0.05, angularDrag=0.1)
    body = {
        "name": "Body", "position": [0, body_y, 0],
        "components": [physics, solid, dict(trigger, isTrigger=True),
                       {"type": "DestroyablesLogic", "_type": kind}],
        "children": [{"template": f"templates/models/{model}", "name": "Model"}],
    }
    if body_rot:
        body["rotation"] = r3(body_rot)
    return {"name": name, "children": [body] + (extra_children or [])}


def cow_template():
    head = "Model/Body/Head"
    return {
        "name": "Cow",
        "components": [
            {"type": "ClipPlayer", "clip": "anim/clips/cow_back.json", "playOnEnable": False},
            {"type": "CowBehaviour", "headTransform": {"ref": head}, "headCollider": {"ref": "Head Trigger"},
             "backAnimation": {"ref": ""}},
        ],
        "children": [
            {"template": "templates/models/cow.json", "name": "Model"},
            # Only cow heads stand on layer 14: props that touch it make the cow back away.
            {"name": "Head Trigger", "layer": 14, "position": [0, COW_BODY_Y + 0.35, 1.0],
             "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.75}]},
        ],
    }


def windmill_template():
    return {
        "name": "Windmill",
        "children": [
            {"template": "templates/models/windmill.json", "name": "Model"},
            {"template": "templates/models/windmill_sails.json", "name": "Sails", "position": list(SAILS_AT),
             "rotation": [-90, 0, 0], "components": [{"type": "TowerWindmill"}]},
        ],
    }


def speaker_template():
    return {
        "name": "Speaker",
        "components": [
            {"type": "ClipPlayer", "clip": "anim/clips/speaker_thump.json"},
            # Levels set fxSpawnPosition to the world point in front of each speaker's horn.
            {"type": "SpeakerAnimationEvents", "gameplaySettings": "settings/gameplay.json",
             "fxSpawnPosition": list(SPEAKER_MOUTH), "fxSpawnRotation": [40, 0, 0]},
        ],
        "children": [{"template": "templates/models/speaker.json", "name": "Model"}],
    }


def birds_template():
    return {
        "name": "Birds",
        "components": [{"type": "ClipPlayer", "clip": "anim/clips/birds_fly_over.json"},
                       {"type": "AnimationsEvents"}],
        "children": [{"template": "templates/models/birds.json", "name": "Model"}],
    }


# ---------------------------------------------------------------- clips

def curve(path, prop_name, keys, interpolation="smooth", relative=True):
    c = {"path": path, "property": prop_name}
    if relative:
        c["relative"] = True
    c["interpolation"] = interpolation
    c["keys"] = [[round(t, 4), r3(v) if isinstance(v, (list, tuple)) else round(v, 4)] for t, v in keys]
    return c


def swing(path, amplitude, length, phase=0.0, axis=0, steps=4):
    keys = []
    for i in range(steps + 1):
        t = length * i / steps
        v = [0, 0, 0]
        v[axis] = amplitude * math.sin(math.tau * (i / steps + phase))
        keys.append((t, v))
    return curve(path, "rotation", keys)


def cow_back_clip():
    # Backing away: the legs step backwards, the tail swishes and the head tosses.
    n = 0.5
    return {"type": "AnimationClip", "name": "cow_back", "length": n, "loop": True, "curves": [
        swing("LegFL", 28, n), swing("LegBR", 28, n), swing("LegFR", 28, n, 0.5), swing("LegBL", 28, n, 0.5),
        swing("Tail", 35, n, 0.25, axis=2), swing("Body", 3, n, 0.0, axis=2),
    ]}


def speaker_thump_clip():
    # The horn kicks on the beat; the notes puff out with the kick.
    n = 1.6
    keys = [(0, [1, 1, 1]), (0.08, [1.25, 1.25, 0.8]), (0.3, [1, 1, 1]), (0.8, [1, 1, 1]), (0.88, [1.18, 1.18, 0.85]),
            (1.1, [1, 1, 1]), (n, [1, 1, 1])]
    return {"type": "AnimationClip", "name": "speaker_thump", "length": n, "loop": True,
            "curves": [curve("Horn", "scale", keys)],
            "events": [{"time": 0.08, "method": "SpawnMusicParticle"}]}


def birds_fly_over_clip():
    # The flock crosses the sky once over the field, beating its wings, then is done.
    n = 9.0
    path = [(0, [-24, 7, 10]), (n / 2, [0, 8, 2]), (n, [24, 7.5, -6])]
    curves = [curve("", "position", path, "linear", relative=False),
              curve("", "rotation", [(0, [0, 112, 0]), (n, [0, 112, 0])], "step", relative=False)]
    beat = 0.36
    for i in range(len(BIRDS)):
        keys_l, keys_r = [], []
        t, k = 0.0, 0
        while t <= n + 1e-6:
            a = 35 if k % 2 == 0 else -25
            keys_l.append((t, [0, 0, a]))
            keys_r.append((t, [0, 0, -a]))
            t += beat / 2
            k += 1
        curves.append(curve(f"Bird {i + 1}/WingL", "rotation", keys_l))
        curves.append(curve(f"Bird {i + 1}/WingR", "rotation", keys_r))
    return {"type": "AnimationClip", "name": "birds_fly_over", "length": n, "loop": False, "curves": curves,
            "events": [{"time": 1, "normalized": True, "method": "DisableObject"}]}


# ---------------------------------------------------------------- the note picture

def note_png():
    """A white pair of beamed quavers with a soft dark rim: the particles tint it."""
    g = Painter()
    heads = union(ellipse((40, 34), (17, 12)), ellipse((92, 44), (17, 12)))
    stems = union(segment((55, 36), (55, 100), 5), segment((107, 46), (107, 110), 5))
    beam = poly([(52, 92), (110, 102), (110, 118), (52, 108)], 2)
    shape = union(heads, stems, beam)
    g.outlined(shape, (1, 1, 1, 1), (0.35, 0.2, 0.45, 0.55), 4)
    path = os.path.join(ASSETS, "textures", "note.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(g))
    return path


def main():
    spill = {"name": "Paint Spill", "position": [0.75, 0, 0],
             "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.9, "center": [0, 0.2, 0]},
                            {"type": "MudSettings", "mudType": "Small"}],
             "children": [{"template": "templates/models/prop_paint_spill.json", "name": "Model"}]}
    out = [
        note_png(),
        write("templates/models/prop_ball.json", ball()),
        write("templates/models/prop_pumpkin.json", pumpkin()),
        write("templates/models/prop_crate.json", crate()),
        write("templates/models/prop_paint_bucket.json", paint_bucket()),
        write("templates/models/prop_paint_spill.json", paint_spill()),
        write("templates/models/prop_flowers.json", flowers()),
        write("templates/models/cow.json", cow()),
        write("templates/models/windmill.json", windmill()),
        write("templates/models/windmill_sails.json", windmill_sails()),
        write("templates/models/speaker.json", speaker()),
        write("templates/models/birds.json", birds()),
        write("templates/prop_ball.json", prop(
            "Ball", "prop_ball.json", "Ball", BALL_R,
            {"type": "SphereCollider", "radius": BALL_R}, {"type": "SphereCollider", "radius": 0.65}, 0.3,
            rolls=True), 1),
        write("templates/prop_pumpkin.json", prop(
            "Pumpkin", "prop_pumpkin.json", "Pumpkin", PUMPKIN_R * 0.9,
            {"type": "SphereCollider", "radius": PUMPKIN_R * 0.9}, {"type": "SphereCollider", "radius": 0.65}, 2), 1),
        write("templates/prop_crate.json", prop(
            "Crate", "prop_crate.json", "UpAndZeroScale", CRATE / 2,
            {"type": "BoxCollider", "size": [CRATE] * 3}, {"type": "BoxCollider", "size": [1.2, 1.0, 1.2]}, 1), 1),
        # Tilted a little on its round foot: once let go it falls over onto its spill.
        write("templates/prop_paint_bucket.json", prop(
            "Paint Bucket", "prop_paint_bucket.json", "PaintBucket", BUCKET_PIVOT,
            {"type": "SphereCollider", "radius": BUCKET_FOOT, "center": [0, BUCKET_FOOT - BUCKET_PIVOT, 0]},
            {"type": "BoxCollider", "size": [0.9, 1.0, 0.9], "center": [0, 0.45 - BUCKET_PIVOT, 0]}, 1,
            extra_children=[spill], body_rot=(0, 0, -4)), 1),
        write("templates/prop_flowers.json", {
            "name": "Flowers",
            "components": [dict(PHYSICS_PROP, mass=0.2),
                           {"type": "BoxCollider", "isTrigger": True, "size": [0.9, 0.6, 0.9], "center": [0, 0.3, 0]},
                           {"type": "DestroyablesLogic", "_type": "SimpleDestroy"}],
            "children": [{"template": "templates/models/prop_flowers.json", "name": "Model"}]}, 1),
        write("templates/cow.json", cow_template(), 1),
        write("templates/windmill.json", windmill_template(), 1),
        write("templates/speaker.json", speaker_template(), 1),
        write("templates/birds.json", birds_template(), 1),
        write("anim/clips/cow_back.json", cow_back_clip()),
        write("anim/clips/speaker_thump.json", speaker_thump_clip()),
        write("anim/clips/birds_fly_over.json", birds_fly_over_clip()),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
