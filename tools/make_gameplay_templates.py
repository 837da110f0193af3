#!/usr/bin/env python3
"""Writes the gameplay templates (pigs, mud, fences, arrow) and the standard levels.

The visual models come from assets/templates/models/ (see make_farm_models.py); this script
adds what makes them play: colliders, agents, behaviours, and places them in the levels.
Run it again after changing a model or a level below: it rewrites the files it owns.
"""
import copy
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MODELS = os.path.join(ROOT, "templates", "models")


def load_model(name):
    with open(os.path.join(MODELS, name)) as f:
        return json.load(f)


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def r3(v):
    return [round(x, 4) for x in v]


# ---- pigs -------------------------------------------------------------------------------

def pig_template():
    return {
        "name": "Pig", "layer": 11,
        "components": [
            {"type": "NavMeshAgent", "radius": 0.4, "speed": 2.2, "acceleration": 6, "angularSpeed": 300,
             "stoppingDistance": 0.1},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.5, "center": [0, 0.45, 0.05]},
            {"type": "Animator", "controller": "anim/pig.json"},
            {"type": "OffscreenTarget", "icon": "pig", "color": "#ff7aa2", "offset": [0, 0.6, 0]},
            {"type": "PigBehaviour"},
        ],
        "children": [{"template": "templates/models/pig.json", "name": "Model"}],
    }


def crowd_slots(count=30):
    # A tidy wedge behind the leader: short rows near it, wider ones further back.
    rows = [3, 4, 5, 5, 5, 5, 3]
    slots, z = [], -1.15
    for n in rows:
        for i in range(n):
            x = (i - (n - 1) / 2) * 0.9
            slots.append({"name": f"Slot {len(slots) + 1}", "position": r3([x, 0, z])})
            if len(slots) == count:
                return slots
        z -= 0.85
    return slots


def player_template():
    skins = [{"shopIcon": "skins/00", "questType": "CompleteFirstLevel"}]
    quests = ["CompleteBonusLevel", "HitAnyPumpkin", "HitChicken", "HitCow", "HitTheFarmer", "CompleteAllTutors",
              "CompleteBonusLevelCollectChickens", "CompleteBonusLevelDestroyRoom", "Complete25Levels",
              "Complete40Levels", "CompleteFirstLevel"]
    for i in range(1, 12):
        skins.append({"accessory": {"ref": f"Model/Body/Head/Accessories/Skin {i}"}, "shopIcon": f"skins/{i:02d}",
                      "questType": quests[i - 1]})
    dust = {
        "name": "Dust Trail", "position": [0, 0.05, -0.5],
        "components": [{
            "type": "ParticleSystem", "loop": True, "playOnAwake": False, "duration": 1,
            "startLifetime": [0.4, 0.7], "startSpeed": [0.3, 0.8], "startSize": [0.25, 0.5],
            "startColor": [0.9, 0.84, 0.7, 0.7], "startColorAlt": [0.96, 0.92, 0.82, 0.7],
            "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}],
            "sizeOverLifetime": {"start": 0.6, "end": 1.5}, "gravityModifier": -0.03, "drag": 2,
            "rateOverTime": 0, "shape": {"type": "circle", "radius": 0.3}, "maxParticles": 60}],
    }
    drips = {
        "name": "Mud Drips", "position": [0, 0.5, 0],
        "components": [{
            "type": "ParticleSystem", "loop": True, "playOnAwake": False, "duration": 1,
            "startLifetime": [0.3, 0.6], "startSpeed": [0.5, 1.5], "startSize": [0.1, 0.22],
            "startColor": [0.3, 0.18, 0.09, 1], "startColorAlt": [0.42, 0.26, 0.14, 1],
            "gravityModifier": 1, "rateOverTime": 14, "shape": {"type": "hemisphere", "radius": 0.35},
            "maxParticles": 40}],
    }
    return {
        "name": "Player", "layer": 10,
        "components": [
            {"type": "NavMeshAgent", "radius": 0.5, "speed": 0, "updateRotation": False},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.75, "center": [0, 0.5, 0.15]},
            {"type": "Animator", "controller": "anim/pig.json"},
            {"type": "PlayerBehaviour",
             "mainPlayerRenderer": {"ref": "Model/Body"},
             "mainPlayerAnimator": {"ref": ""},
             "playersArrow": {"ref": "Model/Players Arrow"},
             "dustDuringRun": {"ref": "Dust Trail"},
             "getInMudParticles": {"ref": "Mud Drips"}},
            {"type": "PlayerTrigger"},
            {"type": "MainPlayerSettings", "crowdPositionsParent": {"ref": "Crowd Positions"}, "playersSkins": skins},
        ],
        "children": [
            {"template": "templates/models/leader_pig.json", "name": "Model"},
            {"name": "Crowd Positions", "children": crowd_slots()},
            dust, drips,
        ],
    }


