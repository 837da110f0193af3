#!/usr/bin/env python3
"""Writes the level finish screen of the gameplay interface (assets/templates/ui/gameplay_finish.json),
the confetti of a won level (assets/templates/ui/confetti.json) and their clips (assets/clips/ui/finish_*.json): the backdrop, the win and loss titles, the coin count,
the claim x3 offer with its video icon, the gift window, No thanks / Continue and the retry control.

tools/make_gameplay_ui.py nests it into the interface template through finish_screen(), which also
points the HUD component's finish references at it and binds the room button. Running this script
alone rewrites only the files it owns; run make_gameplay_ui.py to rebuild the whole interface."""
import json, os

from ui_parts import A, INK, OUT, S, WHITE, clip, cur, img, node, rect, txt
TEMPLATE = "templates/ui/gameplay_finish.json"
ROOT = "Finish Screen"


# ---- clips ----
def write_clips():
    return {
        # Titles and panels pop in when switched on.
        "pop": clip('finish_pop', 0.35, [cur('scale', [[0, S(0.3)], [0.2, S(1.12)], [0.35, S(1)]])], 'active'),
        # The gift window grows in a little slower, with a wobble.
        "gift": clip('finish_gift_show', 0.5, [cur('scale', [[0, S(0.2)], [0.25, S(1.08)], [0.38, S(0.96)], [0.5, S(1)]])],
                     'active'),
        # The claim offer and the retry control breathe to draw the eye.
        "pulse": clip('finish_pulse', 1.0, [cur('scale', [[0, S(1)], [0.5, S(1.07)], [1.0, S(1)]])], loop=True),
        # The closed gift box shakes now and then.
        "shake": clip('finish_gift_shake', 1.6, [cur('rotation', [[0, [0, 0, 0]], [1.0, [0, 0, 0]], [1.1, [0, 0, 9]],
                                                                 [1.2, [0, 0, -9]], [1.3, [0, 0, 6]], [1.4, [0, 0, -4]],
                                                                 [1.6, [0, 0, 0]]])], loop=True),
    }

# ---- interface tree ----
GOLD = "#ffd54a"
GREEN = "#6cc04a"
ORANGE = "#ff9f1c"
CARD = "#fffaf0"

def player(clipname=None, play_on_enable=False):
    d = {"type": "ClipPlayer", "playOnEnable": play_on_enable}
    if clipname: d["clip"] = clipname
    return d

FULL = lambda: rect((0, 0), (1, 1), size=(0, 0))

# A rounded rectangle filling its parent: four corner discs and two plain rectangles,
# with a darker lip under it for the chunky look.
def rounded_parts(r, color):
    parts = [node("Fill H", [rect((0, 0), (1, 1), size=(0, -2 * r)), img("", color)]),
             node("Fill V", [rect((0, 0), (1, 1), size=(-2 * r, 0)), img("", color)])]
    for nm, ax, ay in [("BL", 0, 0), ("BR", 1, 0), ("TL", 0, 1), ("TR", 1, 1)]:
        parts.append(node("Corner " + nm, [rect((ax, ay), pivot=(ax, ay), size=(2 * r, 2 * r)), img("circle", color)]))
    return parts

def shape(r, color, lip=None):
    kids = []
    if lip:
        kids.append(node("Lip", [rect((0, 0), (1, 1), pos=(0, -12), size=(0, 0))], rounded_parts(r, lip)))
    kids.append(node("Face", [FULL()], rounded_parts(r, color)))
    return node("Shape", [FULL()], kids)

def panel(name, r_, radius, color, children=(), comps=(), active=True, lip=None):
    return node(name, [r_] + list(comps), [shape(radius, color, lip)] + list(children), active)

# The controls call the HUD component on the object that places this template ("^").
def onclick(method, tint_shape=False):
    b = {"type": "UiButton", "disabledColor": WHITE, "pressedColor": "#e0e0e0"}
    if tint_shape:  # the whole pill greys out while it takes no presses, not just its label
        b.update({"disabledColor": "#b8b8b8", "tintChildren": True})
    b["onClick"] = [{"target": {"ref": "^"}, "component": "UILogic", "method": method}]
    return b

# A chunky pill button: its own image only takes presses; the look is the shape below.
def button(name, r_, color, lip, label, method, icon=None, active=True, size=78, comps=()):
    h = r_["sizeDelta"][1]
    kids = []
    if icon:
        kids.append(node("Icon", [rect((0, 0.5), pos=(h * 0.62, 6), size=(h * 0.78, h * 0.78)),
                                  img(icon, preserveAspect=True)]))
        tr = rect((0, 0), (1, 1), pos=(h * 0.38, 6), size=(-h * 0.9, 0))
    else:
        tr = rect((0, 0), (1, 1), pos=(0, 6), size=(-40, 0))
    kids.append(node("Text", [tr, txt(label, size, WHITE, OUT, ow=9)]))
    return panel(name, r_, h / 2, color, kids,
                 [img("", "#00000000", raycastTarget=True), onclick(method, True)] + list(comps), active, lip)

