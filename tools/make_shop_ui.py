#!/usr/bin/env python3
"""Writes the skin shop window of the gameplay interface (assets/templates/ui/gameplay_shop.json) and its
clips (assets/clips/ui/shop_window_*.json). tools/make_gameplay_ui.py nests the window into the interface
template through attach(), which also gives the shop button its press and badge and fills the UILogic
fields that point into the window. Rounded panels are composed of discs and rectangles."""
import json, os

from ui_parts import A, INK, OUT, S, WHITE, clip, cur, img, node, rect, txt
SKINS = 12
TEMPLATE = "templates/ui/gameplay_shop.json"


# A rounded rectangle filling its parent: four corner discs and two plain rectangles.
def rounded_shape(r, color, name="Shape", inset=0):
    parts = [node("Fill H", [rect((0, 0), (1, 1), size=(0, -2 * r)), img("", color)]),
             node("Fill V", [rect((0, 0), (1, 1), size=(-2 * r, 0)), img("", color)])]
    for nm, ax, ay in [("BL", 0, 0), ("BR", 1, 0), ("TL", 0, 1), ("TR", 1, 1)]:
        parts.append(node("Corner " + nm, [rect((ax, ay), pivot=(ax, ay), size=(2 * r, 2 * r)), img("circle", color)]))
    return node(name, [rect((0, 0), (1, 1), size=(-2 * inset, -2 * inset))], parts)

# ---- clips ----
# The window's root never moves or scales (the shop camera hangs from it): the panel and its
# close control slide and pop.
def slide(keys):
    return [cur('position', keys, p) for p in ('Panel', 'Close')]
window_show = clip('shop_window_show', 0.35, [
    cur('alpha', [[0, 0], [0.15, 1], [0.35, 1]], interp='linear'),
    cur('scale', [[0, S(0.6)], [0.22, S(1.05)], [0.35, S(1)]], 'Panel')] +
    slide([[0, [0, -260, 0]], [0.22, [0, 12, 0]], [0.35, [0, 0, 0]]]), 'active')
window_hide = clip('shop_window_hide', 0.25, [
    cur('alpha', [[0, 1], [0.25, 0]], interp='linear'),
    cur('scale', [[0, S(1)], [0.25, S(0.85)]], 'Panel')] +
    slide([[0, [0, 0, 0]], [0.25, [0, -200, 0]]]), 'inactive')

# ---- the window ----
LOCKED = "#d9c4ad"      # background of a locked skin (the shop recolours unlocked and worn ones)
UNLOCKED = "#ffffff"
WORN = "#8be04e"
SILHOUETTE = "#4a2f2766"
CELL, STEP, TOP = 216, 236, 290
PANEL_Y, PANEL_W, PANEL_H = 60, 1020, 940

def item(i):
    col, row = i % 4, i // 4
    x, y = (col - 1.5) * STEP, -(TOP + row * STEP)
    kids = [
        node("Icon", [rect((0.5, 0.5), pos=(0, 14), size=(172, 172)),
                      img(f"skins/{i:02d}", WHITE if i == 0 else SILHOUETTE, preserveAspect=True)]),
        node("Lock", [rect((1, 1), pos=(-40, -40), size=(74, 74)), img("lock", preserveAspect=True, enabled=i != 0)]),
        node("Video", [rect((0.5, 0), pos=(0, 40), size=(96, 96)), img("video", preserveAspect=True, enabled=False)]),
        node("Price", [rect((0.5, 0), pos=(0, 34), size=(216, 70)),
                       txt(f"{300 + 100 * i}<sprite=1>", 50, WHITE, "#5a3a2ee6", ow=9)], active=False),
    ]
    return node(f"Skin {i}", [rect((0.5, 1), pos=(x, y), size=(CELL, CELL)),
                              img("panel", LOCKED, imageType="Sliced", sliceScale=0.75, raycastTarget=True),
                              {"type": "UiButton", "disabledColor": "#b0a8a0cc"}], kids)