# ---- mud, fences, arrow -----------------------------------------------------------------

def mud_template(kind):
    radius = 1.2 if kind == "Small" else 2.4
    return {
        "name": f"Mud {kind}",
        "components": [
            {"type": "SphereCollider", "isTrigger": True, "radius": radius, "center": [0, 0.2, 0]},
            {"type": "MudSettings", "mudType": kind},
        ],
        "children": [{"template": f"templates/models/mud_{kind.lower()}.json", "name": "Model"}],
    }


def fence_big_template():
    model = load_model("fence_big_mud.json")
    parts = []
    for child in model["children"]:
        part = copy.deepcopy(child)
        part.setdefault("components", [])
        part["components"] += [
            {"type": "BoxCollider", "enabled": False, "center": [0, 0.5, 0.02], "size": [1.14, 1.0, 0.2]},
            {"type": "Rigidbody", "isKinematic": True},
        ]
        parts.append(part)
    names = [p["name"] for p in parts]
    return {
        "name": "Fence Big Mud",
        "components": [
            # Touching the fence from outside: the trigger reaches past the carved area.
            {"type": "SphereCollider", "isTrigger": True, "radius": 4.3, "center": [0, 0.5, 0]},
            {"type": "NavMeshObstacle", "shape": "Cylinder", "radius": 3.35, "height": 1.2, "center": [0, 0.5, 0]},
            {"type": "ZaborBehaviour", "simpleZabor": False,
             "partsTransforms": [{"ref": n} for n in names],
             "partsColliders": [{"ref": n} for n in names],
             "partsRidigbodies": [{"ref": n} for n in names],
             "partsRenderers": [{"ref": f"{n}/Rail Top"} for n in names]},
        ],
        "children": parts,
    }


def fence_simple_template():
    model = load_model("fence_simple.json")
    parts = []
    for i, child in enumerate(model["children"]):
        mesh = copy.deepcopy(child)
        pos = mesh.pop("position", [0, 0, 0])
        mesh["position"] = [0, 0, 0]
        mesh["name"] = "Mesh"
        size = [0.25, 0.9, 0.25] if child["name"].startswith("Post") else [4.2, 0.1, 0.12]
        parts.append({
            "name": f"Part {i + 1}", "position": pos,
            "components": [{"type": "BoxCollider", "enabled": False, "size": size},
                           {"type": "Rigidbody", "isKinematic": True}],
            "children": [mesh]})
    names = [p["name"] for p in parts]
    return {
        "name": "Fence Simple",
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.5, 0], "size": [5.0, 1.0, 2.0]},
            {"type": "NavMeshObstacle", "shape": "Box", "center": [0, 0.5, 0], "size": [4.4, 1.0, 0.4]},
            {"type": "ZaborBehaviour", "simpleZabor": True,
             "partsTransforms": [{"ref": n} for n in names],
             "partsColliders": [{"ref": n} for n in names],
             "partsRidigbodies": [{"ref": n} for n in names],
             "partsRenderers": [{"ref": f"{n}/Mesh"} for n in names]},
        ],
        "children": parts,
    }


def arrow_template():
    return {
        "name": "Mud Direction Arrow", "position": [0, 0.4, 0], "scale": 0.6,
        "components": [{"type": "ShowMudDirectionArrow"}],
        "children": [{"template": "templates/models/mud_arrow.json", "name": "Model"}],
    }


# ---- levels -----------------------------------------------------------------------------

DECOR = ["decor_tree", "decor_bush", "decor_hay_bale", "decor_stone"]


def ring(n, radius, start=0.0):
    return [(radius * math.sin(math.radians(start + 360 * i / n)), radius * math.cos(math.radians(start + 360 * i / n)))
            for i in range(n)]


