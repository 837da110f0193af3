#!/usr/bin/env python3
"""Writes the gameplay scene's interface template and its clips (assets/templates/ui/gameplay_ui.json,
assets/clips/ui/). Rounded panels are composed of discs and rectangles. Run it again after a change:
it rewrites the files it owns."""
import json, os

from ui_parts import A, INK, OUT, S, WHITE, clip, cur, img, node, rect, txt

ui_show = clip('ui_show', 0.3, [cur('scale', [[0, S(0.7)], [0.18, S(1.08)], [0.3, S(1)]]),
                                cur('alpha', [[0, 0], [0.15, 1], [0.3, 1]], interp='linear')], 'active')
ui_hide = clip('ui_hide', 0.25, [cur('scale', [[0, S(1)], [0.25, S(0.85)]]),
                                 cur('alpha', [[0, 1], [0.25, 0]], interp='linear')], 'inactive')
shop_show = clip('shop_button_show', 0.35, [cur('position', [[0, [-420, 0, 0]], [0.35, [0, 0, 0]]])], 'active')
shop_hide = clip('shop_button_hide', 0.3, [cur('position', [[0, [0, 0, 0]], [0.3, [-420, 0, 0]]])], 'inactive')
room_show = clip('room_button_show', 0.35, [cur('position', [[0, [420, 0, 0]], [0.35, [0, 0, 0]]])], 'active')
room_hide = clip('room_button_hide', 0.3, [cur('position', [[0, [0, 0, 0]], [0.3, [420, 0, 0]]])], 'inactive')
badge_pop = clip('next_level_badge_pop', 0.4, [cur('scale', [[0, S(1)], [0.15, S(1.35)], [0.3, S(0.92)], [0.4, S(1)]])])
pulse = clip('tap_to_play_pulse', 1.2, [cur('scale', [[0, S(1)], [0.6, S(1.1)], [1.2, S(1)]])], loop=True)
finger = clip('tutorial_finger', 1.6, [cur('position', [[0, [-230, 0, 0]], [0.8, [230, 0, 0]], [1.6, [-230, 0, 0]]])], loop=True)
perfect = clip('perfect_text_pop', 1.6, [cur('scale', [[0, S(0.2)], [0.2, S(1.2)], [0.35, S(1)], [1.3, S(1)], [1.6, S(0.01)]])], 'inactive')
# Countdown: 3, 2, 1 half a second each, then GO!
def beat(t0, t1):
    eps = 0.01
    return [[0, S(eps)], [t0, S(eps)], [t0 + 0.001, S(1.5)], [t0 + 0.15, S(1)], [t1 - 0.05, S(1)], [t1, S(eps)], [2.0, S(eps)]] if t0 > 0 else \
           [[0, S(1.5)], [0.15, S(1)], [t1 - 0.05, S(1)], [t1, S(eps)], [2.0, S(eps)]]
countdown = clip('start_timer_countdown', 2.0, [
    cur('scale', beat(0, 0.5), 'Three', 'linear'),
    cur('scale', beat(0.5, 1.0), 'Two', 'linear'),
    cur('scale', beat(1.0, 1.5), 'One', 'linear'),
    cur('scale', beat(1.5, 1.999), 'Go', 'linear')], 'inactive')

# ---- interface tree ----

# A rounded rectangle filling its parent, made of four corner discs and two plain rectangles.
def rounded_parts(w, h, r, color):
    parts = [node("Fill H", [rect((0, 0), (1, 1), size=(0, -2 * r)), img("", color)]),
             node("Fill V", [rect((0, 0), (1, 1), size=(-2 * r, 0)), img("", color)])]
    for nm, ax, ay in [("BL", 0, 0), ("BR", 1, 0), ("TL", 0, 1), ("TR", 1, 1)]:
        parts.append(node("Corner " + nm, [rect((ax, ay), pivot=(ax, ay), size=(2 * r, 2 * r)), img("circle", color)]))
    return parts
def rounded(name, r_, w, h, radius, color, children=(), active=True, comps=()):
    return node(name, [r_] + list(comps), [node("Shape", [rect((0, 0), (1, 1), size=(0, 0))], rounded_parts(w, h, radius, color))] + list(children), active)

