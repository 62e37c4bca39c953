#!/usr/bin/env python3
"""Writes the menu's shop parts, which the menu scene places:

- Menu/AgentWorkshop.json, Menu/VorlinWorkshop.json: each faction's shop
  manager with its shop panel (one card per catalogue character), its roster
  panel (one row per catalogue character) and its upgrade panel;
- Menu/ShowcaseStage.json: the small 3D stage in front of the menu camera with
  a showcase model of every character of both factions (hidden until the
  faction menu shows the selected one), its camera and light;
- Menu/BoosterShop.json: the booster shop;
- Menu/GiftsAndPromo.json: the rewards popup with the link gifts and the
  promo code field;
- Menu/SeasonPass.json: the season pass content for the menu's pass page
  (the track, the premium access panel and the reward tiles);
- Menu/NotMoneyPanel.json: the not-enough-coins panel.

The cards, rows and showcases follow the catalogues (Data/AgentCatalogue.json,
Data/VorlinCatalogue.json), the booster card prices Data/Boosters.json and the
gift cards Data/LinkGifts.json; the game reads those documents itself, so run
this after changing their names, prices or order. The pass tiles come from the
TILES table below. The characters' colours come from make_characters.py.
Run it from anywhere.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
sys.path.insert(0, os.path.dirname(RESOURCES))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import (BLUE, CARD, DARK_TEXT, DIMMER, GOLD, GREEN, GREY, MUTED, RED, TITLE, WINDOW,  # noqa: E402
                      BACK_KEYS, box, call, canvas, close_button, fill, image, load_generator, rect, text, write_json)
from docbuild import button as pill_button  # noqa: E402
from docbuild import dimmer as full_dimmer  # noqa: E402
from docbuild import label as plain_label  # noqa: E402

make_characters = load_generator(os.path.join(RESOURCES, "make_characters.py"))


def data(name):
    with open(os.path.join(RESOURCES, "Data", name + ".json")) as f:
        return json.load(f)


# ------------------------------------------------------------ palette

FACTIONS = {
    "Agent": {
        "root": "AgentWorkshop", "title": "AGENT", "catalogue": "AgentCatalogue", "folder": "Agents",
        "manager": "AgentsShopManager", "view": "AgentShopView", "inventory": "AgentsInventoryView",
        "upgrade": "AgentUpgradeView", "showcase": "AgentShowCase", "shopLink": "agentShopView",
        "upgradeLink": "agentUpgradeView", "nameLabel": "agentname", "buy": "BuyAgent",
        "choose": "ChooseAgent", "raise": "UpgradeAgent",
        # Cool blue and teal.
        "window": "#16202E", "card": "#1F2D40", "accent": "#27C4C4", "accent2": "#3E9BFF",
        "muted": "#9FB7CC", "backdrop": "#14304A", "floor": "#20486A", "pedestal": "#2E6D8F",
    },
    "Vorlin": {
        "root": "VorlinWorkshop", "title": "VORLIN", "catalogue": "VorlinCatalogue", "folder": "Vorlinsts",
        "manager": "VorlinShopManager", "view": "VorlinShopView", "inventory": "VorlinInventoryView",
        "upgrade": "VorlinUpgradeView", "showcase": "VorlinShowCase", "shopLink": "vorlinShopView",
        "upgradeLink": "vorlinUpgradeView", "nameLabel": "vorlinname", "buy": "BuyVorlin",
        "choose": "ChooseVorlin", "raise": "UpgradeVorlin",
        # Warm orange and purple.
        "window": "#24172A", "card": "#332139", "accent": "#F08A24", "accent2": "#9C3FB8",
        "muted": "#C9A9C9", "backdrop": "#3A1A44", "floor": "#55283A", "pedestal": "#8A4A2A",
    },
}

BOOSTERS = [
    # name, field, method, colour (the controls' booster colours), glyph, text
    ("SHIELD", "shieldCountText", "BuyShieldBooster", "#30A46C", "S", "No damage for 30 seconds"),
    ("ENERGY", "energyCountText", "BuyEnergyBooster", "#F5D90A", "E", "Double damage and more speed for 30 seconds"),
    ("SPEED", "speedCountText", "BuySpeedBooster", "#0091FF", ">>", "One and a half times the speed for 30 seconds"),
    ("SECOND LIFE", "secondlifeCountText", "BuySecondlifeBooster", "#E54D2E", "+1", "Back on your feet after a fall"),
]

# The season pass tiles: (kind, quantity, vorlinID). Kinds: 0 agent (vorlinID:
# index into the pass's agents, Data/SeasonPass.json), 1 coins, 2 booster
# (vorlinID: 0 energy, 1 second life, 2 shield), 3 keys. Tile i unlocks at
# 50 + 100 x i experience and keeps its claimed flag at ItemID i.
TILES = [
    (1, 200, 0), (2, 1, 0), (1, 300, 0), (2, 1, 2), (3, 1, 0),
    (1, 400, 0), (2, 1, 1), (1, 500, 0), (3, 2, 0), (0, 1, 1),
    (1, 600, 0), (2, 2, 0), (1, 700, 0), (2, 2, 2), (3, 3, 0),
    (1, 800, 0), (2, 2, 1), (1, 1000, 0), (3, 5, 0), (0, 1, 0),
]
POTIONS = {0: ("ENERGY", "#F5D90A"), 1: ("SECOND LIFE", "#E54D2E"), 2: ("SHIELD", "#30A46C")}


# ------------------------------------------------------------ building blocks

def label(name, value, font, pos=(0, 0), size=(400, 60), color=TITLE, bold=True, align="MiddleCenter",
          anchor=(0.5, 0.5), pivot=None):
    if pivot is None and align.endswith("Left"):
        pivot = (0, 0.5)  # a left-aligned label starts at its position
    if pivot is None and align.endswith("Right"):
        pivot = (1, 0.5)
    return plain_label(name, value, font, pos, size, color, bold, align, anchor, pivot)


def button(name, caption, calls, pos, size=(320, 96), color=BLUE, text_color=TITLE, font=38, anchor=(0.5, 0.5),
           interactable=True, children=None, caption_shift=0, extra=None):
    return pill_button(name, caption, calls, pos, size, color, text_color, font, anchor, interactable=interactable,
                       children=children, caption_shift=caption_shift, extra=extra)


def coins(prefix, pos, anchor=(1, 1)):
    """A coin label; its BankUpdater shows the balance whenever it is enabled."""
    path = prefix + "/Coins"
    return {"name": "Coins", "components": [rect(anchor, anchor, pos, (300, 72)), image("#00000066", "UI/Pill")],
            "children": [
                box("Icon", GOLD, (-112, 0), (48, 48), "UI/Circle"),
                {"name": "Value", "components": [rect(pos=(-76, 0), size=(210, 60), pivot=(0, 0.5)),
                                                 text("0", 40, GOLD, align="MiddleLeft"),
                                                 {"type": "BankUpdater", "bankText": path + "/Value"}]}]}


def dimmer(alpha=None):
    return full_dimmer(None if alpha is None else DIMMER[:3] + [alpha])


def header(prefix, title, color, close_calls, bar_color=None):
    """A panel's title with the coins and the close button; a full-screen panel
    gives it an opaque bar across the top, so the page behind never shows
    through its title."""
    bar = [{"name": "TitleBar", "components": [rect((0, 1), (1, 1), (0, -70), (0, 140)), image(bar_color)]}]
    return (bar if bar_color else []) + [
            label("Title", title, 64, (60, -70), (1000, 100), color, align="MiddleLeft", anchor=(0, 1)),
            coins(prefix, (-300, -70)), close_button(close_calls)]


def character_colors(folder, name):
    for c in make_characters.CHARACTERS:
        if c["folder"] == folder and c["name"] == name:
            parts = {p["name"]: p["components"][0]["color"] for p in c["parts"]}
            body = parts.get("Body") or parts.get("Core") or next(iter(parts.values()))
            head = parts.get("Head") or parts.get("Eye") or body
            trim = parts.get("Visor") or parts.get("Eye") or parts.get("Crest") or head
            return body, head, trim
    raise SystemExit(f"make_menu_parts: no character template {folder}/{name} in make_characters.py")


def portrait(folder, name, backdrop, pos, scale=1.0):
    """A flat figure in the character's colours."""
    body, head, trim = character_colors(folder, name)
    s = lambda v: [v[0] * scale, v[1] * scale]
    return box("Portrait", backdrop, pos, s((260, 260)), "UI/Circle", children=[
        box("Body", body, s((0, -60)), s((130, 150)), "UI/Pill"),
        box("Head", head, s((0, 45)), s((90, 90)), "UI/Circle"),
        box("Visor", trim, s((0, 48)), s((64, 16)), "UI/Pill")])


