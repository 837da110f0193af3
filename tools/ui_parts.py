"""Building blocks shared by the interface generators (make_gameplay_ui.py, make_finish_ui.py,
make_shop_ui.py): clips, anchored rectangles, images, texts and objects as designer data."""
import json
import os

A = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

INK = "#4a2f27"       # dark brown text on light panels
WHITE = "#ffffff"
OUT = "#5a3a2ecc"     # outline for white text over the scene


def S(s):
    return [s, s, 1]


def clip(name, length, curves, active_at_end=None, loop=False):
    """Writes assets/clips/ui/<name>.json and returns its asset path."""
    d = {"type": "AnimationClip", "length": length}
    if loop:
        d["loop"] = True
    d["curves"] = curves
    if active_at_end:
        d["activeAtEnd"] = active_at_end
    with open(f'{A}/clips/ui/{name}.json', 'w') as f:
        json.dump(d, f, indent=2)
        f.write('\n')
    return f'clips/ui/{name}.json'


def cur(prop, keys, path="", interp="smooth"):
    c = {"property": prop, "interpolation": interp, "keys": keys}
    if path:
        c = {"path": path, **c}
    return c


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    amax = amax or amin
    return {"type": "UiRect", "anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def img(sprite="", color=WHITE, **kw):
    if "type" in kw:  # the image kind; "type" itself names the component
        kw["imageType"] = kw.pop("type")
    d = {"type": "UiImage", "sprite": sprite, "color": color, "raycastTarget": False}
    d.update(kw)
    return d


def txt(text, size, color=WHITE, outline=OUT, ow=8, shadow=None, **kw):
    d = {"type": "UiText", "text": text, "fontSize": size, "color": color, "bold": True, "wrap": False}
    if outline:
        d["outlineColor"] = outline
        d["outlineWidth"] = ow
    if shadow:
        d["shadowColor"] = shadow
    d.update(kw)
    return d


def node(name, comps=(), children=(), active=True, id=None, **extra):
    n = {"name": name}
    if id:
        n["id"] = id
    if not active:
        n["active"] = False
    n.update(extra)
    n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n