panel = node("Panel", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, PANEL_Y), size=(PANEL_W, PANEL_H))], [
    rounded_shape(64, "#b4764a", "Rim"),
    rounded_shape(56, "#fff3dc", "Face", inset=8),
    node("Header", [rect((0.5, 1), pivot=(0.5, 1), pos=(0, -40), size=(600, 120)),
                    txt("SKINS", 96, "#ff8fb1", "#7a2e4acc", ow=12)]),
    node("Coins", [rect((0, 1), pivot=(0, 1), pos=(44, -48), size=(300, 100))], [
        rounded_shape(50, "#5a3a2e"),
        node("Text", [rect((0, 0), (1, 1), size=(-20, 0)), txt("0 <sprite=1>", 62, WHITE, None)])]),
    node("Grid", [rect((0, 0), (1, 1), size=(0, 0))], [item(i) for i in range(SKINS)]),
    node("Quest", [rect((0.5, 1), pivot=(0.5, 0), pos=(0, 20), size=(900, 140)), {"type": "UiCanvasGroup", "blocksRaycasts": False},
                   {"type": "ClipPlayer", "playOnEnable": False}], [
        rounded_shape(50, "#fffaf0"),
        node("Text", [rect((0, 0), (1, 1), size=(-60, -20)), txt("", 54, INK, None)])], active=False),
])

# The shop camera hangs from a pivot that the shop moves onto the player's pig and swings
# about the vertical axis; it draws the scene over the main camera from close by.
camera = node("Camera Pivot", [], [
    node("Shop Camera", [{"type": "Camera", "fieldOfView": 38, "nearClip": 0.1, "farClip": 300, "depth": 1}],
         active=False, position=[0, 2.6, 7.3], rotation=[21, 180, 0])])

# The close control sits on the panel's corner and calls the HUD component on the object that
# places this window ("^").
close = node("Close", [rect((0.5, 0), pos=(PANEL_W / 2 - 32, PANEL_Y + PANEL_H - 24), size=(132, 132)),
                       img("button", "#ff6f61", raycastTarget=True),
                       {"type": "UiButton", "onClick": [{"target": {"ref": "^"}, "component": "UILogic",
                                                         "method": "CloseShopButton"}]}], [
    node("X", [rect((0, 0), (1, 1), pos=(0, 4), size=(0, 0)), txt("X", 76, WHITE, "#8a1a12cc", ow=8)])])

window = node("Shop Window", [rect((0, 0), (1, 1), size=(0, 0)), {"type": "UiCanvasGroup"},
                              {"type": "ClipPlayer", "playOnEnable": False}],
              [camera, panel, close], active=False)

def write():
    with open(f'{A}/{TEMPLATE}', 'w') as f:
        json.dump(window, f, indent=2); f.write('\n')

# ---- nesting into the interface template ----
def attach(logic, shop_button, root_ref=""):
    """Writes the window, gives the shop button its press and badge, fills the UILogic fields and returns
    the nesting entry for the interface root's children. Refs are paths from the interface root."""
    write()
    btn = next(c for c in shop_button["components"] if c["type"] == "UiButton")
    btn["onClick"] = [{"target": {"ref": root_ref}, "component": "UILogic", "method": "OpenShopButton"}]
    shop_button.setdefault("children", []).append(
        node("Badge", [rect((1, 1), pos=(-22, -22), size=(78, 78)), img("circle", "#ff3b30")], [
            node("Mark", [rect((0, 0), (1, 1), size=(0, 0)), txt("!", 60, WHITE, "#8a1a12cc", ow=6)])], active=False))
    R = lambda p: {"ref": p}
    W, G = "Shop Window/", "Shop Window/Panel/Grid/Skin "
    logic.update({
        "shopWindowShow": window_show, "shopWindowHide": window_hide,
        "warningIconOnShopButton": R(shop_button["name"] + "/Badge"),
        "shopWindow": R("Shop Window"), "shopWindowAnimation": R("Shop Window"),
        "playersCoinsText": R(W + "Panel/Coins/Text"),
        "shopItemsButton": [R(f"{G}{i}") for i in range(SKINS)],
        "shopItemsButtonImage": [R(f"{G}{i}") for i in range(SKINS)],
        "shopItemsIconsImage": [R(f"{G}{i}/Icon") for i in range(SKINS)],
        "shopLockIconsImage": [R(f"{G}{i}/Lock") for i in range(SKINS)],
        "shopAdsIconsImage": [R(f"{G}{i}/Video") for i in range(SKINS)],
        "shopCoinsCostText": [R(f"{G}{i}/Price") for i in range(SKINS)],
        "unlockedItemButton": UNLOCKED, "currentItemButton": WORN,
        "cameraForShop": R(W + "Camera Pivot/Shop Camera"), "cameraForShopParent": R(W + "Camera Pivot"),
        "questDescription": R(W + "Panel/Quest"), "questDescriptionText": R(W + "Panel/Quest/Text"),
        "questDescriptionAnimation": R(W + "Panel/Quest"),
    })
    return {"template": TEMPLATE, "name": "Shop Window"}

if __name__ == "__main__":
    write()
    print("ok")