def fmt(number):
    return str(int(number)) if float(number).is_integer() else str(number)


# ------------------------------------------------------------ workshop

OPAQUE_WHEN_DISABLED = {"normalColor": [1, 1, 1, 1], "pressedColor": [0.78, 0.78, 0.78, 1],
                        "disabledColor": [1, 1, 1, 1]}


def shop_panel(f, cat, root):
    p = f"{root}/ShopPanel"
    chars = cat["characters"]
    width, gap = 440, 44
    cards, rows = [], []
    for i, c in enumerate(chars):
        card = f"{p}/Cards/{c['name']}"
        price = "FREE" if c["priceCash"] == 0 else str(c["priceCash"])
        cards.append(box(c["name"], f["card"], (0, 0), (width, 640), children=[
            box("Stripe", f["accent"], (0, 312), (width - 40, 10), "UI/Bar"),
            portrait(f["folder"], c["name"], f["window"], (0, 150)),
            label("Name", c["visualName"], 46, (0, -20), (width - 40, 64)),
            label("Damage", f"DAMAGE  {fmt(c['Damage'])}", 30, (0, -80), (width - 40, 44), f["muted"], False),
            label("Health", f"HEALTH  {fmt(c['Health'])}", 30, (0, -122), (width - 40, 44), f["muted"], False),
            box("Coin", GOLD, (-60, -185), (40, 40), "UI/Circle"),
            label("Price", price, 44, (-30, -185), (200, 60), GOLD, align="MiddleLeft"),
            button("BuyButton", "BUY", [call(root, f["manager"], f["buy"], i)], (0, -265), (300, 88),
                   f["accent"], DARK_TEXT)]))
        rows.append({"card": card, "name": c["name"], "price": f"{card}/Price"})
    children = [dimmer()] + header(p, f"{f['title']} SHOP", f["accent"],
                                   [call(p, f["view"], "Close")], f["window"]) + [
        # The cards of owned characters hide: the others close up in the middle.
        {"name": "Cards", "components": [
            rect(pos=(0, -10), size=(1800, 700)),
            {"type": "HorizontalLayoutGroup", "spacing": gap, "childAlignment": "MiddleCenter",
             "childControlWidth": False, "childControlHeight": False,
             "childForceExpandWidth": False, "childForceExpandHeight": False}], "children": cards},
        label("Caption", "Characters you own wait in your roster.", 30, (0, 70), (1200, 50), f["muted"], False,
              anchor=(0.5, 0))]
    node = {"name": "ShopPanel", "active": False,
            "components": [fill(), {"type": f["view"], "ShopItems": rows}], "children": children}
    return node