def player(clipname=None, play_on_enable=False, extra=None):
    d = {"type": "ClipPlayer", "playOnEnable": play_on_enable}
    if clipname: d["clip"] = clipname
    if extra: d.update(extra)
    return d

GROUP = {"type": "UiCanvasGroup", "blocksRaycasts": False}
SCREEN_GROUP = {"type": "UiCanvasGroup"}  # lets the start control below it take presses

def label(name, text, size, r, color=WHITE, outline=OUT, **kw):
    return node(name, [r, txt(text, size, color, outline, **kw)])

def pill(name, r, children, color="#5a3a2e", active=True):
    h = r["sizeDelta"][1]
    return rounded(name, r, r["sizeDelta"][0], h, h / 2, color, children, active)

# Tip: a rounded white card with an icon and a line or two of text.
def tip(name, text, icon=None, y=0.66, active=False, extra_children=(), icon_color=WHITE):
    kids = []
    if icon is not None:
        kids.append(node("Icon", [rect((0, 0.5), pos=(110, 0), size=(130, 130)), img(icon, icon_color, preserveAspect=True)]))
        tr = rect((0, 0), (1, 1), pos=(80, 0), size=(-200, -30))
    else:
        tr = rect((0, 0), (1, 1), size=(-60, -30))
    kids.append(node("Text", [tr, txt(text, 62, INK, None, wrap=False, lineSpacing=0.95)]))
    kids += list(extra_children)
    return rounded(name, rect((0.5, y), pos=(0, 0), size=(880, 220)), 880, 220, 50, "#fffaf0", kids, active,
                   [GROUP, player()])

tips = [
    tip("Wash Pigs Tip", "Wash all the\npigs clean!", "pig"),
    tip("Fill Farm Tip", "Cover the whole\nfarm with mud!", "arrow_up"),
    tip("Collect Pigs Tip", "Gather every pig\ninto your crowd!", "pig"),
    tip("Collect Chickens Tip", "Catch all\nthe chickens!", "star"),
    tip("Collect Sheep Tip", "Round up\nall the sheep!", "star"),
    tip("Destroy Furniture Tip", "Smash all\nthe furniture!", "star"),
    tip("Enemy Tip", "A rival herd!\nPaint more than it!", "pig", icon_color="#ff8a80"),
    tip("Farmer Tip", "Beware of\nthe farmer!", "farmer"),
    tip("Steal Tip", "Run into the rival\nto steal its pigs!", "arrow_right", y=0.5),
    node("Tap To Skip", [rect((0.5, 0.38), size=(700, 100)), txt("TAP TO SKIP", 56, WHITE, OUT)], active=False),
]

main_tutorial = node("Main Tutorial", [rect((0.5, 0.27), size=(900, 360)), GROUP, player()], [
    node("Track", [rect((0.5, 0.62), size=(620, 40)), img("bar", "#ffffff66", type="Sliced", sliceScale=0.5)]),
    node("Arrow Left", [rect((0.5, 0.62), pos=(-370, 0), size=(90, 90)), img("arrow_right", "#ffffffdd")], ),
    node("Arrow Right", [rect((0.5, 0.62), pos=(370, 0), size=(90, 90)), img("arrow_right", "#ffffffdd")]),
    node("Finger", [rect((0.5, 0.62), size=(120, 120)), img("circle", "#ffd6c2"),
                    player("clips/ui/tutorial_finger.json", True)], [
        node("Nail", [rect((0.5, 0.5), pos=(0, 18), size=(58, 58)), img("circle", "#ffffff")])]),
    label("Text", "DRAG TO STEER", 88, rect((0.5, 0.12), size=(900, 120))),
], active=False)
main_tutorial["children"][1]["position"] = [0, 0, 0]
main_tutorial["children"][1]["rotation"] = [0, 0, 180]

