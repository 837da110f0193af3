#!/usr/bin/env python3
"""Writes the quest panels, the new-skin panel and the finish screen's ten-step map of the gameplay
interface (assets/templates/ui/gameplay_quests.json) and their clips (assets/clips/ui/quest_*.json).

tools/make_gameplay_ui.py nests the template over the finish screen through attach(), which also puts
the start screen's quest panel into the launch screen and points the HUD component's quest, new-skin
and map references at them. Running this script alone rewrites only the files it owns."""
import json

from ui_parts import A, INK, OUT, S, WHITE, clip, cur, img, node, rect, txt

TEMPLATE = "templates/ui/gameplay_quests.json"
ROOT = "Quest Panels"
STEPS = 10
GOLD = "#ffd54a"
GREEN = "#6cc04a"
CARD = "#fffaf0"

# One line per quest, in the order of the skin table's quest types; the panel adds the progress.
DESCRIPTIONS = ["Win a level", "Win a bonus level", "Hit a pumpkin", "Bump into a chicken", "Hit a cow with a ball",
                "Knock the farmer over", "Follow every tip", "Catch the chickens", "Smash the room",
                "Win 25 levels", "Win 40 levels"]


def write_clips():
    return {
        "pop": clip('quest_pop', 0.35, [cur('scale', [[0, S(0.3)], [0.2, S(1.12)], [0.35, S(1)]])], 'active'),
        # A map step just won: a big hop, then back in line.
        "step": clip('quest_map_step_pop', 0.5, [cur('scale', [[0, S(1)], [0.18, S(1.6)], [0.34, S(0.9)], [0.5, S(1)]])]),
        # The farm icons when they trade sides.
        "icon": clip('quest_map_icon_swap', 0.5, [cur('scale', [[0, S(1)], [0.15, S(0.2)], [0.3, S(1.25)], [0.5, S(1)]])]),
        # The new skin turns slowly behind its glow.
        "glow": clip('quest_new_skin_glow', 4.0, [cur('rotation', [[0, [0, 0, 0]], [4.0, [0, 0, -360]]], interp='linear')],
                     loop=True),
    }


def player(clipname=None, play_on_enable=False):
    d = {"type": "ClipPlayer", "playOnEnable": play_on_enable}
    if clipname:
        d["clip"] = clipname
    return d


FULL = lambda: rect((0, 0), (1, 1), size=(0, 0))
NO_PRESS = {"type": "UiCanvasGroup", "blocksRaycasts": False}


# A rounded rectangle filling its parent: four corner discs and two plain rectangles.
def rounded(r, color, name="Shape"):
    parts = [node("Fill H", [rect((0, 0), (1, 1), size=(0, -2 * r)), img("", color)]),
             node("Fill V", [rect((0, 0), (1, 1), size=(-2 * r, 0)), img("", color)])]
    for nm, ax, ay in [("BL", 0, 0), ("BR", 1, 0), ("TL", 0, 1), ("TR", 1, 1)]:
        parts.append(node("Corner " + nm, [rect((ax, ay), pivot=(ax, ay), size=(2 * r, 2 * r)), img("circle", color)]))
    return node(name, [FULL()], parts)


def quest_panel(name, r_, clips, active=False):
    """A card with the quest's skin on the left and its description and progress on the right."""
    h = r_["sizeDelta"][1]
    return node(name, [r_, NO_PRESS, player(clips["pop"])], [
        node("Lip", [rect((0, 0), (1, 1), pos=(0, -10), size=(0, 0))], [rounded(h * 0.3, "#d9c9a8")]),
        rounded(h * 0.3, CARD),
        node("Badge", [rect((0, 0.5), pos=(h * 0.58, 0), size=(h * 0.86, h * 0.86)), img("circle", "#ffe9a8")]),
        node("Icon", [rect((0, 0.5), pos=(h * 0.58, 0), size=(h * 0.76, h * 0.76)), img("pig", preserveAspect=True)]),
        node("Lock", [rect((0, 0.5), pos=(h * 0.95, -h * 0.28), size=(h * 0.36, h * 0.36)),
                      img("lock", preserveAspect=True)]),
        node("Text", [rect((0, 0), (1, 1), pos=(h * 0.5, 0), size=(-h * 1.05, -16)),
                      txt("Win a level\n0/1", 42, INK, None, lineSpacing=0.95)]),
    ], active)


def launch_panel(clips):
    # Between the SKINS and MY PIGS buttons of the start screen.
    return quest_panel("Quest", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 190), size=(490, 200)), clips)


def finish_map(clips):
    x0, dx = -369, 82
    steps = [node(f"Step {i}", [rect((0.5, 0.5), pos=(x0 + i * dx, 0), size=(62, 62)), img("circle", "#ffffff99"),
                                player(clips["step"])], [
        node("Shine", [rect((0.5, 0.5), pos=(-8, 9), size=(20, 20)), img("circle", "#ffffff88")])])
             for i in range(STEPS)]
    icon = lambda nm, side, sprite: node(nm, [rect((0.5, 0.5), pos=(side * 468, 8), size=(150, 150)),
                                              img(sprite, preserveAspect=True), player(clips["icon"])])
    return node("Finish Map", [rect((0.5, 0.19), size=(1080, 170)), NO_PRESS, player(clips["pop"], True)], [
        node("Road", [rect((0.5, 0.5), size=(860, 96))], [rounded(48, "#5a3a2ebb")]),
        node("Steps", [FULL()], steps),
        icon("Farm Left", -1, "house"), icon("Farm Right", 1, "barn"),
    ], active=False)