def roster_panel(f, cat, root):
    p = f"{root}/RosterPanel"
    chars = cat["characters"]
    width, gap = 400, 40
    x0 = -(len(chars) - 1) * (width + gap) / 2
    cards, rows = [], []
    for i, c in enumerate(chars):
        row = f"{p}/Rows/{c['name']}"
        cards.append({"name": c["name"], "components": [
            rect(pos=(x0 + i * (width + gap), 0), size=(width, 560)), image(f["card"], "UI/Panel", True),
            # A card not owned keeps its colour (its Locked face darkens it): it is never see-through.
            {"type": "Button", "interactable": False, "colors": OPAQUE_WHEN_DISABLED,
             # The rows pass an index into the menu's showcase list, which is in catalogue order.
             "onClick": [call(p, f["inventory"], "OpenUpgrade", i)]}],
            "children": [
                portrait(f["folder"], c["name"], f["window"], (0, 110)),
                label("Name", c["visualName"], 44, (0, -70), (width - 40, 60)),
                {"name": "Open", "active": False, "components": [fill()], "children": [
                    label("Level", "LEVEL 1", 40, (0, -140), (width - 40, 56), f["accent"]),
                    label("Hint", "TAP TO UPGRADE", 26, (0, -210), (width - 40, 40), f["muted"], False)]},
                {"name": "Locked", "components": [fill(), image([0, 0, 0, 0.55], "UI/Panel")], "children": [
                    label("Text", "NOT OWNED", 34, (0, -170), (width - 40, 56), MUTED)]}]})
        rows.append({"close": f"{row}/Locked", "open": f"{row}/Open", "button": row, "name": c["name"],
                     "levelText": f"{row}/Open/Level"})
    close = [call(root, f["upgrade"], "CloseAll"), call(p, f["inventory"], "Close")]
    children = [dimmer()] + header(p, f"{f['title']} ROSTER", f["accent"], close, f["window"]) + [
        {"name": "Rows", "components": [rect(size=(1800, 600))], "children": cards},
        label("Caption", "Choose a character to upgrade or to play.", 30, (0, 70), (1200, 50), f["muted"], False,
              anchor=(0.5, 0))]
    return {"name": "RosterPanel", "active": False,
            "components": [fill(),
                           {"type": f["inventory"], "ShopItems": rows, f["upgradeLink"]: root,
                            "panelUpgrade": f"{root}/UpgradePanel", "panelInventory": p}],
            "children": children}