BADGE_X = 385
progress = node("Level Progress", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -70), size=(980, 360)), GROUP, player()], [
    node("Bar Background", [rect((0.5, 1), pos=(0, -90), size=(640, 78)), img("bar", "#00000066", type="Sliced", sliceScale=0.75)], active=False),
    node("Bar", [rect((0.5, 1), pos=(0, -90), size=(620, 58)),
                 img("bar", "#8be04e", type="Filled", fillAmount=0, slicedFill=True, sliceScale=0.55)], active=False),
    node("Bot Bar", [rect((0.5, 1), pos=(0, -90), size=(620, 58)),
                     img("bar", "#ff8a1f", type="Filled", fillAmount=0, fillOrigin="Right", slicedFill=True, sliceScale=0.55)], active=False),
    node("Current Level Badge", [rect((0.5, 1), pos=(-BADGE_X, -90), size=(160, 160)), img("circle", "#ffb627")], [
        node("Rim", [rect((0, 0), (1, 1), size=(-24, -24)), img("circle", "#ffffff33")]),
        label("Number", "1", 84, rect((0, 0), (1, 1), size=(0, 0))),
        node("Player Icon", [rect((0.5, 0.5), size=(110, 110)), img("pig", preserveAspect=True)], active=False),
    ]),
    node("Next Level Badge", [rect((0.5, 1), pos=(BADGE_X, -90), size=(160, 160)), img("circle", "#c9c4cf"),
                              player("clips/ui/next_level_badge_pop.json")], [
        node("Rim", [rect((0, 0), (1, 1), size=(-24, -24)), img("circle", "#ffffff33")]),
        label("Number", "2", 84, rect((0, 0), (1, 1), size=(0, 0))),
        node("Bot Icon", [rect((0.5, 0.5), size=(110, 110)), img("pig", "#ffc040", preserveAspect=True)], active=False),
    ]),
    pill("Pigs Count", rect((0.5, 1), pos=(0, -250), size=(400, 112)), [
        node("Icon", [rect((0, 0.5), pos=(70, 0), size=(90, 90)), img("pig", preserveAspect=True)]),
        label("Text", "0/0", 72, rect((0, 0), (1, 1), pos=(65, 0), size=(-150, 0)))]),
    pill("Level Label", rect((0.5, 1), pos=(0, -250), size=(360, 112)), [
        label("Text", "Level 1", 68, rect((0, 0), (1, 1), size=(0, 0)))], active=False),
    pill("Player Crowd", rect((0.5, 1), pos=(-BADGE_X, -250), size=(170, 100)), [
        label("Text", "0", 68, rect((0, 0), (1, 1), size=(0, 0)))], color="#6cc04acc", active=False),
    pill("Bot Crowd", rect((0.5, 1), pos=(BADGE_X, -250), size=(170, 100)), [
        label("Text", "0", 68, rect((0, 0), (1, 1), size=(0, 0)))], color="#ff8a1fcc", active=False),
], active=False)

stolen = node("Stolen Notice", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -450), size=(400, 140))], [
    node("Player Icon", [rect((0.5, 0.5), pos=(-80, 0), size=(120, 120)), img("pig", preserveAspect=True)], active=False),
    node("Bot Icon", [rect((0.5, 0.5), pos=(-80, 0), size=(120, 120)), img("pig", "#ffc040", preserveAspect=True)], active=False),
    node("Text", [rect((0.5, 0.5), pos=(70, 0), size=(200, 140)), txt("+1", 104, "#9cff57", "#2f5e1acc", ow=10)], active=False),
])

def big(name, t, color):
    return node(name, [rect((0.5, 0.5), size=(600, 340)), txt(t, 300, color, "#5a3a2ecc", ow=14)])
timer = node("Start Timer", [rect((0.5, 0.5), size=(600, 340)), player("clips/ui/start_timer_countdown.json", True)], [
    big("Three", "3", WHITE), big("Two", "2", WHITE), big("One", "1", WHITE), big("Go", "GO!", "#ffd54a")], active=False)

perfect_node = node("Perfect Text", [rect((0.5, 0.6), size=(900, 220)), player("clips/ui/perfect_text_pop.json", True)], [
    node("Label", [rect((0, 0), (1, 1), size=(0, 0)), txt("PERFECT!", 150, "#ffd54a", "#a0461ccc", ow=14)])], active=False)