def star(x, y, s, rot):
    n = node("Star", [rect((0.5, 1), pos=(x, y), size=(s, s)), img("star", preserveAspect=True)])
    n["rotation"] = [0, 0, rot]
    return n

def build(clips):
    pop = player(clips["pop"], True)
    # Light enough that the painted field shows through it.
    backdrop = node("Backdrop", [FULL(), img("", "#2b1a1247")], active=False)

    # The player's coins, top right, counting up with the coins won.
    balance = panel("Coin Balance", rect((1, 1), pivot=(1, 1), pos=(-30, -30), size=(300, 110)), 55, "#5a3a2ee6", [
        node("Text", [rect((0, 0), (1, 1), size=(-40, 0)), txt("0 <sprite=1>", 68, GOLD, "#6b4200cc", ow=8)]),
    ], active=False)

    win_title = panel("Win Title", rect((0.5, 0.79), size=(960, 190)), 95, ORANGE, [
        star(-170, 95, 140, 12), star(0, 140, 190, 0), star(170, 95, 140, -12),
        node("Text", [rect((0, 0), (1, 1), pos=(0, 4), size=(-60, 0)),
                      txt("Level 1 Completed!", 72, WHITE, "#8a4b00cc", ow=10, shadow="#00000055")]),
    ], [pop], active=False, lip="#c46f00")

    loss_title = panel("Loss Title", rect((0.5, 0.79), size=(760, 190)), 95, "#ff6f61", [
        node("Pig", [rect((0.5, 1), pos=(0, 110), size=(200, 200)), img("pig", preserveAspect=True)]),
        node("Text", [rect((0, 0), (1, 1), pos=(0, 4), size=(-60, 0)),
                      txt("Try Again!", 104, WHITE, "#8a2a20cc", ow=10, shadow="#00000055")]),
    ], [pop], active=False, lip="#b8443a")

    coins = panel("Earned Coins", rect((0.5, 0.6), size=(620, 200)), 100, "#5a3a2e", [
        node("Text", [rect((0, 0), (1, 1), size=(-40, 0)), txt("+0 <sprite=1>", 130, GOLD, "#6b4200cc", ow=10)]),
    ], [pop], active=False)

    claim = button("Claim X3 Button", rect((0.5, 0.43), size=(760, 210)), GREEN, "#3f8a26", "CLAIM x3", "ClaimX3Button",
                   icon="video", active=False, size=92,
                   comps=[player(clips["pulse"], True)])

    no_thanks = node("No Thanks Button", [rect((0.5, 0.3), size=(560, 130)), img("", "#00000000", raycastTarget=True),
                                          onclick("NoThanksButton")], [
        node("Text", [FULL(), txt("No thanks", 68, "#ffffffdd", OUT, ow=7)])], active=False)

    tap_hint = node("Tap To Continue", [rect((0.5, 0.3), size=(900, 120)), player(clips["pulse"], True)], [
        node("Text", [FULL(), txt("Tap to try again", 72, WHITE, OUT, ow=8)])], active=False)
    reload_button = button("Reload Button", rect((0.5, 0.45), size=(620, 210)), ORANGE, "#c46f00", "RETRY",
                           "ReloadSceneButton", icon="retry", active=False, size=96,
                           comps=[player(clips["pulse"], True)])

    gift_card = panel("Gift Window", rect((0.5, 0.56), size=(860, 860)), 70, CARD, [
        node("Title", [rect((0.5, 1), pos=(0, -100), size=(800, 130)), txt("BONUS GIFT!", 96, ORANGE, "#8a4b00cc", ow=9)]),
        node("Gift Box", [rect((0.5, 0.5), pos=(0, 40), size=(380, 380)), img("gift", preserveAspect=True),
                          player(clips["shake"], True)]),
        # The label stays clear of the OPEN button below it.
        node("Rewarded Skin", [rect((0.5, 0.5), pos=(0, 90), size=(320, 320)), pop], [
            node("Glow", [FULL(), img("circle", "#ffe9a8")]),
            node("Icon", [rect((0.5, 0.5), size=(250, 250)), img("pig", preserveAspect=True)]),
            node("Text", [rect((0.5, 0), pivot=(0.5, 1), pos=(0, -6), size=(600, 80)),
                          txt("New skin!", 64, INK, None)])], active=False),
        node("Rewarded Coins", [rect((0.5, 0.5), pos=(0, 40), size=(700, 220)), pop], [
            node("Text", [FULL(), txt("+0 <size=100><sprite=1>", 140, GOLD, "#6b4200cc", ow=10)])], active=False),
        button("Open Gift Button", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 60), size=(600, 190)), GREEN, "#3f8a26", "OPEN",
               "OpenGiftButton", icon="video", size=88),
    ], [{"type": "UiCanvasGroup"}, player(clips["gift"], True)], active=False, lip="#d9c9a8")

    return node(ROOT, [FULL()], [backdrop, win_title, loss_title, coins, claim, tap_hint, reload_button, gift_card,
                                 no_thanks, balance])