def upgrade_panel(f, root):
    p = f"{root}/UpgradePanel/Window"
    upgrade = lambda method: [call(root, f["upgrade"], method)]
    stat = lambda name, caption, y: {"name": name, "components": [rect(pos=(0, y), size=(620, 64))], "children": [
        label("Caption", caption, 30, (-290, 0), (300, 50), f["muted"], False, "MiddleLeft"),
        label("Value", "0", 44, (290, 0), (300, 60), TITLE, True, "MiddleRight")]}
    window = {"name": "Window", "components": [
        rect((1, 0), (1, 1), (-400, 0), (720, -80)), image(f["window"], "UI/Panel", True)],
        "children": [
            button("BackButton", "< BACK", upgrade("Back"), (150, -70), (220, 76), GREY, font=30, anchor=(0, 1)),
            coins(p, (-190, -70)),
            label("Name", "NAME", 64, (0, 300), (640, 90), f["accent"]),
            label("LevelCaption", "LEVEL", 30, (0, 225), (300, 44), f["muted"], False),
            label("Level", "1", 72, (0, 165), (300, 90)),
            box("Divider", "#FFFFFF22", (0, 100), (620, 3), "UI/Line"),
            stat("Damage", "DAMAGE", 40),
            stat("Health", "HEALTH", -30),
            label("Hint", "Each upgrade adds 10% damage and health.", 26, (0, -100), (640, 40), f["muted"], False),
            button("UpgradeButton", "UPGRADE", upgrade(f["raise"]), (0, -200), (560, 110), f["accent"], DARK_TEXT,
                   caption_shift=-70, children=[box("Coin", GOLD, (110, 0), (36, 36), "UI/Circle"),
                             label("Price", "0", 38, (136, 0), (140, 60), DARK_TEXT, align="MiddleLeft")]),
            button("SelectButton", "PLAY THIS ONE", upgrade(f["choose"]), (0, -340), (560, 100), f["accent2"])]}
    return {"name": "UpgradePanel", "active": False, "components": [fill()], "children": [window]}