# The title and the prompt belong to the start control: they go with it when play starts or the
# shop opens. They sit above and below the field, off the play area.
title = node("Title", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -40), size=(1000, 200))], [
    node("Pig", [rect((0, 0.5), pos=(150, -4), size=(130, 130)), img("pig", preserveAspect=True)]),
    label("Name", "HOGWASH", 104, rect((0.5, 0.5), pos=(20, 0), size=(640, 200)),
          color="#ff8fb1", outline="#7a2e4acc", ow=14, shadow="#00000044")])
start_button = node("Start Button", [rect((0, 0), (1, 1), size=(0, 0)),
    {"type": "UiTouchArea", "onPress": [{"target": {"ref": ""}, "component": "UILogic", "method": "StartGameplayButton"}]}], [
    title,
    node("Tap To Play", [rect((0.5, 0.28), size=(900, 200)), player("clips/ui/tap_to_play_pulse.json", True)], [
        label("Text", "TAP TO PLAY", 124, rect((0, 0), (1, 1), size=(0, 0)), shadow="#00000055", ow=12)]),
], active=False)

# The sound switch sits over the full-screen start area, so a tap on it never starts the level. It
# keeps to the top-right corner: the frame-rate counter takes the top-left one.
SOUND = "Launch Screen/Sound Button"
sound_button = node("Sound Button", [rect((1, 1), pivot=(1, 1), pos=(-50, -50), size=(170, 170)),
                                     img("button", "#ffb627", raycastTarget=True),
                                     {"type": "UiButton", "onClick": [{"target": {"ref": SOUND}, "component": "SoundSwitch",
                                                                       "method": "Toggle"}]},
                                     {"type": "SoundSwitch", "icon": {"ref": SOUND + "/Icon"}}], [
    node("Icon", [rect((0.5, 0.5), pos=(0, 6), size=(110, 110)), img("sound_on", preserveAspect=True)])])

launch = node("Launch Screen", [rect((0, 0), (1, 1), size=(0, 0)), SCREEN_GROUP, player()], [
    start_button,
    sound_button,
], active=False)

def corner_button(name, side, icon, text):
    x = 60 if side == 0 else -60
    return node(name, [rect((side, 0), pivot=(side, 0), pos=(x, 170), size=(230, 230)),
                       img("button", "#ffb627", raycastTarget=True),
                       {"type": "UiButton"}, player()], [
        node("Icon", [rect((0.5, 0.5), pos=(0, 14), size=(130, 130)), img(icon, preserveAspect=True)]),
        label("Text", text, 54, rect((0.5, 0), pivot=(0.5, 1), pos=(0, 10), size=(300, 80)))], active=False)

shop = corner_button("Shop Button", 0, "coin", "SKINS")
room = corner_button("Room Button", 1, "pig", "MY PIGS")

# Arrows toward the nearest pigs out of view (and a chasing farmer first), shown only while
# playing. First in the tree, so every panel and window draws over them.
arrows = node("Offscreen Arrows", [{"type": "UiOffscreenArrows", "maxArrows": 3, "size": 104, "margin": 90,
                                    "iconSize": 62}], active=False)

