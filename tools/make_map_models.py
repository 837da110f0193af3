#!/usr/bin/env python3
"""Writes the farm map's buildings and animals (assets/templates/map/*.json): the
buildings' models and behaviour, and the animals on the game's own models.

A building's walls are one box that carries the paint target, its collider, its
navigation block and the four scan markers, all sized from the same numbers, so
the JSON is generated: edit this file and run it again

    python3 tools/make_map_models.py

Conventions: y up, +z forward, pivots at ground level, sizes in world units. A
building's front (door side) faces -z; the scan's rays come from the front.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_farm_models import node, part, r3  # noqa: E402
import json_style  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MAP = os.path.join(ASSETS, "templates", "map")

BARE_WALL = "#ebe3d3"   # unpainted boards
TRIM = "#fbf7ef"
DARK = "#5a3a2e"
GLASS = "#a9dcf2"


def write(folder, file_name, tree):
    return json_style.dump(os.path.join(folder, file_name), tree)


# ---------------------------------------------------------------- buildings

def gable_roof(w, d, h, rise, color, overhang=0.3):
    """Two wedges meeting at a ridge along z; their triangular ends face front and back."""
    half = w / 2 + overhang
    size = (d + 2 * overhang, rise, half)
    return node("Roof", [
        part("Left", "ramp", color, (-half / 2, rise / 2, 0), (0, 90, 0), size=size),
        part("Right", "ramp", color, (half / 2, rise / 2, 0), (0, -90, 0), size=size),
    ], pos=(0, h, 0))


def door(x, w, h, front, color, cross=True, y=0.0):
    kids = [part("Leaf", "box", color, (0, h / 2, 0), size=(w, h, 0.08))]
    frame = 0.09
    kids += [
        part("Top", "box", TRIM, (0, h + frame / 2, -0.02), size=(w + 2 * frame, frame, 0.1)),
        part("Left", "box", TRIM, (-w / 2 - frame / 2, h / 2, -0.02), size=(frame, h, 0.1)),
        part("Right", "box", TRIM, (w / 2 + frame / 2, h / 2, -0.02), size=(frame, h, 0.1)),
    ]
    if cross:
        diag = math.hypot(w, h) - 0.1
        angle = math.degrees(math.atan2(h, w))
        kids += [
            part("Brace A", "box", TRIM, (0, h / 2, -0.05), (0, 0, angle), size=(diag, 0.1, 0.04)),
            part("Brace B", "box", TRIM, (0, h / 2, -0.05), (0, 0, -angle), size=(diag, 0.1, 0.04)),
        ]
    return node("Door", kids, pos=(x, y, front - 0.05))


def window(name, x, y, front, size=0.7):
    return node(name, [
        part("Frame", "box", TRIM, size=(size + 0.16, size + 0.16, 0.06)),
        part("Glass", "box", GLASS, (0, 0, -0.03), size=(size, size, 0.04)),
        part("Bar", "box", TRIM, (0, 0, -0.05), size=(0.06, size, 0.03)),
    ], pos=(x, y, front - 0.04))


def scan_markers(w, h, d, lift):
    """T turned so that its local x runs along the front wall and its local z up it;
    M0 looks out of the wall (its forward is the building's -z), so the rays come
    from the front. The grid starts near the right edge and bottom (M1) and runs
    left to M2 and up to M3."""
    margin = 0.45
    return node("Scan", [
        node("M0", pos=(0, 1.0, 0), rot=(-90, 0, 0)),
        node("M1", pos=(w / 2 - margin, 0, margin)),
        node("M2", pos=(-w / 2 + margin - 0.1, 0, margin)),
        node("M3", pos=(0, 0, h - margin + 0.05)),
    ], pos=(0, lift, -d / 2), rot=(-90, 0, 0))


def building(name, w, h, d, paint, roof_color, rise, extras, lift=0.0):
    """The walls (painted, scanned, blocking the walk) and the parts on them."""
    center = (0, lift + h / 2, 0)
    uv_world = min(w, h)  # the stamp is round on the shorter side and wider on the longer one
    walls = [
        {"type": "MeshRenderer", "mesh": "box", "size": r3((w, h, d)), "center": r3(center), "color": BARE_WALL},
        {"type": "BoxCollider", "size": r3((w, h, d)), "center": r3(center)},
        {"type": "PaintTarget", "width": 128, "height": 128, "uvWorldSize": round(uv_world, 4),
         "channelColors": paint, "specular": 0.15, "shininess": 24},
        {"type": "MeshPaintSurface"},
        {"type": "NavGeometry", "shape": "Box", "center": r3(center), "size": r3((w + 0.4, h, d + 0.4))},
    ]
    front = -d / 2
    kids = [gable_roof(w, d, lift + h, rise, roof_color)]
    kids += extras(front)
    kids.append(scan_markers(w, h, d, lift))
    n = node(name, kids)
    n["layer"] = 9
    n["components"] = walls
    return {k: n[k] for k in ("name", "layer", "components", "children")}


def pigsty():
    w, h, d = 5.0, 2.8, 4.0
    paint = ["#f58fac", "#f79bb5", "#ef86a4", "#f9a9c0"]

    def extras(front):
        return [
            door(0.9, 1.1, 1.75, front, "#c26d83"),
            window("Window", -1.3, 1.6, front),
            node("Trough", [
                part("Box", "box", "#a8744c", (0, 0.2, 0), size=(1.6, 0.4, 0.6)),
                part("Mash", "box", "#d9b35a", (0, 0.4, 0), size=(1.4, 0.04, 0.45), shadows=False),
            ], pos=(-1.2, 0, front - 1.0)),
            part("Mud", "disc", "#6b4226", (1.3, 0.02, front - 1.7), scale=(1.3, 1, 0.9), radius=0.9,
                 segments=14, shadows=False),
        ]
    return building("Pigsty", w, h, d, paint, "#d2553f", 1.2, extras)


def sheep_barn():
    w, h, d = 6.0, 3.4, 4.6
    paint = ["#7db4e6", "#8bbfec", "#72a9dc", "#98c8f0"]

    def extras(front):
        return [
            door(0, 1.6, 2.2, front, "#4f86b8"),
            window("Window L", -2.0, 2.2, front, 0.6),
            window("Window R", 2.0, 2.2, front, 0.6),
            node("Hay", [
                part("Bale", "cylinder", "#f2cf6b", (0, 0.45, 0), (0, 0, 90), radius=0.45, height=1.0, segments=10),
                part("Band", "cylinder", "#c9963c", (0, 0.45, 0), (0, 0, 90), radius=0.46, height=0.08, segments=10),
            ], pos=(2.3, 0, front - 0.9)),
        ]
    return building("Sheep Barn", w, h, d, paint, "#6d7b8c", 1.5, extras)


def chicken_coop():
    w, h, d, lift = 4.2, 2.4, 3.4, 0.5
    paint = ["#ffd257", "#ffdb70", "#f6c945", "#ffe38a"]

    def extras(front):
        stilts = [part(f"Stilt {i}", "box", "#9b6a43", (x, lift / 2, z), size=(0.22, lift, 0.22))
                  for i, (x, z) in enumerate([(-1.9, -1.5), (1.9, -1.5), (-1.9, 1.5), (1.9, 1.5)])]
        ramp_len = 1.5
        angle = math.degrees(math.atan2(lift + 0.1, ramp_len))
        return stilts + [
            door(0.8, 0.8, 1.2, front, "#d49a2a", cross=False, y=lift),
            part("Plank", "box", "#b98a5a", (0.8, (lift + 0.1) / 2, front - ramp_len / 2 + 0.05), (-angle, 0, 0),
                 size=(0.7, 0.06, ramp_len + 0.1)),
            window("Window", -1.1, lift + 1.4, front, 0.55),
        ]
    return building("Chicken Coop", w, h, d, paint, "#e0523b", 1.1, extras, lift)


def cow_barn():
    w, h, d = 7.0, 4.0, 5.6
    paint = ["#d8473d", "#e05449", "#cc3d34", "#e5625a"]

    def extras(front):
        return [
            door(0, 2.4, 2.7, front, "#a8322b"),
            node("Loft", [
                part("Leaf", "box", "#a8322b", (0, 0, 0), size=(1.2, 1.0, 0.08)),
                part("Frame", "box", TRIM, (0, 0, 0.02), size=(1.42, 1.22, 0.06)),
            ], pos=(0, 3.3, front - 0.05)),
            window("Window L", -2.5, 2.0, front, 0.7),
            window("Window R", 2.5, 2.0, front, 0.7),
            node("Silo", [
                part("Tower", "cylinder", "#c9ccd3", (0, 2.6, 0), radius=1.0, height=5.2, segments=14),
                part("Band", "cylinder", "#a9adb6", (0, 3.6, 0), radius=1.02, height=0.14, segments=14),
                part("Dome", "sphere", "#8e98a6", (0, 5.2, 0), scale=(1, 0.6, 1), radius=1.02, segments=14),
            ], pos=(w / 2 + 1.1, 0, 0.8)),
        ]
    return building("Cow Barn", w, h, d, paint, "#575f6b", 1.7, extras)


# ---------------------------------------------------------------- animals

def animal(name, model, controller, kind, speed, radius):
    return {
        "name": name,
        "components": [
            {"type": "NavMeshAgent", "radius": radius, "speed": speed, "acceleration": 5, "angularSpeed": 260,
             "stoppingDistance": 0.3},
            {"type": "Animator", "controller": controller},
            {"type": "AnimalsOnMap", "_animalType": kind},
        ],
        "children": [{"template": model, "name": "Model"}],
    }


def main():
    os.makedirs(MAP, exist_ok=True)
    out = [
        write(MAP, "pigsty.json", pigsty()),
        write(MAP, "sheep_barn.json", sheep_barn()),
        write(MAP, "chicken_coop.json", chicken_coop()),
        write(MAP, "cow_barn.json", cow_barn()),
        write(MAP, "pig.json", animal("Pig", "templates/models/pig.json", "anim/pig.json", "Pig", 2.0, 0.35)),
        write(MAP, "sheep.json", animal("Sheep", "templates/models/sheep.json", "anim/sheep.json", "Sheep",
                                        1.6, 0.4)),
        write(MAP, "chicken.json", animal("Chicken", "templates/models/chicken.json", "anim/chicken.json",
                                          "Chicken", 2.2, 0.25)),
        write(MAP, "cow.json", animal("Cow", "templates/models/cow.json", "anim/walker.json", "Cow", 1.3, 0.5)),
    ]
    for p in out:
        print(os.path.relpath(p))


if __name__ == "__main__":
    sys.exit(main())