# The HUD component's finish references, as paths from the interface root.
def references():
    R = lambda p: {"ref": f"{ROOT}/{p}"}
    G = "Gift Window/"
    return {
        "finishScreenBackground": R("Backdrop"), "finishScreenBackgroundImage": R("Backdrop"),
        "levelComplete": R("Win Title"), "levelCompleteText": R("Win Title/Text"),
        "tryAgain": R("Loss Title"), "tapToContinue": R("Tap To Continue"), "reloadSceneButton": R("Reload Button"),
        "earnedCoins": R("Earned Coins"), "earnedCoinsText": R("Earned Coins/Text"),
        "claimX3Button": R("Claim X3 Button"), "claimX3ButtonButton": R("Claim X3 Button"),
        "claimX3ButtonText": R("Claim X3 Button/Text"), "claimX3ButtonAdsImage": R("Claim X3 Button/Icon"),
        "noThanksButton": R("No Thanks Button"), "noThanksButtonText": R("No Thanks Button/Text"),
        "giftWindow": R("Gift Window"), "giftWindowAnimation": R("Gift Window"),
        "openGiftButtonButton": R(G + "Open Gift Button"), "openGiftButtonText": R(G + "Open Gift Button/Text"),
        "openGiftButtonAdsImage": R(G + "Open Gift Button/Icon"),
        "giftBoxIcon": R(G + "Gift Box"),
        "rewardedSkin": R(G + "Rewarded Skin"), "rewardedSkinIcon": R(G + "Rewarded Skin/Icon"),
        "rewardedCoinsGM": R(G + "Rewarded Coins"), "rewardedCoinsText": R(G + "Rewarded Coins/Text"),
        "finishCoinBalance": R("Coin Balance"), "finishCoinBalanceText": R("Coin Balance/Text"),
    }

# ---- confetti ----
# Paper strips that fall over the field when a level is won, on a canvas of their own under the
# HUD, so the finish screen's panels stay on top. Every strip's fall, sway and spin are drawn here
# from a fixed seed and played by one clip: the run itself draws no random numbers for them.
CONFETTI = "templates/ui/confetti.json"
CONFETTI_COLORS = ["#ff6fa5", "#ffd23f", "#4fc3f7", "#7ed957", "#ffffff", "#ff9f1c"]

def confetti():
    import random
    rnd = random.Random(7)
    strips, curves = [], []
    length = 7.0
    for i in range(64):
        name = f"Strip {i}"
        x = rnd.uniform(40, 1040)
        delay = rnd.uniform(0, 2.8)
        fall = rnd.uniform(3.0, 4.2)
        sway = rnd.uniform(40, 110) * rnd.choice([-1, 1])
        spin = rnd.uniform(150, 420) * rnd.choice([-1, 1])
        w, h = rnd.uniform(40, 60), rnd.uniform(18, 26)
        strips.append(node(name, [rect((0, 1), pos=(x, 60), size=(w, h)),
                                  img("", CONFETTI_COLORS[i % len(CONFETTI_COLORS)])]))
        t0, t1 = round(delay, 3), round(delay + fall, 3)
        keys = [[0, [0, 0, 0]], [t0, [0, 0, 0]]]
        for k in range(1, 5):
            t = t0 + fall * k / 4
            keys.append([round(t, 3), [round(sway * (1 if k % 2 else -0.4), 1), round(-2100 * k / 4, 1), 0]])
        keys.append([length, keys[-1][1]])
        curves.append(cur('position', keys, name, 'smooth'))
        curves.append(cur('rotation', [[0, [0, 0, 0]], [t0, [0, 0, 0]], [t1, [0, 0, round(spin * fall, 1)]],
                                       [length, [0, 0, round(spin * fall, 1)]]], name, 'linear'))
    fall_clip = clip('finish_confetti_fall', length, curves)
    return {"name": "Konfeti", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920], "sortOrder": -1},
                                              player(fall_clip, True)],
            "children": strips}

def write_template():
    root = build(write_clips())
    with open(f'{A}/{TEMPLATE}', 'w') as f:
        json.dump(root, f, indent=2); f.write('\n')
    with open(f'{A}/{CONFETTI}', 'w') as f:
        json.dump(confetti(), f, indent=2); f.write('\n')
    return root

def finish_screen(logic, room_button):
    """The interface template's child entry for the finish screen. Writes the finish files, adds the
    finish references to the HUD component's entry and binds the room button to OpenRoomButton."""
    write_template()
    logic.update(references())
    for c in room_button["components"]:
        if c["type"] == "UiButton":
            c["onClick"] = [{"target": {"ref": ""}, "component": "UILogic", "method": "OpenRoomButton"}]
    return {"template": TEMPLATE}

if __name__ == "__main__":
    write_template()
    print("ok")
