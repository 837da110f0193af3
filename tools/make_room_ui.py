#!/usr/bin/env python3
"""Writes the pigs' room interface (assets/templates/ui/room_ui.json) and the coin counter's bounce
(assets/clips/ui/room_coins_bounce.json): the coin counter with the free-coins video offer, the exit
control, the hint inviting the player to improve the room, the two arrows, the item panel (name,
price or bought mark, buy control) and the full-screen touch area behind them.

The scene places the template as a child of the object carrying PigsRoomManager: every control
calls that manager on the object that places it ("^"). The controls the manager shows 1.5 s into
the scene, and the item panel, start switched off."""
import json

from make_finish_ui import FULL, panel, player
from ui_parts import A, INK, OUT, S, WHITE, clip, cur, img, node, rect, txt

TEMPLATE = "templates/ui/room_ui.json"
GREEN, GREEN_LIP = "#6cc04a", "#3f8a26"
ORANGE, ORANGE_LIP = "#ff9f1c", "#c46f00"
PINK, PINK_LIP = "#ff8fb1", "#c45a7c"
BROWN = "#5a3a2e"
CARD, CARD_LIP = "#fffaf0", "#d9c9a8"
GOLD = "#ffd54a"

BOUNCE = clip("room_coins_bounce", 0.35, [cur("scale", [[0, S(1)], [0.12, S(1.18)], [0.24, S(0.95)], [0.35, S(1)]])])


def call(method):
    return [{"target": {"ref": "^"}, "component": "PigsRoomManager", "method": method}]


def button_comps(method):
    return [img("", "#00000000", raycastTarget=True),
            {"type": "UiButton", "disabledColor": "#ffffffaa", "pressedColor": "#e0e0e0", "onClick": call(method)}]


def pill(name, r_, color, lip, label, method, icon=None, size=78, active=True):
    h = r_["sizeDelta"][1]
    kids = []
    if icon:
        kids.append(node("Icon", [rect((0, 0.5), pos=(h * 0.6, 6), size=(h * 0.72, h * 0.72)),
                                  img(icon, preserveAspect=True)]))
        tr = rect((0, 0), (1, 1), pos=(h * 0.36, 6), size=(-h * 0.9, 0))
    else:
        tr = rect((0, 0), (1, 1), pos=(0, 6), size=(-40, 0))
    kids.append(node("Text", [tr, txt(label, size, WHITE, OUT, ow=9)]))
    return panel(name, r_, h / 2, color, kids, button_comps(method), active, lip)


def round_button(name, r_, color, icon, method, flip=False, label=None):
    kids = [node("Icon", [rect((0.5, 0.5), pos=(0, 6), size=(120, 120)), img(icon, preserveAspect=True)],
                 **({"rotation": [0, 0, 180]} if flip else {}))]
    if label:
        kids.append(node("Label", [rect((0.5, 0), pivot=(0.5, 1), pos=(0, 6), size=(300, 76)),
                                   txt(label, 50, WHITE, OUT, ow=8)]))
    return node(name, [r_, img("button", color, raycastTarget=True),
                       {"type": "UiButton", "disabledColor": "#ffffffaa", "pressedColor": "#e0e0e0",
                        "onClick": call(method)}], kids)


def coins():
    counter = panel("Counter", rect((0, 1), pivot=(0, 1), pos=(40, -56), size=(380, 124)), 62, BROWN, [
        node("Text", [rect((0, 0), (1, 1), pos=(0, 2), size=(-40, 0)), txt("0 <sprite=1>", 70, GOLD, "#2b1a12cc", ow=7)]),
    ], [player()])
    free = pill("Free Coins Button", rect((0, 1), pivot=(0, 1), pos=(40, -200), size=(380, 124)), GREEN, GREEN_LIP,
                "+25 <sprite=1>", "GetFreeCoinsButtonPressed", icon="video", size=64)
    return node("Coins", [FULL()], [counter, free], active=False)


def exit_button():
    return node("Exit Button", [rect((1, 1), pivot=(1, 1), pos=(-50, -56), size=(190, 190))], [
        round_button("Control", FULL(), ORANGE, "arrow_right", "ExitButtonPressed", flip=True, label="FARM")],
        active=False)


def hint():
    return node("Upgrade Your Home", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -370), size=(940, 150)),
                                      {"type": "UiCanvasGroup", "blocksRaycasts": False}, player()], [
        panel("Banner", FULL(), 75, PINK, [
            node("Text", [rect((0, 0), (1, 1), pos=(0, 4), size=(-60, 0)),
                          txt("Make your pigs a home!", 70, WHITE, "#7a2e4acc", ow=9)])], lip=PINK_LIP),
    ], active=False)


def item_panel():
    cost = node("Cost", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(860, 100))], [
        node("Text", [FULL(), txt("Cost : 0 <sprite=1>", 70, INK, None)])])
    bought = node("Bought", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -170), size=(860, 100))], [
        node("Check", [rect((0.5, 0.5), pos=(-250, 0), size=(96, 96)), img("check", preserveAspect=True)]),
        node("Text", [rect((0.5, 0.5), pos=(50, 0), size=(520, 100)), txt("In your room!", 66, GREEN, "#1f4a12aa", ow=5)]),
    ], active=False)
    # One tinted face, so the dimmed look shows when the item is bought or out of reach.
    buy = node("Buy Button", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, 50), size=(560, 170)),
                              img("panel", GREEN_LIP, imageType="Sliced", raycastTarget=True),
                              {"type": "UiButton", "disabledColor": "#b4b4b4", "pressedColor": "#e0e0e0",
                               "targetGraphic": {"ref": "Purchase UI/Item Panel/Buy Button/Face"},
                               "onClick": call("PurchaseButtonPressed")}], [
        node("Face", [rect((0, 0), (1, 1), pos=(0, 6), size=(0, -12)), img("panel", GREEN, imageType="Sliced")], [
            node("Text", [rect((0, 0), (1, 1), pos=(0, 2), size=(-40, 0)), txt("BUY", 92, WHITE, OUT, ow=9)])])])
    return panel("Item Panel", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 80), size=(900, 500)), 64, CARD, [
        node("Name", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -50), size=(820, 110)), txt("", 84, ORANGE, "#8a4b00cc", ow=9)]),
        cost, bought, buy,
    ], [player()], active=False, lip=CARD_LIP)


def purchase_ui():
    arrows_y = 680
    return node("Purchase UI", [FULL()], [
        node("Left Arrow", [rect((0, 0), pivot=(0, 0.5), pos=(34, arrows_y), size=(170, 170))], [
            round_button("Control", FULL(), "#8fd3f4", "arrow_right", "LeftArrowPressed", flip=True)]),
        node("Right Arrow", [rect((1, 0), pivot=(1, 0.5), pos=(-34, arrows_y), size=(170, 170))], [
            round_button("Control", FULL(), "#8fd3f4", "arrow_right", "RightArrowPressed")]),
        item_panel(),
    ], active=False)


def full_screen_button():
    # Behind every control: presses on the empty screen pause the tour.
    return node("Full Screen Button", [FULL(), {"type": "UiTouchArea"},
                                       {"type": "PigsRoomFullScreenButton", "pigsRoomManager": {"ref": "^"}}],
                active=False)


def write():
    root = node("Room UI", [{"type": "Canvas"}], [full_screen_button(), purchase_ui(), coins(), exit_button(), hint()])
    with open(f"{A}/{TEMPLATE}", "w") as f:
        json.dump(root, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    write()
    print("ok")