def workshop(key):
    f = FACTIONS[key]
    cat = data(f["catalogue"])
    root = f["root"]
    up = f"{root}/UpgradePanel/Window"
    return {"name": root, "components": [
        canvas(40),
        {"type": f["manager"], "catalogue": f"Data/{f['catalogue']}", f["shopLink"]: f"{root}/ShopPanel"},
        {"type": f["upgrade"], f["nameLabel"]: f"{up}/Name", "price": f"{up}/UpgradeButton/Price",
         "damage": f"{up}/Damage/Value", "health": f"{up}/Health/Value", "currentLevel": f"{up}/Level",
         "panelUpgrade": f"{root}/UpgradePanel", "panelInventory": f"{root}/RosterPanel"}],
        "children": [shop_panel(f, cat, root), roster_panel(f, cat, root), upgrade_panel(f, root)]}


# ------------------------------------------------------------ showcase stage

def prim(name, shape, size, pos, color, shadows=True):
    c = {"type": "PrimitiveRenderer", "shape": shape, "size": size, "color": color}
    if not shadows:
        c["castShadows"] = False
    return {"name": name, "position": pos, "components": [c]}


def stage_group(key):
    f = FACTIONS[key]
    showcases = []
    for c in data(f["catalogue"])["characters"]:
        template = next(t for t in make_characters.CHARACTERS if t["folder"] == f["folder"] and t["name"] == c["name"])
        showcases.append({"name": c["name"], "active": False, "position": [0, 0.16, 0],
                          "components": [{"type": f["showcase"], "playerName": c["name"],
                                          "viewName": c["visualName"], "Damage": c["Damage"],
                                          "Health": c["Health"], "Level": c["Level"]}],
                          "children": [{"name": "Model", "children": json.loads(json.dumps(template["parts"]))}]})
    return {"name": f["folder"], "children": [
        prim("Backdrop", "box", [24, 12, 0.2], [0, 5, -5], f["backdrop"], False),
        prim("Floor", "plane", [24, 1, 14], [0, 0, 0], f["floor"]),
        prim("Pedestal", "cylinder", [2.4, 0.16, 2.4], [0, 0.08, 0], f["pedestal"]),
        prim("Ring", "cylinder", [2.7, 0.04, 2.7], [0, 0.02, 0], f["accent"], False)] + showcases}


def showcase_stage():
    return {"name": "ShowcaseStage", "children": [
        {"name": "Camera", "position": [0, 1.45, 5.6], "rotation": [6, 180, 0],
         "components": [{"type": "Camera", "fieldOfView": 38, "depth": 0, "backgroundColor": [0.06, 0.08, 0.12, 1]}]},
        {"name": "Light", "rotation": [48, 150, 0],
         "components": [{"type": "Light", "intensity": 1.05, "ambient": 0.42}]},
        stage_group("Agent"), stage_group("Vorlin")]}


# ------------------------------------------------------------ booster shop

def booster_shop():
    root = "BoosterShop"
    w = f"{root}/Window"
    price = data("Boosters")["price"]
    width, gap = 320, 36
    x0 = -(len(BOOSTERS) - 1) * (width + gap) / 2
    cards, fields = [], {}
    for i, (name, field, method, color, glyph, about) in enumerate(BOOSTERS):
        card = name.title().replace(" ", "")
        fields[field] = f"{w}/Cards/{card}/Count"
        cards.append(box(card, CARD, (x0 + i * (width + gap), -20), (width, 520), children=[
            box("Icon", color, (0, 160), (150, 150), "UI/Circle", children=[
                {"name": "Glyph", "components": [fill(), text(glyph, 56, DARK_TEXT)]}]),
            label("Name", name, 38, (0, 50), (width - 30, 56)),
            {"name": "About", "components": [rect(pos=(0, -20), size=(width - 40, 80)),
                                             text(about, 24, MUTED, False)]},
            label("Owned", "OWNED", 26, (4, -95), (120, 40), MUTED, False, "MiddleRight"),
            label("Count", "0", 40, (16, -95), (100, 56), TITLE, True, "MiddleLeft"),
            button("BuyButton", f"BUY  {price}", [call(root, "BoosterManager", method)], (0, -190), (250, 84),
                   color, DARK_TEXT, 32)]))
    window = {"name": "Window", "components": [rect(size=(1560, 800)), image(WINDOW, "UI/Panel", True)],
              "children": header(w, "BOOSTERS", GOLD, [call(root, "BoosterManager", "ClosePanel")]) + [
                  {"name": "Cards", "components": [rect(size=(1500, 560))], "children": cards},
                  label("Caption", "Boosters are used in missions from the controls.", 28, (0, 50), (1200, 44),
                        MUTED, False, anchor=(0.5, 0))]}
    manager = {"type": "BoosterManager", "dataPath": "Data/Boosters", "price": price}
    manager.update(fields)
    return {"name": root, "active": False, "components": [
        canvas(40),
        manager], "children": [dimmer(), window]}


