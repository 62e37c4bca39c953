"""Building blocks shared by the generators of the game's scene and template
documents (assets/scenes/make_*.py, assets/resources/**/make_*.py).

One place for the shape of every common widget: a rectangle, a label, a
panel, a pill button, a close button, a dimmer, a canvas. A generator keeps
only what is its own (its layout, its colours, its special widgets).

Coordinates are canvas units of the 1920x1080 reference layout. Every screen
canvas scales so that this whole layout fits the window in both directions
(a wider or taller window gets more room at the sides or at the top and
bottom, never less), so anything anchored inside the reference rectangle
stays on screen.
"""
import importlib.util
import json
import os

# ------------------------------------------------------------ palette

TITLE = "#F2F4F8"
MUTED = "#9FB0C8"
WINDOW = "#222838"
CARD = "#2B3245"
GREY = "#3A4358"
GOLD = "#FFD35A"
GREEN = "#30A46C"
RED = "#E5484D"
BLUE = "#3E9BFF"
DARK_TEXT = "#1B1F2A"
DIMMER = [0.02, 0.03, 0.06, 0.72]

REFERENCE = [1920, 1080]


# ------------------------------------------------------------ components

def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(0, 0), pivot=None):
    """A RectTransform; anchor_max defaults to anchor_min (a point anchor)."""
    r = {"type": "RectTransform", "anchorMin": list(anchor_min),
         "anchorMax": list(anchor_max if anchor_max is not None else anchor_min),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def fill(inset=0):
    """A rectangle filling its parent, inset by that many units on every side."""
    return rect((0, 0), (1, 1), size=(-2 * inset, -2 * inset))


def image(color, sprite=None, raycast=False):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    return c


def text(value, font, color=TITLE, bold=True, align="MiddleCenter"):
    return {"type": "Text", "text": value, "fontSize": font, "fontStyle": 1 if bold else 0,
            "alignment": align, "color": color, "raycastTarget": False}


def call(target, kind, method, arg=None):
    """One persistent call of a button or event: target path, component type, method, argument."""
    c = {"target": target, "method": method}
    if kind:
        c["type"] = kind
    if arg is not None:
        c["arg"] = arg
    return c


def canvas(order):
    """A screen canvas over the reference layout, drawn at that sort order."""
    return {"type": "Canvas", "sortingOrder": order, "referenceResolution": REFERENCE,
            "screenMatchMode": "Expand"}


# ------------------------------------------------------------ objects

def label(name, value, font, pos=(0, 0), size=(400, 60), color=TITLE, bold=True, align="MiddleCenter",
          anchor=(0.5, 0.5), pivot=None, extra=None, active=True):
    node = {"name": name, "components": [rect(anchor, pos=pos, size=size, pivot=pivot),
                                         text(value, font, color, bold, align)] + (extra or [])}
    if not active:
        node["active"] = False
    return node


def box(name, color, pos, size, sprite="UI/Panel", anchor=(0.5, 0.5), children=None, raycast=False, active=True,
        pivot=None):
    """A panel: a rectangle with an image, and its children."""
    node = {"name": name, "components": [rect(anchor, pos=pos, size=size, pivot=pivot),
                                         image(color, sprite, raycast)]}
    if children:
        node["children"] = children
    if not active:
        node["active"] = False
    return node


def button(name, caption, calls, pos, size=(360, 96), color=BLUE, text_color=TITLE, font=38, anchor=(0.5, 0.5),
           sprite="UI/Pill", interactable=True, extra=None, children=None, caption_shift=0):
    """A pill button with its caption; caption_shift moves the caption left
    (negative) or right to make room for children."""
    b = {"type": "Button", "onClick": calls}
    if not interactable:
        b["interactable"] = False
    caption_rect = rect((0, 0), (1, 1), (caption_shift, 0), (-2 * abs(caption_shift), 0))
    return {"name": name, "components": [rect(anchor, pos=pos, size=size), image(color, sprite, True), b]
            + (extra or []),
            "children": [{"name": "Label", "components": [caption_rect, text(caption, font, text_color)]}]
            + (children or [])}


CLOSE_SIZE = 84


# The keys of a button that closes a popup or a panel: Escape, also while a
# field of the popup has the keys. Only the one on top takes them.
BACK_KEYS = {"type": "KeyShortcut", "action": "back", "whileTyping": True}


def close_button(calls, pos=(-70, -70)):
    """The round red X in a window's top-right corner; Escape presses it."""
    return {"name": "CloseButton", "components": [
        rect((1, 1), pos=pos, size=(CLOSE_SIZE, CLOSE_SIZE)), image(RED, "UI/Circle", True),
        {"type": "Button", "onClick": calls}, BACK_KEYS],
        "children": [{"name": "Icon", "components": [fill(), text("X", 40)]}]}


def dimmer(color=None):
    # The dimmer takes the pointers, so nothing behind the panel reacts.
    return {"name": "Dimmer", "components": [fill(), image(list(color or DIMMER), raycast=True)]}


# ------------------------------------------------------------ writing

def write_json(path, doc):
    """Writes a document as the engine reads it (one-space indent, final newline)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def load_generator(path):
    """Another generator as a module, to share its tables."""
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(path))[0], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