def new_skin_panel(clips):
    def button(name, r_, color, lip, label, method, size):
        h = r_["sizeDelta"][1]
        return node(name, [r_, img("", "#00000000", raycastTarget=True),
                           {"type": "UiButton", "disabledColor": WHITE, "pressedColor": "#e0e0e0",
                            "onClick": [{"target": {"ref": "^"}, "component": "UILogic", "method": method}]}], [
            node("Lip", [rect((0, 0), (1, 1), pos=(0, -12), size=(0, 0))], [rounded(h / 2, lip)]),
            rounded(h / 2, color),
            node("Text", [rect((0, 0), (1, 1), pos=(0, 6), size=(-40, 0)), txt(label, size, WHITE, OUT, ow=9)])])

    card = node("Card", [rect((0.5, 0.52), size=(860, 1000)), player(clips["pop"], True)], [
        node("Lip", [rect((0, 0), (1, 1), pos=(0, -14), size=(0, 0))], [rounded(70, "#d9c9a8")]),
        rounded(70, CARD),
        node("Title", [rect((0.5, 1), pos=(0, -110), size=(820, 140)),
                       txt("NEW SKIN!", 112, "#ff8fb1", "#7a2e4acc", ow=12, shadow="#00000033")]),
        node("Subtitle", [rect((0.5, 1), pos=(0, -215), size=(820, 80)), txt("Quest complete", 54, INK, None)]),
        node("Glow", [rect((0.5, 0.5), pos=(0, 40), size=(470, 470)), img("star", "#fff6d0", preserveAspect=True),
                      player(clips["glow"], True)]),
        node("Halo", [rect((0.5, 0.5), pos=(0, 40), size=(330, 330)), img("circle", "#fff3c4")]),
        node("Icon", [rect((0.5, 0.5), pos=(0, 40), size=(300, 300)), img("pig", preserveAspect=True)]),
        button("Wear Button", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 150), size=(560, 170)), GREEN, "#3f8a26",
               "WEAR IT", "WearNewSkinButton", 88),
        node("Later Button", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, 36), size=(400, 96)),
                              img("", "#00000000", raycastTarget=True),
                              {"type": "UiButton", "disabledColor": WHITE, "pressedColor": "#e0e0e0",
                               "onClick": [{"target": {"ref": "^"}, "component": "UILogic",
                                            "method": "CloseNewSkinButton"}]}], [
            node("Text", [FULL(), txt("Later", 58, "#8a7a70", None)])]),
    ])
    # The dim takes every press, so the finish screen's controls wait until the panel is closed.
    return node("New Skin", [FULL(), {"type": "UiCanvasGroup"}, player()], [
        node("Dim", [FULL(), img("", "#1e120ccc", raycastTarget=True)]), card], active=False)


def build(clips):
    return node(ROOT, [FULL()], [
        finish_map(clips),
        quest_panel("Finish Quest", rect((0.5, 0.075), size=(760, 170)), clips),
        new_skin_panel(clips)])


def references(launch_name):
    R = lambda p: {"ref": p}
    Q, L, M = f"{ROOT}/", f"{launch_name}/Quest", f"{ROOT}/Finish Map/"
    return {
        "questDescriptions": DESCRIPTIONS,
        "questDescriptionLaunch": R(L), "questDescriptionTextLaunch": R(L + "/Text"),
        "questDescriptionAnimationLaunch": R(L), "questDescriptionIconLaunch": R(L + "/Icon"),
        "questDescriptionFinish": R(Q + "Finish Quest"), "questDescriptionTextFinish": R(Q + "Finish Quest/Text"),
        "questDescriptionAnimationFinish": R(Q + "Finish Quest"),
        "questDescriptionIconFinish": R(Q + "Finish Quest/Icon"),
        "newSkinUnlockedGM": R(Q + "New Skin"), "newSkinUnlockedIcon": R(Q + "New Skin/Card/Icon"),
        "newSkinUnlockedAnimation": R(Q + "New Skin"),
        "finishMap": R(M[:-1]),
        "finishMapLevelsImages": [R(f"{M}Steps/Step {i}") for i in range(STEPS)],
        "finishMapLevelsAnimations": [R(f"{M}Steps/Step {i}") for i in range(STEPS)],
        "finishMapCompleteLevelsColor": "#8be04e", "finishMapCurrentLevelColor": "#ffb627",
        "finishMapAheadLevelsColor": "#ffffff99",
        "finishMapFarmIconLeft": R(M + "Farm Left"), "finishMapFarmIconRight": R(M + "Farm Right"),
    }


def write_template(clips):
    root = build(clips)
    with open(f'{A}/{TEMPLATE}', 'w') as f:
        json.dump(root, f, indent=2)
        f.write('\n')


def attach(logic, launch):
    """Writes the template, puts the start screen's quest panel into `launch`, fills the HUD component's
    quest fields in `logic` and returns the nesting entry for the interface root's children."""
    clips = write_clips()
    write_template(clips)
    launch.setdefault("children", []).append(launch_panel(clips))
    logic.update(references(launch["name"]))
    logic["questDescriptionShow"] = clips["pop"]
    return {"template": TEMPLATE, "name": ROOT}


if __name__ == "__main__":
    write_template(write_clips())
    print("ok")