# ------------------------------------------------------------ gifts and promo codes

def gifts_and_promo():
    root = "GiftsAndPromo"
    w = f"{root}/Window"
    gifts = data("LinkGifts")["links"]
    cards = []
    for i, g in enumerate(gifts):
        cards.append(box(f"Gift{i}", CARD, (0, 0), (660, 140), children=[
            label("Title", g.get("title", g["link"]), 30, (-306, 20), (410, 48), TITLE, True, "MiddleLeft"),
            label("Reward", f"+{g['reward']}", 34, (-306, -26), (410, 44), GOLD, True, "MiddleLeft"),
            button("OpenButton", "OPEN", [call(f"{w}/Gifts", "GiftManager", "OpenLink", i)], (210, 0), (190, 84),
                   BLUE, font=32)]))
    gift_column = {"name": "Gifts", "components": [
        rect(pos=(-380, -40), size=(700, 640)),
        {"type": "GiftManager", "dataPath": "Data/LinkGifts", "rewardCards": [f"{w}/Gifts/List/Gift{i}"
                                                                            for i in range(len(gifts))]}],
        "children": [label("Caption", "LINK GIFTS", 40, (0, 280), (660, 60), GOLD),
                     # The cards stack from the top: a collected gift's card hides and the rest close up.
                     {"name": "List", "components": [
                         rect(pos=(0, 0), size=(660, 460)),
                         {"type": "VerticalLayoutGroup", "spacing": 20, "childAlignment": "UpperCenter",
                          "childControlWidth": False, "childControlHeight": False,
                          "childForceExpandWidth": False, "childForceExpandHeight": False}],
                      "children": cards},
                     label("Hint", "Open a link to collect its coins, once.", 26, (0, -290), (660, 40), MUTED, False)]}
    field = f"{w}/Promo/Input"
    promo_column = {"name": "Promo", "components": [
        rect(pos=(380, -40), size=(640, 640)),
        {"type": "PromoCodeManager", "dataPath": "Data/PromoCodes", "promoCodeInput": field,
         "resultText": f"{w}/Promo/Result"}],
        "children": [
            label("Caption", "PROMO CODE", 40, (0, 280), (600, 60), GOLD),
            {"name": "Input", "components": [
                rect(pos=(0, 110), size=(560, 110)), image("#151A26", "UI/Panel", True),
                {"type": "InputField", "textComponent": f"{field}/Text", "placeholder": f"{field}/Placeholder",
                 "characterLimit": 32, "onSubmit": [call(f"{w}/Promo", "PromoCodeManager", "ApplyPromoCode")]}],
             "children": [
                 {"name": "Placeholder", "components": [fill(24), text("ENTER CODE", 38, "#FFFFFF55", False)]},
                 {"name": "Text", "components": [fill(24), text("", 40, TITLE)]}]},
            button("ApplyButton", "APPLY", [call(f"{w}/Promo", "PromoCodeManager", "ApplyPromoCode")], (0, -30),
                   (360, 100), GREEN),
            label("Result", "", 40, (0, -150), (600, 60))]}
    window = {"name": "Window", "components": [rect(size=(1560, 840)), image(WINDOW, "UI/Panel", True)],
              "children": header(w, "REWARDS", GOLD, [call(root, "UIPopups::BasePopupUI", "Show", False)]) + [
                  box("Divider", "#FFFFFF1F", (0, -40), (3, 600), "UI/Line"), gift_column, promo_column]}
    return {"name": root, "components": [
        canvas(45),
        {"type": "CanvasGroup"},
        {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": root}], "children": [dimmer(), window]}


# ------------------------------------------------------------ season pass

def reward(kind, quantity, vorlin_id, agents):
    if kind == 0:
        a = agents[vorlin_id]
        body, head, trim = character_colors("Agents", a["name"])
        return a["visualName"], body, "A"
    if kind == 1:
        return f"{quantity} COINS", GOLD, "$"
    if kind == 2:
        name, color = POTIONS[vorlin_id]
        return (f"{quantity} {name}" if quantity > 1 else name), color, "B"
    return (f"{quantity} KEYS" if quantity > 1 else "1 KEY"), "#C9B37E", "K"


def season_pass():
    root = "SeasonPass"
    settings = data("SeasonPass")
    agents = settings["agents"]
    content = f"{root}/Content"
    width, gap = 230, 24
    tiles = []
    for i, (kind, quantity, vorlin_id) in enumerate(TILES):
        name = f"Tile{i:02d}"
        t = f"{content}/Viewport/Tiles/{name}"
        what, color, glyph = reward(kind, quantity, vorlin_id, agents)
        exp = 50 + 100 * i
        tiles.append({"name": name, "components": [
            rect((0, 0.5), (0, 0.5), (gap + width / 2 + i * (width + gap), 0), (width, 340)),
            image(CARD, "UI/Panel"),
            {"type": "VorlinPassItem", "ItemName": name, "expToClaim": exp, "ItemID": i, "itemType": kind,
             "quantity": quantity, "vorlinID": vorlin_id, "GetButton": f"{t}/ClaimButton", "checkMark": f"{t}/Check"}],
            "children": [
                label("Exp", f"{exp} XP", 26, (0, 140), (width - 20, 40), MUTED, False),
                box("Icon", color, (0, 60), (110, 110), "UI/Circle", children=[
                    {"name": "Glyph", "components": [fill(), text(glyph, 44, DARK_TEXT)]}]),
                {"name": "Reward", "components": [rect(pos=(0, -30), size=(width - 20, 60)), text(what, 26, TITLE)]},
                button("ClaimButton", "CLAIM", [call(t, "VorlinPassItem", "GetSimpleItem")], (0, -120), (180, 70),
                       GREEN, font=28),
                {"name": "Check", "active": False, "components": [fill(), image([0.05, 0.35, 0.2, 0.85], "UI/Panel")],
                 "children": [box("Mark", GREEN, (0, 20), (90, 90), "UI/Circle", children=[
                     {"name": "Glyph", "components": [fill(), text("OK", 36)]}]),
                     label("Text", "CLAIMED", 30, (0, -70), (width - 20, 44))]}]})
    track = f"{root}/Track"
    track_node = {"name": "Track", "components": [
        rect((0.5, 1), (0.5, 1), (0, -190), (1700, 150)), image(WINDOW, "UI/Panel"),
        {"type": "VorlinPassUI", "dataPath": "Data/SeasonPass", "expSlider": f"{track}/Bar",
         "levelText": f"{track}/Level", "currentValue": f"{track}/Value"}],
        "children": [
            label("LevelCaption", "PASS LEVEL", 26, (-740, 30), (200, 40), MUTED, False),
            label("Level", "0", 64, (-740, -20), (200, 80), GOLD),
            {"name": "Bar", "components": [
                rect(pos=(20, -10), size=(1160, 36)),
                {"type": "Slider", "fillRect": f"{track}/Bar/Fill", "minValue": 0, "maxValue": 2000, "value": 0,
                 "interactable": False}],
             "children": [{"name": "Background", "components": [fill(), image("#151A26", "UI/Pill")]},
                          {"name": "Fill", "components": [fill(4), image(GOLD, "UI/Pill")]}]},
            label("Caption", "EXPERIENCE: ONE POINT FOR EVERY ENEMY DEFEATED", 24, (20, 40), (1160, 36), MUTED, False),
            label("Value", "0/2000", 40, (730, -10), (260, 60))]}
    content_node = {"name": "Content", "components": [rect((0, 0), (1, 1), (0, -130), (-120, -420))],
                    "children": [{"name": "Viewport", "components": [
                        fill(), image("#00000033", "UI/Panel", True), {"type": "RectMask2D"},
                        {"type": "ScrollRect", "content": f"{content}/Viewport/Tiles", "horizontal": True,
                         "vertical": False, "movementType": 2}],
                        "children": [{"name": "Tiles", "components": [
                            rect((0, 0), (0, 1), (0, 0), (gap + len(TILES) * (width + gap), 0), pivot=(0, 0.5))],
                            "children": tiles}]}]}
    price = f"{root}/PriceHolder/Window/BuyButton/Price"
    price_node = {"name": "PriceHolder", "components": [rect((0, 0), (1, 1), (0, -130), (-120, -420)),
                                                        image("#0B0F18E6", "UI/Panel", True)],
                  "children": [{"name": "Window", "components": [rect(size=(1100, 420))], "children": [
                      label("Title", "SEASON PASS", 72, (0, 140), (1000, 100), GOLD),
                      label("About", f"Unlock {len(TILES)} rewards: coins, boosters, keys and new Agents.", 32,
                            (0, 55), (1000, 50), TITLE, False),
                      button("BuyButton", "UNLOCK", [call(root, "VorlinPassView", "BuyAccess")], (0, -80), (520, 120),
                             GOLD, DARK_TEXT, 44, caption_shift=-90, children=[
                                 box("Coin", "#C99A1E", (90, 0), (44, 44), "UI/Circle"),
                                 label("Price", str(settings["price"]), 44, (124, 0), (170, 60), DARK_TEXT,
                                       align="MiddleLeft")])]}]}
    return {"name": root, "components": [
        fill(),
        {"type": "VorlinPassGlobal", "dataPath": "Data/SeasonPass"},
        {"type": "VorlinPassView", "dataPath": "Data/SeasonPass", "price": settings["price"],
         "vorlpassContent": content, "vorlinpassPriceHolder": f"{root}/PriceHolder", "priceButton": price}],
        "children": [label("Title", "SEASON PASS", 64, (60, -70), (900, 100), GOLD, align="MiddleLeft",
                           anchor=(0, 1)),
                     coins(root, (-200, -70)), track_node, content_node, price_node]}


# ------------------------------------------------------------ not enough coins

def not_money_panel():
    root = "NotMoneyPanel"
    return {"name": root, "active": False, "components": [
        canvas(60)],
        "children": [dimmer(), box("Window", WINDOW, (0, 0), (900, 500), raycast=True, children=[
            box("Coin", GOLD, (0, 140), (110, 110), "UI/Circle"),
            label("Title", "NOT ENOUGH COINS", 56, (0, 30), (820, 80), GOLD),
            label("Text", "Win missions or farm chips to earn more.", 30, (0, -45), (820, 50), MUTED, False),
            button("OkButton", "OK", [call(root, None, "SetActive", False)], (0, -155), (300, 96),
                   extra=[BACK_KEYS])])]}


def write(path, doc):
    write_json(os.path.join(RESOURCES, path + ".json"), doc)


if __name__ == "__main__":
    write("Menu/AgentWorkshop", workshop("Agent"))
    write("Menu/VorlinWorkshop", workshop("Vorlin"))
    write("Menu/ShowcaseStage", showcase_stage())
    write("Menu/BoosterShop", booster_shop())
    write("Menu/GiftsAndPromo", gifts_and_promo())
    write("Menu/SeasonPass", season_pass())
    write("Menu/NotMoneyPanel", not_money_panel())
