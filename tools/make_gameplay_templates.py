#!/usr/bin/env python3
"""Writes the gameplay templates (pigs, mud, fences, arrow).

The visual models come from assets/templates/models/ (see make_farm_models.py); this script
adds what makes them play: colliders, agents, behaviours. The levels that place them are
edited by hand. Run it through make_assets.py: it rewrites the files it owns.
"""
import copy
import json
import os
import json_style  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
MODELS = os.path.join(ROOT, "templates", "models")


def load_model(name):
    with open(os.path.join(MODELS, name)) as f:
        return json.load(f)


def write(rel, data):
    json_style.dump(os.path.join(ROOT, rel), data, indent=1)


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
    # Skin 0 is worn from the start; skins 1-11 take the quests from the easiest to the hardest.
    quests = ["CompleteFirstLevel", "CompleteBonusLevel", "HitAnyPumpkin", "HitChicken", "HitCow", "HitTheFarmer",
              "CompleteAllTutors", "CompleteBonusLevelCollectChickens", "CompleteBonusLevelDestroyRoom",
              "Complete25Levels", "Complete40Levels"]
    for i in range(1, 12):
        skins.append({"accessory": {"ref": f"Model/Body/Head/Accessories/Skin {i}"}, "shopIcon": f"skins/{i:02d}",
                      "questType": quests[i - 1]})
    dust, drips = leader_effects()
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
             "getInMudParticles": {"ref": "Mud Drips"},
             "droolSprite": {"ref": "Drool"}},
            {"type": "PlayerTrigger"},
            {"type": "MainPlayerSettings", "crowdPositionsParent": {"ref": "Crowd Positions"}, "playersSkins": skins},
        ],
        "children": [
            {"template": "templates/models/leader_pig.json", "name": "Model"},
            {"name": "Crowd Positions", "children": crowd_slots()},
            dust, drips,
            # Shown in the chickens level only: a drop of drool hanging from the snout.
            {"name": "Drool", "active": False, "position": [0, 0.3, 0.66],
             "components": [{"type": "SpriteRenderer", "texture": "drool", "size": [0.3, 0.3],
                             "color": [1, 1, 1, 0]}]},
        ],
    }


def rival_template():
    """A rival bot's leader: the model's root carries the body renderer, and the leader's
    collider, agent and behaviour join it there, so that the one object whose layer the
    leader switches is the one that pools and props detect. The level sets botType."""
    rival = load_model("rival_pig.json")
    rival["name"] = "Rival"
    rival["layer"] = 10
    body = rival["components"][0]
    rival["components"] = [
        body,
        {"type": "NavMeshAgent", "radius": 0.5, "speed": 0, "updateRotation": False},
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.75, "center": [0, 0.5, 0.15]},
        {"type": "Animator", "controller": "anim/pig.json"},
        {"type": "PlayerBehaviour", "playerIsBot": True,
         "mainPlayerRenderer": {"ref": ""},
         "mainPlayerAnimator": {"ref": ""},
         "dustDuringRun": {"ref": "Dust Trail"},
         "getInMudParticles": {"ref": "Mud Drips"}},
        {"type": "BotAI", "botType": "Easy"},
        {"type": "PlayerTrigger"},
    ]
    rival["children"] += list(leader_effects())
    return rival


def leader_effects():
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
    return dust, drips
# ---- farmer ------------------------------------------------------------------------------

def farmer_template():
    # Layer 0: pigs and leaders meet his trigger, and nothing else on the field reacts to him.
    # The HUD arrow to him is off until he chases. Strolling at 2 he walks (his controller's
    # RunSpeed is half his speed; the walk turns into a run above 1.2), chasing at 5 he runs.
    return {
        "name": "Farmer", "layer": 0,
        "components": [
            {"type": "NavMeshAgent", "radius": 0.45, "speed": 2.0, "acceleration": 6, "angularSpeed": 240,
             "stoppingDistance": 0.2},
            {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.55, "height": 1.9, "center": [0, 0.95, 0]},
            {"type": "Animator", "controller": "anim/farmer.json"},
            # Priority 1: among the HUD's few arrows, a chasing farmer's comes first.
            {"type": "OffscreenTarget", "enabled": False, "icon": "farmer", "color": "#ff5a4e",
             "priority": 1, "offset": [0, 1.2, 0]},
            {"type": "FarmerBehaviour", "warningSprite": {"ref": "Model/Warning Sign"},
             "angryFarmerSpeed": 5, "angryFarmerAngularSpeed": 540, "angryFarmerAcceleration": 14},
        ],
        "children": [{"template": "templates/models/farmer.json", "name": "Model"}],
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
        post = part["children"][0]
        # The standing section on the navigation layer, where the rivals look for obstacles;
        # breaking moves this first child to layer 0.
        post["layer"] = 9
        post["components"].append({"type": "BoxCollider", "center": r3([-post["position"][0], 0.05, 0.02]),
                                   "size": [1.14, 1.0, 0.2]})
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
        # Standing, each piece is an obstacle on the navigation layer (see the big fence).
        mesh["layer"] = 9
        mesh["components"].append({"type": "BoxCollider", "size": size})
        parts.append({
            "name": f"Section {i + 1}", "position": pos,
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


if __name__ == "__main__":
    write("templates/pig.json", pig_template())
    write("templates/player.json", player_template())
    write("templates/rival.json", rival_template())
    write("templates/farmer.json", farmer_template())
    write("templates/mud_small.json", mud_template("Small"))
    write("templates/mud_big.json", mud_template("Big"))
    write("templates/fence_big_mud.json", fence_big_template())
    write("templates/fence_simple.json", fence_simple_template())
    write("templates/mud_arrow.json", arrow_template())
