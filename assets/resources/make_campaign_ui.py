#!/usr/bin/env python3
"""Writes the campaign's interface templates from the tables below:

- UI/ResultScreen.json: the result and pause screen of the level maps (a
  pause button in the top-right corner, the pause panel, the win panel with
  the double reward, the lose panel);
- UI/FarmResultScreen.json: the same for the chip farm (no win panel; the lose
  panel restarts the farm);
- Menu/AgentLevelManager.json, Menu/VorlinLevelManager.json: the menu's two
  campaign managers, each with its level label and start buttons (the Agents'
  also with the creator button and the gift panel of a campaign rebuild).

A scene includes a result screen as its last object and names the faction
objects it shows:
  {"template": "UI/ResultScreen", "name": "ResultScreen",
   "set": {"GamePlayViewController": {"agentObjects": [...], "vorlinObjects": [...]}}}
Run it from anywhere after changing a table.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import BACK_KEYS, call, canvas, fill, rect, text, write_json  # noqa: E402
from docbuild import button as pill_button  # noqa: E402

# The interface palette (the popup frame's and the controls' colours).
WINDOW = "#222838"
DIMMER = [0.02, 0.03, 0.06, 0.62]
TITLE = "#F2F4F8"
MUTED = "#9FB0C8"
BLUE = "#3E9BFF"
GREY = "#3A4358"
GOLD = "#FFD35A"
AMBER = "#F5B400"
DARK_TEXT = "#1B1F2A"
GREEN = "#7EE787"
RED = "#FF6B6B"
AGENT = "#2F86C8"
VORLIN = "#E0782A"


def label(name, value, font, pos=(0, 0), size=(0, 0), color=TITLE, bold=True, stretch=False):
    return {"name": name, "components": [fill() if stretch else rect(pos=pos, size=size),
                                         text(value, font, color, bold)]}


def button(name, caption, calls, pos, size=(400, 110), color=BLUE, text_color=TITLE, font=40, extra=None):
    return pill_button(name, caption, calls, pos, size, color, text_color, font, extra=extra)


def window(size, children):
    return {"name": "Window", "components": [rect(size=size), {"type": "Image", "sprite": "UI/Panel",
                                                                  "color": WINDOW}],
            "children": children}


def dimmed_panel(name, win):
    # The dimmer takes the pointers, so nothing behind the panel reacts.
    return {"name": name, "active": False, "components": [fill()], "children": [
        {"name": "Dimmer", "components": [fill(), {"type": "Image", "color": DIMMER}]}, win]}


# ------------------------------------------------------------ result screens

def result_screen(root, farm):
    screen = lambda method: [call(root, "GamePlayViewController", method)]
    p = lambda path: f"{root}/{path}"

    pause_button = {"name": "PauseButton", "components": [
        rect((1, 1), (1, 1), (-100, -100), (120, 120)),
        {"type": "Image", "sprite": "UI/Circle", "color": WINDOW + "E6"},
        {"type": "Button", "onClick": screen("Pause")}, {"type": "KeyShortcut", "action": "pause"}],
        "children": [
            {"name": f"Bar{i}", "components": [rect(pos=(x, 0), size=(16, 52)),
                                               {"type": "Image", "color": TITLE, "raycastTarget": False}]}
            for i, x in enumerate((-15, 15))]}

    pause_panel = dimmed_panel("PausePanel", window((860, 560), [
        label("Title", "PAUSED", 72, (0, 170), (700, 110)),
        # Escape pauses, and Escape again resumes.
        button("ResumeButton", "RESUME", screen("UnPause"), (0, 10), (480, 120), extra=[BACK_KEYS]),
        button("MenuButton", "MAIN MENU", screen("MainMenu"), (0, -150), (480, 120), GREY)]))

    def result_window(title, title_color, caption, with_double, action):
        # Title, the coins, (the double reward,) then the menu and the way on.
        height = 760 if with_double else 640
        top, bottom = height / 2, -height / 2
        children = [
            label("Title", title, 80, (0, top - 100), (1000, 120), title_color),
            label("Caption", caption, 36, (0, top - 200), (600, 60), MUTED, bold=False),
            label("Cash", "+0", 120, (0, top - 310), (800, 150), GOLD)]
        if with_double:
            children.append(button("DoubleRewardButton", "DOUBLE REWARD", screen("GetDoubleReward"),
                                   (0, top - 470), (560, 120), AMBER, DARK_TEXT, 44))
        children.append(button("MenuButton", "MAIN MENU", screen("MainMenu"), (-230, bottom + 115), color=GREY))
        children.append(button(*action, (230, bottom + 115)))
        return window((1100, height), children)

    children = [pause_button, pause_panel]
    fields = {"type": "GamePlayViewController", "pausePanel": p("PausePanel"),
              "loosePanel": p("LosePanel"), "LooseCashText": p("LosePanel/Window/Cash")}
    if farm:
        children.append(dimmed_panel("LosePanel", result_window(
            "CHIPS COLLECTED", GREEN, "COINS", False, ("RestartButton", "PLAY AGAIN", screen("RestartChipFarm")))))
    else:
        children.append(dimmed_panel("WinPanel", result_window(
            "MISSION COMPLETE", GREEN, "COINS", True, ("NextButton", "NEXT LEVEL", screen("NextLevel")))))
        children.append(dimmed_panel("LosePanel", result_window(
            "MISSION FAILED", RED, "COINS", False, ("RetryButton", "TRY AGAIN", screen("Restart")))))
        fields.update({"winPanel": p("WinPanel"), "WinCashText": p("WinPanel/Window/Cash"),
                       "DoubleRewardButton": p("WinPanel/Window/DoubleRewardButton")})
    fields["agentObjects"] = []
    fields["vorlinObjects"] = []
    # Above the controls (10) and the HUD (5).
    return {"name": root, "components": [
        canvas(20),
        fields], "children": children}


# ------------------------------------------------------------ menu managers

ORDINARY_MAPS = ["Map_Canyon", "Map_Harbor", "Map_Foundry"]
BOSS_MAPS = ["Map_BossArena"]


def gift_panel(root):
    panel = f"{root}/GiftPanel"
    return {"name": "GiftPanel", "active": False, "components": [
        fill(), {"type": "CanvasGroup"},
        {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": panel, "initialHided": False}],
        "children": [
            {"name": "Dimmer", "components": [fill(), {"type": "Image", "color": DIMMER}]},
            window((960, 600), [
                label("Title", "CAMPAIGN RENEWED", 60, (0, 210), (880, 100)),
                label("Text", "Coins for the levels you reached", 36, (0, 120), (880, 60), MUTED, bold=False),
                label("Amount", "0", 120, (0, 0), (700, 150), GOLD),
                button("CollectButton", "COLLECT", [call(panel, "UIPopups::BasePopupUI", "Show", False)],
                       (0, -190), (440, 120))])]}


def level_manager(root, kind, title, color, side, agent):
    p = lambda path: f"{root}/{path}"
    manager = lambda method: [call(root, kind, method)]
    fields = {"type": kind, "level": p("Card/Level"), "survivalLvlCount": 5000,
              "survivalMapNames": ORDINARY_MAPS}
    height = 690 if agent else 570
    top = height / 2
    buttons = [button("PlayButton", "PLAY", manager("StartSurvivalLevel"), (0, top - 340), (520, 110), color),
               button("FarmButton", "CHIP FARM", manager("StartChipFarm"), (0, top - 465), (520, 100), GREY,
                      font=36)]
    if agent:
        fields.update({"bossMapNames": BOSS_MAPS, "giftPanel": p("GiftPanel"), "reward": p("GiftPanel/Window/Amount")})
        buttons.append(button("CreatorButton", "CREATOR", manager("Gotocreator"), (0, top - 580), (520, 100), GREY,
                              font=36))
    # Bottom-left for the Agents, bottom-right for the Vorlin.
    card = {"name": "Card", "components": [
        rect((side, 0), (side, 0), (380 if side == 0 else -380, 60 + top), (620, height)),
        {"type": "Image", "sprite": "UI/Panel", "color": WINDOW + "F0"}],
        "children": [
            label("Title", title, 48, (0, top - 60), (560, 70), color),
            label("Caption", "LEVEL", 32, (0, top - 130), (560, 50), MUTED, bold=False),
            label("Level", "0", 96, (0, top - 215), (560, 120))] + buttons}
    children = [card] + ([gift_panel(root)] if agent else [])
    # The Agents' canvas above the Vorlin one: its gift panel covers the menu.
    return {"name": root, "components": [
        canvas(31 if agent else 30),
        fields], "children": children}


def write(path, doc):
    write_json(os.path.join(HERE, path + ".json"), doc)


if __name__ == "__main__":
    write("UI/ResultScreen", result_screen("ResultScreen", farm=False))
    write("UI/FarmResultScreen", result_screen("FarmResultScreen", farm=True))
    write("Menu/AgentLevelManager", level_manager("AgentLevelManager", "AgentLevelManager", "AGENTS", AGENT, 0, True))
    write("Menu/VorlinLevelManager",
          level_manager("VorlinLevelManager", "VorlinLevelManager", "VORLIN", VORLIN, 1, False))