def level(name, shape, radius, pigs, big_mud=None, fenced=False, small_muds=(), fences=(), spawn=None, dirt=1.4):
    spawn = spawn or [0, 0, -radius * 0.6]
    ground_mesh = {"type": "MeshRenderer", "mesh": "disc" if shape == "Round" else "box", "color": "#8fd16a",
                   "castShadows": False}
    nav = {"type": "NavGeometry"}
    if shape == "Round":
        ground_mesh.update({"radius": radius, "segments": 64})
        nav.update({"shape": "Disc", "radius": radius, "segments": 48})
        edge = {"name": "Field Edge", "position": [0, -0.26, 0],
                "components": [{"type": "MeshRenderer", "mesh": "cylinder", "radius": radius + 0.6, "height": 0.5,
                                "segments": 64, "color": "#c9a66b"}]}
    else:
        ground_mesh.update({"size": [2 * radius, 0.02, 2 * radius], "position": [0, -0.01, 0]})
        ground_mesh.pop("position")
        nav.update({"shape": "Box", "size": [2 * radius, 0.02, 2 * radius]})
        edge = {"name": "Field Edge", "position": [0, -0.26, 0],
                "components": [{"type": "MeshRenderer", "mesh": "box", "size": [2 * radius + 1.2, 0.5, 2 * radius + 1.2],
                                "color": "#c9a66b"}]}
    children = [
        {"name": "Ground", "layer": 9, "components": [
            ground_mesh, nav,
            {"type": "BoxCollider", "center": [0, -0.1, 0], "size": [2 * radius + 2, 0.2, 2 * radius + 2]},
            {"type": "NavMeshSurface", "agentRadius": 0.35},
            {"type": "SurfaceAwake"}]},
        edge,
        {"name": "Edge Point", "position": [radius, 0, 0]},
        {"name": "Complete Dirt", "components": [
            {"type": "LineRenderer", "useWorldSpace": True, "alignment": "flat", "widthMultiplier": 0,
             "color": "#4A2C17", "positions": [[-radius - 2, 0.06, 0], [radius + 2, 0.06, 0]]}]},
    ]
    if big_mud is not None:
        children.append({"template": "templates/mud_big.json", "name": "Mud Big", "position": [big_mud[0], 0, big_mud[1]]})
        if fenced:
            children.append({"template": "templates/fence_big_mud.json", "name": "Fence Big Mud",
                             "position": [big_mud[0], 0, big_mud[1]],
                             "components": [{"type": "ZaborBehaviour", "bigMud": {"ref": "Mud Big"}}]})
    for i, (x, z) in enumerate(small_muds):
        children.append({"template": "templates/mud_small.json", "name": f"Mud Small {i + 1}", "position": [x, 0, z]})
    for i, (x, z, yaw) in enumerate(fences):
        children.append({"template": "templates/fence_simple.json", "name": f"Fence {i + 1}", "position": [x, 0, z],
                         "rotation": [0, yaw, 0]})
    for i, (x, z) in enumerate(pigs):
        children.append({"template": "templates/pig.json", "name": f"Pig {i + 1}", "position": r3([x, 0, z])})
    # Farm things round the field, outside it.
    for i, (x, z) in enumerate(ring(14, radius + 2.6, start=11)):
        kind = DECOR[i % len(DECOR)]
        if shape == "Square":
            s = (radius + 2.6) / max(abs(x), abs(z))
            x, z = x * s, z * s
        children.append({"template": f"templates/models/{kind}.json", "name": f"Decor {i + 1}",
                         "position": r3([x, 0, z]), "rotation": [0, (i * 67) % 360, 0]})
    return {
        "name": name,
        "components": [{"type": "StandardLevelLogic", "shapeType": shape, "dirtWidth": dirt,
                        "mainPlayerSpawnPosition": r3(spawn), "levelEdgePoint": {"ref": "Edge Point"},
                        "surfaceAwake": {"ref": "Ground"}, "completeDirt": {"ref": "Complete Dirt"}}],
        "children": children,
    }