R = lambda p: {"ref": p}
P = "Level Progress/"
T = lambda n: R(n)
logic = {"type": "UILogic",
    "uiShow": ui_show, "uiHide": ui_hide,
    "showShopButton": shop_show, "hideShopButton": shop_hide,
    "showRoomButton": room_show, "hideRoomButton": room_hide,
    "launchScreen": R("Launch Screen"), "launchScreenAnimation": R("Launch Screen"),
    "startGameplayButton": R("Launch Screen/Start Button"),
    "openShopButton": R("Shop Button"), "openShopButtonButton": R("Shop Button"), "openShopButtonAnimation": R("Shop Button"),
    "openRoomButton": R("Room Button"), "openRoomButtonAnimation": R("Room Button"),
    "startGameplayTimer": R("Start Timer"),
    "uiProgressType": "Bar",
    "levelProgress": R("Level Progress"), "levelProgressAnimation": R("Level Progress"),
    "currentLevelNumber": R(P + "Current Level Badge/Number"), "nextLevelNumber": R(P + "Next Level Badge/Number"),
    "currentLevelImage": R(P + "Current Level Badge"), "nextLevelImage": R(P + "Next Level Badge"),
    "nextLevelImageAnimation": R(P + "Next Level Badge"),
    "levelProgressBar": R(P + "Bar"), "levelProgressBarBackGround": R(P + "Bar Background"),
    "levelProgressBarImage": R(P + "Bar"),
    "botProgressBar": R(P + "Bot Bar"), "botProgressBarImage": R(P + "Bot Bar"),
    "completeDotColor": "#8be04e", "currentDotColor": "#ffb627",
    "finishMapFailLevelsColor": "#8f8a96",
    "pigsCount": R(P + "Pigs Count"), "pigsCountText": R(P + "Pigs Count/Text"),
    "levelNumberInsteadPigCount": R(P + "Level Label"), "levelNumberInsteadPigCountText": R(P + "Level Label/Text"),
    "mainPlayerIcon": R(P + "Current Level Badge/Player Icon"), "botIcon": R(P + "Next Level Badge/Bot Icon"),
    "mainPlayerPigsCount": R(P + "Player Crowd"), "mainPlayerPigsCountText": R(P + "Player Crowd/Text"),
    "botPigsCount": R(P + "Bot Crowd"), "botPigsCountText": R(P + "Bot Crowd/Text"),
    "pigWasStolenPlayerIcon": R("Stolen Notice/Player Icon"), "pigWasStolenBotIcon": R("Stolen Notice/Bot Icon"),
    "pigWasStolenText": R("Stolen Notice/Text"),
    "mainTutorial": R("Main Tutorial"), "mainTutorialAnimation": R("Main Tutorial"),
    "offscreenArrows": R("Offscreen Arrows"),
}
for field, obj in [("washAllPigsTip", "Wash Pigs Tip"), ("fillAllFarmTip", "Fill Farm Tip"),
                   ("collectAllPigsTip", "Collect Pigs Tip"), ("collectAllChickensTip", "Collect Chickens Tip"),
                   ("collectAllSheepsTip", "Collect Sheep Tip"), ("destroyAllfurnitureTip", "Destroy Furniture Tip"),
                   ("youHaveAnEnemyTip", "Enemy Tip"), ("beAwareOfTheFarmerTip", "Farmer Tip")]:
    logic[field] = R(obj); logic[field + "Animation"] = R(obj)
logic["youCanStealPigsTip"] = R("Steal Tip"); logic["tapToSkipTip"] = R("Tap To Skip")
logic["perfectTextObject"] = R("Perfect Text"); logic["perfectTextLabel"] = R("Perfect Text/Label")

import make_shop_ui  # the skin shop window: its nesting entry, the shop button's press and badge, the UILogic fields
shop_window = make_shop_ui.attach(logic, shop)
import make_quest_ui  # the quest panels, the new-skin panel and the finish map, over the finish screen
finish = __import__("make_finish_ui").finish_screen(logic, room)
quests = make_quest_ui.attach(logic, launch)
root = {"name": "Gameplay UI",
        "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}, logic],
        "children": [arrows, progress, stolen, main_tutorial] + tips + [timer, perfect_node, launch, shop, room, shop_window,
                     finish, quests]}
import sys
if len(sys.argv) > 1:
    mode = sys.argv[1]
    def find(n, name):
        if n["name"] == name: return n
        for c in n.get("children", []):
            r = find(c, name)
            if r: return r
    def on(name, v=True): find(root, name)["active"] = v
    on("Launch Screen", False)
    for nm in ["Level Progress", "Bar Background", "Bar", "Text", "Player Icon"]: on(nm)
    find(root, "Bar")["components"][1]["fillAmount"] = 0.45
    if mode == "bots":
        for nm in ["Bot Bar", "Level Label", "Player Crowd", "Bot Crowd", "Bot Icon"]: on(nm)
        find(root, "Bot Bar")["components"][1]["fillAmount"] = 0.3
        on("Pigs Count", False)
        on("Enemy Tip")
        on("Start Timer")
    else:
        on("Main Tutorial"); on("Collect Pigs Tip"); on("Perfect Text")
with open(f'{A}/templates/ui/gameplay_ui.json', 'w') as f:
    json.dump(root, f, indent=2); f.write('\n')
print("ok")
