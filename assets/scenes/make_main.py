#!/usr/bin/env python3
"""Writes the menu scene, assets/scenes/Main.json.

The scene starts with the three start-up objects, in this order: Player,
Database, GameBootstrapper. They are taken as they stand from the current
Main.json (so edits made there survive a regeneration); without one, the
copies below are used. Everything after them is built here:

- the campaign cards (Menu/AgentLevelManager, Menu/VorlinLevelManager) and
  the showcase stage with its camera and light (Menu/ShowcaseStage);
- MenuCanvas: the drag area that turns the shown character, and the three
  pages: MainPage (top bar with the nickname, connection line, coins,
  settings and faction buttons; the navigation row; the online buttons; the
  free-coins button that plays a rewarded ad),
  WorkshopPage (the faction's shop, roster and boosters) and PassPage (the
  season pass, Menu/SeasonPass);
- the faction workshops, the booster shop, the rewards popup and the
  not-enough-coins panel (Menu/AgentWorkshop, Menu/VorlinWorkshop,
  Menu/BoosterShop, Menu/GiftsAndPromo, Menu/NotMoneyPanel);
- MenuPopups: the nickname, settings (with the rate-us, feedback and mail
  links), online rooms and map popups and the faction choice panel with its
  Vorlin lock;
- the rate-us panel (UI/RateUsPanel), the toast banner (UI/ToastBanner);
- MenuSystems: the menu view, the Agent menu, the faction switch; VorlinMenu;
  OnlineLauncer; MenuMusic; ClickSound (every button and toggle clicks).

The main controls log an analytics event of their own on every tap (the
ANALYTICS table).

Templates that do not exist yet are left out (with a note on stderr), and so
are the links to them. Run it from anywhere after changing a table.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
sys.path.insert(0, ASSETS)
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import (CARD, DARK_TEXT, DIMMER, GOLD, GREEN, GREY, MUTED, RED, REFERENCE, TITLE, WINDOW,  # noqa: E402
                      box, call, canvas, close_button, dimmer, fill, image, label, rect, text, write_json)
from docbuild import button as pill_button  # noqa: E402
from docbuild import load_generator  # noqa: E402

RESOURCES = os.path.join(ASSETS, "resources")
# The boosters as the booster shop shows them: (name, field, method, colour, glyph, text).
BOOSTERS = load_generator(os.path.join(RESOURCES, "Menu", "make_menu_parts.py")).BOOSTERS
SCENE = os.path.join(HERE, "Main.json")

# ------------------------------------------------------------ palette

PANEL = "#1A2030F2"
# Agents: cool blue and teal. Vorlin: warm orange and purple.
AGENT = "#3E9BFF"
AGENT2 = "#27C4C4"
AGENT_DARK = "#16202E"
VORLIN = "#F08A24"
VORLIN2 = "#9C3FB8"
VORLIN_DARK = "#24172A"

# ------------------------------------------------------------ the start-up objects

STARTUP_NAMES = ["Player", "Database", "GameBootstrapper"]
STARTUP_DEFAULTS = [
    {"name": "Player", "components": [{"type": "Player", "vorlinPassData": [{"isClaimed": False}] * 30}]},
    {"name": "Database", "components": [{"type": "Database", "mapsDataPath": "Data/MapPreferences"}]},
    {"name": "GameBootstrapper", "components": [
        {"type": "GameBootstrapper", "blacklistFilePath": "chat/words.txt", "audioMixer": "GameMixer"}]},
]


def startup_objects():
    try:
        with open(SCENE) as f:
            objects = json.load(f)["objects"]
        first = objects[:3]
        if [o.get("name") for o in first] == STARTUP_NAMES:
            return first
        print("make_main: Main.json does not start with Player, Database, GameBootstrapper; using the defaults",
              file=sys.stderr)
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"make_main: no usable Main.json ({e}); using the default start-up objects", file=sys.stderr)
    return STARTUP_DEFAULTS


# ------------------------------------------------------------ templates

def template_doc(path):
    full = os.path.join(RESOURCES, path + ".json")
    if not os.path.exists(full):
        return None
    with open(full) as f:
        return json.load(f)


MISSING = []


def have(path):
    if template_doc(path) is None:
        MISSING.append(path)
        return False
    return True


def paths_with(node, component, prefix=""):
    """Paths (from the node's own name) of the objects below node carrying component."""
    path = f"{prefix}/{node['name']}" if prefix else node["name"]
    out = [path] if any(c.get("type") == component for c in node.get("components", [])) else []
    for child in node.get("children", []):
        if "template" not in child:
            out += paths_with(child, component, path)
    return out


# ------------------------------------------------------------ building blocks

# Analytics events of the menu's main controls, by the path of their button.
ANALYTICS = {}


def analytic(path):
    """The AnalyticButton of the button at path, when the ANALYTICS table names its event."""
    return [{"type": "AnalyticButton", "ClickButton": path, "AnalyticName": ANALYTICS[path]}] if path in ANALYTICS else []


def button(name, caption, calls, pos, size=(360, 96), color=AGENT, *rest, **options):
    return pill_button(name, caption, calls, pos, size, color, *rest, **options)


def loading_button(path, caption, calls, pos, size, color, text_color=TITLE, font=40, anchor=(0.5, 0.5)):
    """A button with a loading face (a blinking ring and "CONNECTING") while it waits."""
    name = path.rsplit("/", 1)[-1]
    return {"name": name, "components": [
        rect(anchor, pos=pos, size=size), image(color, "UI/Pill", True), {"type": "Button", "onClick": calls},
        {"type": "LoadingIndicatorButton", "selectable": path, "changeViewOnLoading": True,
         "defaultViewObject": f"{path}/Label", "inLoadingViewObject": f"{path}/Loading"}] + analytic(path),
        "children": [
            {"name": "Label", "components": [fill(), text(caption, font, text_color)]},
            {"name": "Loading", "active": False, "components": [
                fill(), {"type": "CanvasGroup", "interactable": False, "blocksRaycasts": False},
                {"type": "GlareView", "glareObject": f"{path}/Loading", "minMaxAlpha": [0.35, 1],
                 "animationDuration": 0.9, "initDelay": 0, "secondsDelay": 0.1}],
             "children": [
                 box("Ring", text_color, (-size[0] / 2 + 60, 0), (46, 46), "UI/Ring"),
                 {"name": "Text", "components": [rect(pos=(30, 0), size=(size[0] - 120, size[1])),
                                                 text("CONNECTING", font - 8, text_color)]}]}]}


def coins_chip(path, pos, anchor=(1, 1), size=(300, 76)):
    """A coin label; BankUpdater refreshes it when it is enabled and when its menu asks."""
    return {"name": path.rsplit("/", 1)[-1], "components": [rect(anchor, pos=pos, size=size),
                                                            image("#00000077", "UI/Pill", False)],
            "children": [
                box("Icon", GOLD, (-size[0] / 2 + 40, 0), (48, 48), "UI/Circle", children=[
                    {"name": "Mark", "components": [fill(), text("C", 30, DARK_TEXT)]}]),
                {"name": "Value", "components": [rect(pos=(30, 0), size=(size[0] - 110, 60)),
                                                 text("0", 40, GOLD, align="MiddleLeft"),
                                                 {"type": "BankUpdater", "bankText": f"{path}/Value"}]}]}


def slide(path, shown, hidden, show=0.35, hide=0.25, delay=0.0, ease="OutCubic"):
    return {"rect": path, "showedPosition": list(shown), "hidedPosition": list(hidden), "durationShow": show,
            "durationHide": hide, "animationDelay": delay, "animationEase": ease}


def fade_popup(path, window, order_note=None):
    name = path.rsplit("/", 1)[-1]
    return {"name": name, "components": [fill(), {"type": "CanvasGroup"},
                                         {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": path,
                                          "animationTime": 0.18}],
            "children": [dimmer(), window]}


def popup_window(path, title, size, title_color, children):
    return {"name": "Window", "components": [rect(size=size), image(WINDOW, "UI/Panel", True)],
            "children": [
                label("Title", title, 56, (0, -70), (size[0] - 220, 90), title_color, anchor=(0.5, 1)),
                box("Divider", "#FFFFFF1F", (0, -122), (size[0] - 80, 3), None, anchor=(0.5, 1)),
                close_button([call(path, "UIPopups::BasePopupUI", "Show", False)])] + children}


# ------------------------------------------------------------ the pages

CANVAS = "MenuCanvas"
PAGES = f"{CANVAS}/Pages"
MAIN = f"{PAGES}/MainPage"
WORKSHOP = f"{PAGES}/WorkshopPage"
PASS = f"{PAGES}/PassPage"
POPUPS = "MenuPopups"
SYSTEMS = "MenuSystems"
TOAST = "ToastCanvas/ToastBanner"
SETTINGS_WINDOW = "MenuPopups/SettingsPopup/Window"

ANALYTICS.update({
    f"{MAIN}/TopBar/Nickname": "Menu nickname",
    f"{MAIN}/TopBar/SettingsButton": "Menu settings",
    f"{MAIN}/TopBar/FactionButton": "Menu faction choice",
    f"{MAIN}/Nav/WORKSHOPButton": "Menu workshop",
    f"{MAIN}/Nav/SEASONPASSButton": "Menu season pass",
    f"{MAIN}/Nav/BOOSTERSButton": "Menu boosters",
    f"{MAIN}/Nav/REWARDSButton": "Menu rewards",
    f"{MAIN}/Online/OpenWorldButton": "Menu open world",
    f"{MAIN}/Online/RoomsButton": "Menu rooms",
    f"{MAIN}/FreeCoins/RewardButton": "Menu watch ad for coins",
    f"{SETTINGS_WINDOW}/Feedback/RateButton": "Settings rate us",
    f"{SETTINGS_WINDOW}/Feedback/FeedbackButton": "Settings feedback",
    f"{SETTINGS_WINDOW}/Feedback/MailButton": "Settings mail us",
})


def top_bar():
    p = f"{MAIN}/TopBar"
    nickname = {"name": "Nickname", "components": [
        rect((0, 0.5), pos=(250, 0), size=(440, 84)), image("#00000077", "UI/Pill", True),
        {"type": "Button", "onClick": [call(SYSTEMS, "MenuView", "OpenSetNickname")]}]
        + analytic(f"{p}/Nickname"),
        "children": [
            box("Avatar", AGENT2, (-178, 0), (60, 60), "UI/Circle", children=[
                {"name": "Mark", "components": [fill(), text("ID", 26, DARK_TEXT)]}]),
            {"name": "Value", "components": [rect(pos=(20, 8), size=(320, 48)),
                                             text("PLAYER", 34, TITLE, align="MiddleLeft")]},
            {"name": "Hint", "components": [rect(pos=(20, -24), size=(320, 28)),
                                            text("TAP TO CHANGE", 20, MUTED, False, "MiddleLeft")]}]}
    badge = {"name": "Badge", "components": [rect((0.5, 0.5), pos=(0, 0), size=(520, 84))], "children": [
        {"name": "Agent", "components": [fill()], "children": [label("Text", "AGENTS", 52, size=(520, 84),
                                                                     color=AGENT)]},
        {"name": "Vorlin", "components": [fill()], "children": [label("Text", "VORLIN", 52, size=(520, 84),
                                                                      color=VORLIN)]}]}
    return {"name": "TopBar", "components": [rect((0, 1), (1, 1), (0, -62), (0, 124)),
                                             image("#0B0F18B3", None, False)],
            "children": [
                nickname, badge,
                label("Status", "", 26, (0, -52), (700, 34), GOLD, bold=False, anchor=(0.5, 0.5)),
                coins_chip(f"{p}/Coins", (-430, 0), anchor=(1, 0.5)),
                button("SettingsButton", "SET", [call(SYSTEMS, "MenuView", "OpenSettings")], (-210, 0), (96, 84),
                       GREY, font=30, anchor=(1, 0.5), sprite="UI/Circle", extra=analytic(f"{p}/SettingsButton")),
                button("FactionButton", "SIDE", [call(SYSTEMS, "FractionManager", "OpenFractionPanel")], (-90, 0),
                       (96, 84), GREY, font=30, anchor=(1, 0.5), sprite="UI/Circle",
                       extra=analytic(f"{p}/FactionButton"))]}


def nav_row(has_boosters, has_gifts):
    entries = [("WORKSHOP", [call(SYSTEMS, "MenuView", "GoWorkshopPage")], AGENT2),
               ("SEASON PASS", [call(SYSTEMS, "MenuView", "GoPassPage")], GOLD)]
    if has_boosters:
        entries.append(("BOOSTERS", [call("BoosterShop", None, "SetActive", True)], GREEN))
    if has_gifts:
        entries.append(("REWARDS", [call("GiftsAndPromo", "UIPopups::BasePopupUI", "Show", True)], VORLIN2))
    width, gap = 300, 24
    total = len(entries) * width + (len(entries) - 1) * gap
    buttons = []
    for i, (caption, calls, color) in enumerate(entries):
        x = -total / 2 + width / 2 + i * (width + gap)
        dark = color in (GOLD, AGENT2)
        name = caption.replace(" ", "") + "Button"
        buttons.append(button(name, caption, calls, (x, 0), (width, 88), color, DARK_TEXT if dark else TITLE, 34,
                              extra=analytic(f"{MAIN}/Nav/{name}")))
    return {"name": "Nav", "components": [rect((0.5, 1), pos=(0, -180), size=(total, 88))], "children": buttons}


def online_block():
    """Top right, under the navigation row and above both campaign cards."""
    p = f"{MAIN}/Online"
    return {"name": "Online", "components": [rect((1, 1), pos=ONLINE_POS, size=(580, 190)),
                                             image(PANEL, "UI/Panel", False)],
            "children": [
                label("Title", "PLAY ONLINE", 34, (-120, 56), (300, 50), TITLE, align="MiddleLeft"),
                label("About", "20 players a lobby", 22, (130, 56), (260, 40), MUTED, False, "MiddleRight"),
                loading_button(f"{p}/OpenWorldButton", "OPEN WORLD",
                               [call(SYSTEMS, "AgentMenuManager", "TryJoinOpenWorld")], (-75, -28), (370, 90),
                               AGENT2, DARK_TEXT, 36),
                button("RoomsButton", "ROOMS", [call(SYSTEMS, "MenuView", "OpenRoomJoining")], (190, -28), (150, 90),
                       GREY, font=28, extra=analytic(f"{p}/RoomsButton"))]}


ONLINE_POS = (-330, -330)


def free_coins_block():
    """Bottom centre, between the two campaign cards: a rewarded ad pays 200 coins."""
    p = f"{MAIN}/FreeCoins"
    return {"name": "FreeCoins", "components": [rect((0.5, 0), pos=FREE_COINS_POS, size=(500, 150)),
                                                image(PANEL, "UI/Panel", False)],
            "children": [
                label("Title", "FREE COINS", 28, (-95, 44), (260, 40), GOLD, align="MiddleLeft"),
                label("About", "watch a short ad", 22, (110, 44), (220, 36), MUTED, False, "MiddleRight"),
                button("RewardButton", "WATCH AD  +200", [call(f"{p}/RewardButton", "RewardButton", "ShowRewardAd")],
                       (0, -24), (440, 80), GOLD, DARK_TEXT, 34,
                       extra=[{"type": "RewardButton"}] + analytic(f"{p}/RewardButton"))]}


FREE_COINS_POS = (0, 135)


def main_page(has_boosters, has_gifts):
    return {"name": "MainPage", "active": False, "components": [
        fill(),
        {"type": "MainMenuPage", "animations": [
            slide(f"{MAIN}/TopBar", (0, -62), (0, 140)),
            slide(f"{MAIN}/Nav", (0, -180), (0, 200), delay=0.05),
            slide(f"{MAIN}/Online", ONLINE_POS, (400, ONLINE_POS[1]), delay=0.1),
            slide(f"{MAIN}/FreeCoins", FREE_COINS_POS, (0, -200), delay=0.15)]}],
        "children": [top_bar(), nav_row(has_boosters, has_gifts), online_block(), free_coins_block()]}


# The workshop's side columns cover the campaign cards (620 wide, 70 in from the edges).
COLUMN = 720


def side_column(name, anchor_x, x, color, children):
    return {"name": name, "components": [rect((anchor_x, 0), (anchor_x, 1), (x, 0), (COLUMN, 0)),
                                         image(color, None, True)], "children": children}


def workshop_side(name, workshop, accent, accent_text, has_workshop):
    buttons = []
    y = 170
    if has_workshop:
        buttons.append(button("ShopButton", "CHARACTER SHOP", [call(f"{workshop}/ShopPanel", None, "SetActive", True)],
                              (0, y), (500, 100), accent, accent_text, 36))
        y -= 130
        buttons.append(button("RosterButton", "ROSTER & UPGRADES",
                              [call(f"{workshop}/RosterPanel", None, "SetActive", True)], (0, y), (500, 100),
                              accent, accent_text, 34))
        y -= 130
    return {"name": name, "components": [rect(size=(560, 520))], "children": buttons}


def booster_column(has_boosters):
    """The workshop's right column: what each booster does in a mission, and the booster shop."""
    rows = []
    for i, (name, _field, _method, color, glyph, about) in enumerate(BOOSTERS):
        y = -300 - i * 120
        rows.append({"name": name.replace(" ", "").capitalize(), "components": [
            rect((0.5, 1), pos=(0, y), size=(600, 104)), image(CARD, "UI/Panel")], "children": [
            box("Icon", color, (-245, 0), (72, 72), "UI/Circle", children=[
                {"name": "Glyph", "components": [fill(), text(glyph, 30, DARK_TEXT)]}]),
            label("Name", name, 30, (-190, 22), (440, 40), TITLE, align="MiddleLeft", pivot=(0, 0.5)),
            label("About", about, 22, (-190, -20), (470, 36), MUTED, False, "MiddleLeft", pivot=(0, 0.5))]})
    children = [
        label("Title", "BOOSTERS", 64, (0, -90), (560, 90), GREEN, anchor=(0.5, 1)),
        label("About", "Start them in a mission with their buttons; each lasts one use.", 26, (0, -170),
              (600, 70), MUTED, False, anchor=(0.5, 1))] + rows
    if has_boosters:
        children.append(button("BoostersButton", "BOOSTER SHOP", [call("BoosterShop", None, "SetActive", True)],
                               (0, 90), (500, 92), GREEN, TITLE, 36, anchor=(0.5, 0)))
    return children


def workshop_page(has_agent_shop, has_vorlin_shop, has_boosters):
    left = side_column("Left", 0, COLUMN / 2, "#121826", [
        label("Title", "WORKSHOP", 64, (0, -90), (560, 90), TITLE, anchor=(0.5, 1)),
        label("About", "Buy characters and level them up.", 26, (0, -160), (540, 70), MUTED, False,
              anchor=(0.5, 1)),
        coins_chip(f"{WORKSHOP}/Left/Coins", (0, -250), anchor=(0.5, 1), size=(360, 76)),
        workshop_side("AgentSide", "AgentWorkshop", AGENT, TITLE, has_agent_shop),
        workshop_side("VorlinSide", "VorlinWorkshop", VORLIN, DARK_TEXT, has_vorlin_shop),
        button("BackButton", "BACK", [call(SYSTEMS, "MenuView", "GoMainPage")], (0, 90), (500, 92), GREY, font=36,
               anchor=(0.5, 0))])
    # The right column covers the Vorlin card; the roster's upgrade window opens over it.
    right = side_column("Right", 1, -COLUMN / 2, "#121826", booster_column(has_boosters))
    return {"name": "WorkshopPage", "active": False, "components": [
        fill(),
        {"type": "WorkshopPage", "animations": [
            slide(f"{WORKSHOP}/Left", (COLUMN / 2, 0), (-COLUMN / 2 - 40, 0)),
            slide(f"{WORKSHOP}/Right", (-COLUMN / 2, 0), (COLUMN / 2 + 40, 0), delay=0.05)]}],
        "children": [left, right]}


# Where the season pass waits while closed. The canvas keeps the whole
# reference layout in view, so one of its sides is exactly the reference's and
# only the other grows with the window: a full-size page moved by more than the
# reference's width and height together is out of every window, tall or wide.
PASS_PARKED = (-(REFERENCE[0] + 40), -(REFERENCE[1] + 40))


def pass_page(has_pass):
    content = {"name": "Content", "components": [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                                 image("#10141EFA", None, True)],
               "children": []}
    if has_pass:
        content["children"].append({"template": "Menu/SeasonPass", "name": "SeasonPass"})
    else:
        content["children"].append(label("Soon", "SEASON PASS", 72, (0, 0), (1000, 100), GOLD))
    content["children"] += [
        {"name": "PlayerName", "components": [rect((0, 0), pos=(360, 44), size=(600, 44)),
                                              text("", 28, MUTED, False, "MiddleLeft"), {"type": "PlayerNameView"}]},
        button("BackButton", "BACK", [call(SYSTEMS, "MenuView", "GoMainPage")], (-200, 40), (320, 64), GREY,
               font=30, anchor=(1, 0))]
    return {"name": "PassPage", "active": False, "components": [
        fill(), {"type": "VorlinPassPage", "animations": [slide(f"{PASS}/Content", (0, 0), PASS_PARKED)]}],
        "children": [content]}


def menu_canvas(has):
    drag = {"name": "ShowcaseDrag", "components": [rect(pos=(0, -60), size=(560, 760)),
                                                    image([1, 1, 1, 0], None, True),
                                                    {"type": "SpringBackRotation"}]}
    return {"name": CANVAS, "components": [canvas(35)], "children": [
        drag,
        {"name": "Pages", "components": [fill()], "children": [
            main_page(has["Menu/BoosterShop"], has["Menu/GiftsAndPromo"]),
            workshop_page(has["Menu/AgentWorkshop"], has["Menu/VorlinWorkshop"], has["Menu/BoosterShop"]),
            pass_page(has["Menu/SeasonPass"])]}]}


# ------------------------------------------------------------ popups

def nickname_popup():
    p = f"{POPUPS}/NicknamePopup"
    w = f"{p}/Window"
    field = {"name": "Input", "components": [
        rect(pos=(0, 10), size=(760, 100)), image("#11151F", "UI/Panel", True),
        # The popup is there to type a name: the field takes the keys when it opens, and Enter saves.
        {"type": "InputField", "textComponent": f"{w}/Input/Text", "placeholder": f"{w}/Input/Placeholder",
         "characterLimit": 20, "focusOnEnable": True,
         "onSubmit": [call(p, "SetNicknamePopup", "SaveNewNickname")]}],
        "children": [
            {"name": "Placeholder", "components": [fill(24), text("TYPE A NAME", 40, "#FFFFFF55", False,
                                                                  "MiddleLeft")]},
            {"name": "Text", "components": [fill(24), text("", 42, TITLE, True, "MiddleLeft")]}]}
    window = popup_window(p, "YOUR NAME", (1000, 560), AGENT2, [
        label("About", "Other players see this name in the online rooms.", 28, (0, 110), (880, 44), MUTED, False),
        field,
        loading_button(f"{w}/SaveButton", "SAVE", [call(p, "SetNicknamePopup", "SaveNewNickname")], (0, -170),
                       (420, 110), AGENT2, DARK_TEXT, 44)])
    popup = fade_popup(p, window)
    popup["components"][2] = {"type": "SetNicknamePopup", "targetCanvasGroup": p, "animationTime": 0.18,
                              "inputNickname": f"{w}/Input", "loadingIndicatorButton": f"{w}/SaveButton"}
    return popup


def slider_row(w, name, caption, y, max_value):
    path = f"{w}/{name}"
    return [
        label(name + "Caption", caption, 32, (-330, y), (300, 56), TITLE, False, "MiddleLeft"),
        {"name": name, "components": [
            rect(pos=(90, y), size=(520, 40)),
            {"type": "Slider", "fillRect": f"{path}/Fill", "handleRect": f"{path}/Handle", "minValue": 0,
             "maxValue": max_value, "value": 1,
             "onValueChanged": [call(f"{POPUPS}/SettingsPopup", "SettingsView", "UpdatePercents")]}],
         "children": [
             {"name": "Background", "components": [fill(), image("#11151F", "UI/Pill", True)]},
             {"name": "Fill", "components": [fill(6), image(AGENT2, "UI/Pill")]},
             {"name": "Handle", "components": [rect(size=(52, 52)), image(TITLE, "UI/Circle", True)]}]},
        # The view writes the value when the popup opens: a percent, or a multiplier for a 0..2 slider.
        label(name + "Percent", "100%" if max_value == 1 else "x1.0", 32, (440, y), (140, 56), GOLD, True,
              "MiddleRight")]


def feedback_row(w):
    """The store page (rate us, feedback) and the feedback mail, at the foot of the settings."""
    p = f"{w}/Feedback"
    links = [("RateButton", "RATE US", "TryRateUs", GOLD, DARK_TEXT), ("FeedbackButton", "FEEDBACK", "TryWriteFeedback",
                                                                       AGENT2, DARK_TEXT),
             ("MailButton", "MAIL US", "TryContactWithMail", GREY, TITLE)]
    buttons = [button(name, caption, [call(p, "FeedbackHelper", method)], (-340 + i * 340, -35), (300, 80), color,
                      text_color, 32, extra=analytic(f"{p}/{name}"))
               for i, (name, caption, method, color, text_color) in enumerate(links)]
    return {"name": "Feedback", "components": [rect(pos=(0, -300), size=(1040, 130)), {"type": "FeedbackHelper"}],
            "children": [box("Divider", "#FFFFFF1F", (0, 62), (1040, 3), None),
                         label("Caption", "Enjoying the game? Tell us.", 24, (0, 40), (600, 34), MUTED, False)]
            + buttons}


def settings_popup():
    p = f"{POPUPS}/SettingsPopup"
    w = f"{p}/Window"
    rows = (slider_row(w, "Sound", "SOUND", 200, 1) + slider_row(w, "Sensitivity", "LOOK SPEED", 110, 2)
            + slider_row(w, "VoiceChat", "VOICE CHAT", 20, 1) + slider_row(w, "Microphone", "MICROPHONE", -70, 2))
    toggle = f"{w}/GameSounds"
    sound_switch = {"name": "GameSounds", "components": [
        # The whole row (box and caption) takes the pointer, not only the box.
        rect(pos=(-330, -175), size=(300, 70)), image([1, 1, 1, 0], None, True),
        {"type": "Toggle", "graphic": f"{toggle}/Box/Check", "isOn": True,
         "onValueChanged": [call(toggle, "SettingsManager", "OnToggleValueChanged")]},
        {"type": "SettingsManager", "soundToggle": toggle}],
        "children": [
            box("Box", "#11151F", (-115, 0), (64, 64), "UI/Tile", raycast=True, children=[
                box("Check", GREEN, (0, 0), (40, 40), "UI/Square")]),
            {"name": "Caption", "components": [rect(pos=(40, 0), size=(220, 60)),
                                               text("GAME SOUNDS", 28, TITLE, False, "MiddleLeft")]}]}
    window = popup_window(p, "SETTINGS", (1200, 800), TITLE, rows + [
        sound_switch,
        label("Note", "Look speed and microphone apply at the next game.", 24, (180, -175), (560, 40), MUTED,
              False, "MiddleRight"),
        feedback_row(w)])
    popup = fade_popup(p, window)
    popup["components"][2] = {
        "type": "SettingsView", "targetCanvasGroup": p, "animationTime": 0.18,
        "soundInput": f"{w}/Sound", "sensivityInput": f"{w}/Sensitivity", "voiceChatInput": f"{w}/VoiceChat",
        "microInput": f"{w}/Microphone", "soundPercentText": f"{w}/SoundPercent",
        "sensivityPercentText": f"{w}/SensitivityPercent", "voiceChatPercentText": f"{w}/VoiceChatPercent",
        "microPercentText": f"{w}/MicrophonePercent"}
    return popup


def rooms_popup():
    p = f"{POPUPS}/RoomsPopup"
    w = f"{p}/Window"
    window = popup_window(p, "ONLINE", (1000, 600), AGENT2, [
        label("About", "Join the open world: up to 20 players a lobby, text and voice chat.", 28, (0, 120),
              (880, 80), MUTED, False),
        loading_button(f"{w}/JoinButton", "JOIN OPEN WORLD", [call(SYSTEMS, "MenuView", "TryJoinOpenWorld")],
                       (0, 0), (560, 110), AGENT2, DARK_TEXT, 40),
        button("MapButton", "CHOOSE MAP", [call(SYSTEMS, "MenuView", "OpenChooseTrainingMap")], (0, -150),
               (560, 90), GREY, font=34)])
    return fade_popup(p, window)


def tab(name, caption, path):
    return {"name": name, "components": [
        rect(size=(420, 120)), image(CARD, "UI/Tile", True), {"type": "Button"},
        {"type": "SelectableButton", "highlightedObject": f"{path}/Highlight"}],
        "children": [
            {"name": "Highlight", "active": False, "components": [fill(), image(AGENT2, "UI/Outline")]},
            {"name": "Label", "components": [fill(12), text(caption, 36, TITLE)]}]}


def map_popup():
    p = f"{POPUPS}/MapPopup"
    w = f"{p}/Window"
    group = f"{w}/Maps"
    window = popup_window(p, "CHOOSE A MAP", (1000, 600), AGENT2, [
        {"name": "Maps", "components": [rect(pos=(0, 50), size=(440, 140)),
                                        {"type": "SelectablesGroup"},
                                        {"type": "GameSceneTypeChoosing", "gameScenesGroup": group}],
         "children": [tab("OpenWorld", "OPEN WORLD", f"{group}/OpenWorld")]},
        loading_button(f"{w}/StartButton", "START", [call(SYSTEMS, "MenuView", "TryJoinOpenWorld")], (0, -150),
                       (460, 110), AGENT2, DARK_TEXT, 42)])
    return fade_popup(p, window)


def faction_panel():
    p = f"{POPUPS}/FactionPanel"

    def card(name, title, color, dark, about, x, children):
        return {"name": name, "components": [rect(pos=(x, -30), size=(640, 640)), image(dark, "UI/Panel", True)],
                "children": [box("Stripe", color, (0, -14), (640, 28), "UI/Square", anchor=(0.5, 1)),
                             label("Title", title, 72, (0, 200), (600, 100), color),
                             label("About", about, 28, (0, 110), (560, 80), MUTED, False)] + children}

    agents = card("Agents", "AGENTS", AGENT, AGENT_DARK, "The campaign starts here.", -360, [
        box("Emblem", AGENT2, (0, -30), (160, 160), "UI/Circle"),
        button("ChooseButton", "PLAY AGENTS", [call(SYSTEMS, "FractionManager", "ChangeFraction", 0)], (0, -220),
               (460, 100), AGENT, TITLE, 38)])
    vorlin = card("Vorlin", "VORLIN", VORLIN, VORLIN_DARK, "A second campaign on the other side.", 360, [
        box("Emblem", VORLIN2, (0, -30), (160, 160), "UI/Circle"),
        {"name": "Open", "active": False, "components": [fill()], "children": [
            button("ChooseButton", "PLAY VORLIN", [call(p, "UniverseManager", "ChangeFractionToVorlin")], (0, -220),
                   (460, 100), VORLIN, DARK_TEXT, 38)]},
        {"name": "Locked", "components": [fill()], "children": [
            box("Lock", "#00000088", (0, -30), (640, 300), "UI/Square", children=[
                label("Text", "LOCKED", 56, (0, 30), (600, 80), TITLE),
                label("Hint", "Reach Agent level 100 to play the Vorlin.", 28, (0, -40), (600, 50), MUTED, False)]),
            button("ChooseButton", "LOCKED", [call(p, "UniverseManager", "ChangeFractionToVorlin")], (0, -220),
                   (460, 100), GREY, MUTED, 38)]}])
    return {"name": "FactionPanel", "active": False, "components": [
        fill(), image("#0B0F18F7", None, True),
        {"type": "UniverseManager", "fractionManager": SYSTEMS, "vorlinFractionOpen": f"{p}/Vorlin/Open",
         "vorlinFractionClose": f"{p}/Vorlin/Locked", "levelsToOpen": 100}],
        "children": [label("Title", "CHOOSE YOUR SIDE", 72, (0, -110), (1200, 110), TITLE, anchor=(0.5, 1)),
                     agents, vorlin,
                     close_button([call(SYSTEMS, "FractionManager", "CloseFractionPanel")], (-90, -90))]}


def popups_canvas():
    return {"name": POPUPS, "components": [canvas(50)], "children": [
        faction_panel(), rooms_popup(), map_popup(), settings_popup(), nickname_popup()]}


# ------------------------------------------------------------ scene

def build():
    names = ["Menu/AgentLevelManager", "Menu/VorlinLevelManager", "Menu/ShowcaseStage", "Menu/AgentWorkshop",
             "Menu/VorlinWorkshop", "Menu/BoosterShop", "Menu/GiftsAndPromo", "Menu/SeasonPass",
             "Menu/NotMoneyPanel", "UI/RateUsPanel", "UI/ToastBanner"]
    has = {n: have(n) for n in names}

    objects = list(startup_objects())
    agent_objects, vorlin_objects = [], []
    if has["Menu/AgentLevelManager"]:
        objects.append({"template": "Menu/AgentLevelManager"})
        agent_objects.append("AgentLevelManager")
    if has["Menu/VorlinLevelManager"]:
        objects.append({"template": "Menu/VorlinLevelManager"})
        vorlin_objects.append("VorlinLevelManager")

    agents, vorlinsts = [], []
    if has["Menu/ShowcaseStage"]:
        objects.append({"template": "Menu/ShowcaseStage"})
        stage = template_doc("Menu/ShowcaseStage")
        agents = paths_with(stage, "AgentShowCase")
        vorlinsts = paths_with(stage, "VorlinShowCase")
        agent_objects.append("ShowcaseStage/Agents")
        vorlin_objects.append("ShowcaseStage/Vorlinsts")
    else:
        objects += [
            {"name": "ShowcaseCamera", "position": [0, 1.45, 5.6], "rotation": [6, 180, 0],
             "components": [{"type": "Camera", "fieldOfView": 38, "backgroundColor": [0.06, 0.08, 0.12, 1]}]},
            {"name": "ShowcaseLight", "rotation": [48, 150, 0],
             "components": [{"type": "Light", "intensity": 1.05, "ambient": 0.42}]}]

    objects.append(menu_canvas(has))
    agent_objects += [f"{MAIN}/TopBar/Badge/Agent", f"{WORKSHOP}/Left/AgentSide"]
    vorlin_objects += [f"{MAIN}/TopBar/Badge/Vorlin", f"{WORKSHOP}/Left/VorlinSide"]

    # Coin labels: the shared ones refresh in both factions.
    shared_banks = [f"{MAIN}/TopBar/Coins/Value", f"{WORKSHOP}/Left/Coins/Value"]
    agent_banks, vorlin_banks = [], []
    for path, root, banks in (("Menu/AgentWorkshop", "AgentWorkshop", agent_banks),
                              ("Menu/VorlinWorkshop", "VorlinWorkshop", vorlin_banks)):
        if has[path]:
            objects.append({"template": path, "set": {
                ("AgentUpgradeView" if root.startswith("Agent") else "VorlinUpgradeView"): {"mainpage": WORKSHOP}}})
            banks += paths_with(template_doc(path), "BankUpdater")
            (agent_objects if root.startswith("Agent") else vorlin_objects).append(root)
    for path in ("Menu/BoosterShop", "Menu/GiftsAndPromo"):
        if has[path]:
            objects.append({"template": path})
            shared_banks += paths_with(template_doc(path), "BankUpdater")
    if has["Menu/SeasonPass"]:
        shared_banks += [f"{PASS}/Content/{p}" for p in paths_with(template_doc("Menu/SeasonPass"), "BankUpdater")]

    objects.append(popups_canvas())
    if has["Menu/NotMoneyPanel"]:
        objects.append({"template": "Menu/NotMoneyPanel"})
    if has["UI/RateUsPanel"]:
        objects.append({"template": "UI/RateUsPanel"})
    toast = {"name": "ToastCanvas", "components": [canvas(70)], "children": []}
    if has["UI/ToastBanner"]:
        toast["children"].append({"template": "UI/ToastBanner"})
    objects.append(toast)

    status = f"{MAIN}/TopBar/Status"
    preview = f"{MAIN}/TopBar/Nickname/Value"
    waiting = [f"{MAIN}/Online/OpenWorldButton", f"{POPUPS}/RoomsPopup/Window/JoinButton",
               f"{POPUPS}/MapPopup/Window/StartButton"]
    optional = lambda key, value: {key: value} if value else {}
    menu_view = {"type": "MenuView", "connectingStatus": status, "buttonsAffectedByConnection": waiting,
                 "modeScenePopup": f"{POPUPS}/MapPopup", "popupRoomJoining": f"{POPUPS}/RoomsPopup",
                 "popupSetNickname": f"{POPUPS}/NicknamePopup", "popupSettings": f"{POPUPS}/SettingsPopup",
                 "mainMenuPage": MAIN, "workshopPage": WORKSHOP, "passPage": PASS,
                 "requiredNonEmptyNickname": False, "textNicknamePreview": preview,
                 "defaultNicknamePreview": "SET YOUR NAME", "succesSound": "success",
                 **optional("notificationView", TOAST if has["UI/ToastBanner"] else None),
                 "OnlineLauncer": "OnlineLauncer"}
    agent_menu = {"type": "AgentMenuManager", "Agents": agents, "BankUpdater": shared_banks + agent_banks,
                  "springBackRotation": f"{CANVAS}/ShowcaseDrag",
                  **optional("Rateuspanel", "RateUsPanel" if has["UI/RateUsPanel"] else None),
                  "popupRoomJoining": f"{POPUPS}/RoomsPopup", "popupSetNickname": f"{POPUPS}/NicknamePopup",
                  "requiredNonEmptyNickname": False, "textNicknamePreview": preview,
                  "defaultNicknamePreview": "SET YOUR NAME", "connectingStatus": status,
                  "buttonsAffectedByConnection": waiting,
                  **optional("notificationView", TOAST if has["UI/ToastBanner"] else None),
                  "OnlineLauncer": "OnlineLauncer",
                  **optional("notmoneypanel", "NotMoneyPanel" if has["Menu/NotMoneyPanel"] else None)}
    vorlin_objects.append("VorlinMenu")
    fraction = {"type": "FractionManager", "AgentObjects": agent_objects, "VorlinObjects": vorlin_objects,
                "agentMenuManager": SYSTEMS, "vorlinMenuManager": "VorlinMenu",
                "universPanel": f"{POPUPS}/FactionPanel"}
    objects += [
        {"name": SYSTEMS, "components": [menu_view, agent_menu, fraction]},
        {"name": "VorlinMenu", "components": [
            {"type": "VorlinMenuManager", "Vorlinsts": vorlinsts, "BankUpdater": shared_banks + vorlin_banks,
             "springBackRotation": f"{CANVAS}/ShowcaseDrag"}]},
        {"name": "OnlineLauncer", "components": [{"type": "OnlineLauncer"}]},
        {"name": "MenuMusic", "components": [
            {"type": "AudioSource", "playOnAwake": False, "loop": False, "volume": 0.6, "outputGroup": "Music"},
            {"type": "BackgroundMusic", "music": ["menu/theme_a", "menu/theme_b"]}]},
        {"name": "ClickSound", "components": [
            {"type": "AudioSource", "clip": "click", "playOnAwake": False, "outputGroup": "UI"},
            {"type": "ClickSound"}]},
    ]
    return {"objects": objects}


def write(doc):
    write_json(SCENE, doc)


if __name__ == "__main__":
    scene = build()
    write(scene)
    for path in MISSING:
        print(f"make_main: template {path} does not exist yet; left out", file=sys.stderr)