def scatter(n, radius, seed, keep_out=()):
    """Pig places spread over the field, away from pools and the spawn."""
    import random
    rnd = random.Random(seed)
    pts = []
    tries = 0
    while len(pts) < n and tries < 5000:
        tries += 1
        a = rnd.uniform(0, 2 * math.pi)
        d = math.sqrt(rnd.uniform(0.05, 1)) * radius * 0.82
        x, z = d * math.sin(a), d * math.cos(a)
        if any((x - kx) ** 2 + (z - kz) ** 2 < kr * kr for kx, kz, kr in keep_out):
            continue
        if any((x - px) ** 2 + (z - pz) ** 2 < 1.6 ** 2 for px, pz in pts):
            continue
        pts.append((x, z))
    return pts


def main_levels():
    out = []
    # (shape, radius, pigs, big mud, fenced, small pools, simple fences)
    plan = [
        ("Round", 8, 4, (0, 3.5), False, [], []),
        ("Round", 9, 6, (2.5, 3.5), False, [(-4, -1)], []),
        ("Square", 9, 8, (0, 3.8), True, [(-5, -3)], []),
        ("Round", 10, 10, (-3, 3.5), True, [(4.5, -2)], [(4, 5, 30)]),
        ("Square", 10, 12, (3.5, 4), True, [(-5.5, -4), (-5, 4.5)], [(-2, 0, 90)]),
        ("Round", 11, 14, (0, 5), True, [(-6, -2), (6, -2)], [(-4, 3, 60), (4, 3, -60)]),
        ("Square", 11, 16, (-4, 4.5), True, [(5, 5), (5, -5)], [(2, 0, 0)]),
        ("Round", 12, 20, (4, 4), True, [(-6, 3), (-3, -7)], [(-2, 5, 45), (6, -4, 90)]),
        ("Square", 12, 24, (0, 5.5), True, [(-7, -6), (7, -6)], [(-5, 1, 90), (5, 1, 90)]),
        ("Round", 13, 30, (-4.5, 5), True, [(6, 5), (6, -5), (-6, -5)], [(2, 2, 30), (-2, -3, -30)]),
    ]
    for i, (shape, r, n, mud, fenced, smalls, fences) in enumerate(plan):
        keep = [(mud[0], mud[1], 4.6 if fenced else 3.0), (0, -r * 0.6, 2.0)]
        keep += [(x, z, 1.8) for x, z in smalls] + [(x, z, 2.6) for x, z, _ in fences]
        pigs = scatter(n, r, seed=100 + i, keep_out=keep)
        out.append(level(f"LEVEL {i + 1}", shape, r, pigs, mud, fenced, smalls, fences))
    return out


def random_levels():
    plan = [
        ("Round", 10, 12, (3, 3), True, [(-5, -2)], [(-3, 4, 20)]),
        ("Square", 10, 14, (-3, 4), True, [(5, -4)], [(3, 2, 90)]),
        ("Round", 11, 18, (0, 5), True, [(-6, 0), (6, 0)], [(0, 0, 90)]),
        ("Square", 11, 20, (4, 5), True, [(-5, 5), (-5, -5)], [(-1, 1, 45)]),
        ("Round", 12, 24, (-4, 4), True, [(6, 3), (0, -7)], [(3, -1, 0), (-5, -3, 60)]),
    ]
    out = []
    for i, (shape, r, n, mud, fenced, smalls, fences) in enumerate(plan):
        keep = [(mud[0], mud[1], 4.6), (0, -r * 0.6, 2.0)]
        keep += [(x, z, 1.8) for x, z in smalls] + [(x, z, 2.6) for x, z, _ in fences]
        pigs = scatter(n, r, seed=500 + i, keep_out=keep)
        out.append(level(f"LEVEL R{i + 1}", shape, r, pigs, mud, fenced, smalls, fences))
    return out


if __name__ == "__main__":
    write("templates/pig.json", pig_template())
    write("templates/player.json", player_template())
    write("templates/mud_small.json", mud_template("Small"))
    write("templates/mud_big.json", mud_template("Big"))
    write("templates/fence_big_mud.json", fence_big_template())
    write("templates/fence_simple.json", fence_simple_template())
    write("templates/mud_arrow.json", arrow_template())
    for i, lv in enumerate(main_levels()):
        write(f"levels/main/level_{i + 1:02d}.json", lv)
    for i, lv in enumerate(random_levels()):
        write(f"levels/random/random_{i + 1:02d}.json", lv)
