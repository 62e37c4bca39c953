#!/usr/bin/env python3
"""Writes the room scene OnlineRoom.json: the open-world hub every online room
plays in.

- The room's controllers, each on its own object with its own scene network
  view (ids fixed here, the same on every client): the room controller (1),
  the open world's game flow (2), the ping checker (3) and the open-world hub
  (4); the name-tag rotator; the voice recorder with its helper; the controls
  (InitScript spawns UI/MobileInputCanvas).
- The hub: ground and walls always; the plaza, decorations and the portals
  (each hops to the world room of its map) under "Hub", which is shown only in
  open-world rooms.
- The spawn points of the avatars (the character templates "Agents/<name>"),
  one for every player of a full room.
- The room display "RoomHUD": player count, ping, leave and start-game
  controls, the fading notice, the microphone switch with its waves, the
  mute-all switch, the voice popup with 32 rows, the reconnecting popup and the
  chat window.
Run it from anywhere after changing a table.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import call, canvas, rect, text, write_json  # noqa: E402
from docbuild import image as image_comp  # noqa: E402

HUD = "RoomHUD"
WINDOW = "#222838"
DIMMER = [0.02, 0.03, 0.06, 0.62]
TITLE = "#F2F4F8"
MUTED = "#9FB0C8"
BLUE = "#3E9BFF"
GREY = "#3A4358"
RED = "#E5484D"
GREEN = "#30A46C"
GOLD = "#FFD35A"

CHAT_LIMIT = 200  # characters of one chat line (the receivers cut longer ones)
VOICE_ROWS = 32
ROW_HEIGHT = 60

# One spawn point for each of the 20 players an open-world room holds, on a
# ring around the plaza, 3.5 m apart: a player starts on one that no other
# avatar holds.
SPAWN_COUNT = 20
SPAWN_RADIUS = 11
SPAWNS = [[round(SPAWN_RADIUS * math.sin(2 * math.pi * i / SPAWN_COUNT), 3), 0,
           round(-SPAWN_RADIUS * math.cos(2 * math.pi * i / SPAWN_COUNT), 3)] for i in range(SPAWN_COUNT)]
PORTALS = [("PortalNorth", [0, 0, 24], 0), ("PortalSouth", [0, 0, -24], 0)]


# ------------------------------------------------------------ helpers

def fill(size=(0, 0)):
    return rect((0, 0), (1, 1), size=size)


def text_comp(value, font, color=TITLE, align="MiddleCenter", bold=True):
    return text(value, font, color, bold, align)


def label(name, value, font, r, color=TITLE, align="MiddleCenter", bold=True, active=True):
    node = {"name": name, "components": [r, text_comp(value, font, color, align, bold)]}
    if not active:
        node["active"] = False
    return node


def image(name, r, color, sprite=None, children=None, raycast=False, active=True):
    node = {"name": name, "components": [r, image_comp(color, sprite, raycast)]}
    if children:
        node["children"] = children
    if not active:
        node["active"] = False
    return node


def button(name, caption, calls, r, color=BLUE, font=34, sprite="UI/Pill", children=None):
    kids = [label("Label", caption, font, fill())] if caption else []
    return {"name": name, "components": [r, {"type": "Image", "sprite": sprite, "color": color},
                                         {"type": "Button", "onClick": calls}],
            "children": kids + (children or [])}


def toggle(path, name, caption, calls, r, on_color, is_on=False, children=None):
    return {"name": name, "components": [
        r, {"type": "Image", "sprite": "UI/Circle", "color": GREY},
        {"type": "Toggle", "graphic": f"{path}/{name}/Check", "isOn": is_on, "onValueChanged": calls}],
        "children": [image("Check", fill((-16, -16)), on_color, "UI/Circle"),
                     label("Label", caption, 22, fill())] + (children or [])}


def fade_popup(name, r, children, hidden=True, time=0.15, active=True, extra=None):
    comps = [r, {"type": "CanvasGroup"},
             {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": None, "initialHided": hidden,
              "animationTime": time}]
    if extra:
        comps.append(extra)
    node = {"name": name, "components": comps, "children": children}
    if not active:
        node["active"] = False
    return node


def with_group_path(node, path):
    for c in node["components"]:
        if c["type"] in ("UIPopups::FadePopupUI", "VoiceChatSettingsPopup"):
            c["targetCanvasGroup"] = path
    return node


def box(name, pos, size, color, collide=True, rot=None):
    comps = [{"type": "PrimitiveRenderer", "shape": "box", "size": size, "color": color}]
    if collide:
        comps.insert(0, {"type": "BoxCollider", "size": size})
    node = {"name": name, "position": pos, "components": comps}
    if rot:
        node["rotation"] = rot
    return node


def prim(name, shape, pos, size, color, rot=None):
    node = {"name": name, "position": pos,
            "components": [{"type": "PrimitiveRenderer", "shape": shape, "size": size, "color": color}]}
    if rot:
        node["rotation"] = rot
    return node


# ------------------------------------------------------------ the world

def environment():
    size = 60
    half = size / 2
    wall = "#4B5568"
    return [
        {"name": "Light", "rotation": [50, -35, 0],
         "components": [{"type": "Light", "intensity": 1.0, "ambient": 0.4, "color": [1, 0.98, 0.94, 1]}]},
        {"name": "RoomCamera", "position": [0, 28, -30], "rotation": [45, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 55, "depth": 0,
                         "backgroundColor": [0.5, 0.66, 0.84, 1]}]},
        {"name": "Ground", "children": [
            box("Floor", [0, -0.5, 0], [size, 1, size], "#7A8C6E"),
            box("WallNorth", [0, 1.5, half + 0.5], [size + 2, 3, 1], wall),
            box("WallSouth", [0, 1.5, -half - 0.5], [size + 2, 3, 1], wall),
            box("WallEast", [half + 0.5, 1.5, 0], [1, 3, size], wall),
            box("WallWest", [-half - 0.5, 1.5, 0], [1, 3, size], wall)]},
    ]


def portal(name, pos, target):
    return {"name": name, "position": pos, "components": [
        {"type": "BoxCollider", "size": [3, 3, 1.2], "center": [0, 1.5, 0], "isTrigger": True},
        {"type": "OpenWorldPortal", "targetMap": target}],
        "children": [
            prim("PillarL", "box", [-1.8, 1.6, 0], [0.5, 3.2, 0.5], "#2F86C8"),
            prim("PillarR", "box", [1.8, 1.6, 0], [0.5, 3.2, 0.5], "#2F86C8"),
            prim("Lintel", "box", [0, 3.35, 0], [4.1, 0.4, 0.6], "#2F86C8"),
            prim("Field", "box", [0, 1.55, 0], [3.1, 3.1, 0.08], [0.45, 0.85, 1.0, 0.55]),
            {"name": "Sparks", "position": [0, 1.5, 0], "rotation": [-90, 0, 0], "components": [
                {"type": "ParticleSystem", "playOnAwake": True, "loop": True, "duration": 1.0, "burstCount": 6,
                 "startLifetime": 1.2, "startSpeed": 1.2, "startSize": 0.12, "endSize": 0.02, "spreadAngle": 60,
                 "startColor": [0.6, 0.9, 1.0, 1], "endColor": [0.6, 0.9, 1.0, 0]}]}]}


def hub():
    children = [
        prim("PlazaRing", "cylinder", [0, 0.02, 0], [15, 0.04, 15], "#8E7D5A"),
        prim("Plaza", "cylinder", [0, 0.05, 0], [14, 0.06, 14], "#C9B98F"),
        box("Fountain", [0, 0.4, 0], [3, 0.8, 3], "#9FB0C8"),
        prim("Water", "box", [0, 0.82, 0], [2.6, 0.05, 2.6], "#4FA3E0"),
        box("BenchWest", [-9, 0.3, 0], [1, 0.6, 4], "#8B5A2B"),
        box("BenchEast", [9, 0.3, 0], [1, 0.6, 4], "#8B5A2B"),
    ]
    for i, (x, z) in enumerate([(-16, -16), (16, -16), (-16, 16), (16, 16)]):
        children.append({"name": f"Tree{i}", "position": [x, 0, z], "children": [
            prim("Trunk", "cylinder", [0, 1.0, 0], [0.5, 2.0, 0.5], "#6B4A2B"),
            prim("Crown", "sphere", [0, 2.8, 0], [2.6, 2.6, 2.6], "#3E8E4A")]})
    children.append({"name": "Portals", "children": [portal(*p) for p in PORTALS]})
    return {"name": "Hub", "children": children}


def controllers():
    return [
        {"name": "Room", "components": [
            {"type": "NetworkView", "sceneViewId": 1},
            {"type": "RoomManager", "namesRotator": "NamesRotator", "startHunterPoint": "SpawnPoints/HunterPoint",
             "spawnPoints": [f"SpawnPoints/S{i}" for i in range(len(SPAWNS))]}]},
        {"name": "GameFlow", "components": [
            {"type": "NetworkView", "sceneViewId": 2, "synchronization": 2},
            {"type": "OpenWorldFlow"}]},
        {"name": "PingChecker", "components": [
            {"type": "NetworkView", "sceneViewId": 3},
            {"type": "RoomPingChecker"}]},
        {"name": "OpenWorld", "components": [
            {"type": "NetworkView", "sceneViewId": 4},
            {"type": "OpenWorldMap", "objectsToActivateInOpenWorld": ["Hub"]}]},
        {"name": "NamesRotator", "components": [{"type": "NicknamesRotator"}]},
        {"name": "Voice", "components": [
            {"type": "VoiceRecorder"},
            {"type": "VoiceChatHelper", "voiceRecorder": "Voice"}]},
        {"name": "Controls", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]},
        {"name": "SpawnPoints", "children":
            [{"name": "HunterPoint", "position": [0, 0, -12]}] +
            [{"name": f"S{i}", "position": p} for i, p in enumerate(SPAWNS)]},
    ]


# ------------------------------------------------------------ the display

def top_bar():
    p = f"{HUD}/TopBar"
    return {"name": "TopBar", "components": [rect((0.5, 1), (0.5, 1), (0, -60), (520, 80))], "children": [
        image("Background", fill(), WINDOW + "CC", "UI/Pill"),
        label("PlayersCount", "0/0", 34, rect((0, 0), (0.5, 1)), TITLE),
        label("Ping", "0 ms", 30, rect((0.5, 0), (1, 1)), MUTED)]}


def notify_log():
    path = f"{HUD}/NotifyLog"
    node = fade_popup("NotifyLog", rect((0.5, 1), (0.5, 1), (0, -170), (600, 70)), [
        image("Background", fill(), WINDOW + "E6", "UI/Pill"),
        label("Text", "", 32, fill(), GOLD)], hidden=True, time=1.2)
    return with_group_path(node, path)


def waves(path):
    circles = []
    for i in range(3):
        circles.append({"name": f"Circle{i}", "components": [
            rect(size=(110, 110)), {"type": "CanvasGroup", "alpha": 0},
            {"type": "Image", "sprite": "UI/Ring", "color": GREEN, "raycastTarget": False}]})
    return {"name": "Waves", "components": [
        rect(size=(110, 110)), {"type": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False},
        {"type": "RecordingWavesView", "circlesToAnimate": [f"{path}/Waves/Circle{i}" for i in range(3)],
         "mainObject": f"{path}/Waves", "oneCircleDuration": 1.2, "animationEase": "OutQuad",
         "betweenCirclesDelay": 0.4, "initAlpha": 0.9, "finalScale": 1.8}],
        "children": circles}


def voice_hud():
    path = f"{HUD}/VoiceHud"
    view = lambda method: [call(HUD, "RoomView", method)]
    return {"name": "VoiceHud", "components": [rect((1, 1), (1, 1), (-80, -320), (140, 400))], "children": [
        toggle(path, "MicroToggle", "MIC", view("SetMyVoice"), rect((0.5, 1), (0.5, 1), (0, -70), (110, 110)),
               GREEN, children=[waves(f"{path}/MicroToggle")]),
        toggle(path, "MuteAllToggle", "MUTE", view("SetMuteAll"), rect((0.5, 1), (0.5, 1), (0, -200), (110, 110)),
               RED),
        button("VoiceSettingsButton", "VOICE", [call(f"{HUD}/VoicePopup", "VoiceChatSettingsPopup", "Show", True)],
               rect((0.5, 1), (0.5, 1), (0, -330), (120, 90)), GREY, 24)]}


def voice_row(i):
    p = f"{HUD}/VoicePopup/Holder/Row{i}"
    return {"name": f"Row{i}", "components": [
        rect(size=(0, ROW_HEIGHT)), {"type": "LayoutElement", "preferredHeight": ROW_HEIGHT},
        {"type": "Image", "sprite": "UI/Panel", "color": "#2C3447", "raycastTarget": False},
        {"type": "VoicePlayerSettingView", "nickname": f"{p}/Nickname", "microButton": f"{p}/MicroButton",
         "defaultMicro": f"{p}/DefaultMicro", "talkingObjects": [f"{p}/Talking"], "mutedMicro": f"{p}/MutedMicro"}],
        "children": [
            label("Nickname", "", 28, rect((0, 0), (1, 1), (20, 0), (-200, 0), (0, 0.5)), TITLE, "MiddleLeft"),
            image("DefaultMicro", rect((1, 0.5), (1, 0.5), (-130, 0), (36, 36)), MUTED, "UI/Circle"),
            image("Talking", rect((1, 0.5), (1, 0.5), (-130, 0), (44, 44)), GREEN, "UI/Ring", active=False),
            image("MutedMicro", rect((1, 0.5), (1, 0.5), (-80, 0), (36, 36)), RED, "UI/Circle", active=False),
            button("MicroButton", "", [call(p, "VoicePlayerSettingView", "MuteCurrentOwner")],
                   rect((1, 0.5), (1, 0.5), (-40, 0), (60, 50)), GREY, sprite="UI/Pill")]}


def voice_popup():
    path = f"{HUD}/VoicePopup"
    popup = {"type": "VoiceChatSettingsPopup", "targetCanvasGroup": path, "initialHided": True,
             "animationTime": 0.15, "voiceSettingsHolder": f"{path}/Holder", "maxHeight": 551,
             "playerVoiceSettings": [f"{path}/Holder/Row{i}" for i in range(VOICE_ROWS)]}
    return {"name": "VoicePopup", "components": [rect(size=(720, 551)), {"type": "CanvasGroup"},
                                                 {"type": "RectMask2D"}, popup], "children": [
        image("Background", fill(), WINDOW, "UI/Panel", raycast=True),
        {"name": "Holder", "components": [
            rect((0, 1), (1, 1), (0, -10), (-40, 0), (0.5, 1)),
            {"type": "VerticalLayoutGroup", "spacing": 6, "childControlWidth": True, "childControlHeight": True,
             "childForceExpandWidth": True, "childForceExpandHeight": False, "padding": [0, 0, 0, 10]},
            {"type": "ContentSizeFitter", "verticalFit": 2}],
            "children": [voice_row(i) for i in range(VOICE_ROWS)]},
        button("CloseButton", "X", [call(path, "VoiceChatSettingsPopup", "Show", False)],
               rect((1, 1), (1, 1), (-10, -10), (60, 60), (1, 1)), RED, 28, "UI/Circle")]}


def reconnecting_popup():
    path = f"{HUD}/ReconnectingPopup"
    node = fade_popup("ReconnectingPopup", fill(), [
        image("Dimmer", fill(), DIMMER, raycast=True),
        image("Window", rect(size=(760, 240)), WINDOW, "UI/Panel", children=[
            label("Title", "RECONNECTING...", 52, fill(), TITLE)])], hidden=True, time=0.2)
    return with_group_path(node, path)


def chat():
    root = f"{HUD}/Chat"
    win = f"{root}/Window"
    opened = f"{win}/Opened"
    closed = f"{win}/Closed"
    content = f"{opened}/History/Content"
    party = [call(win, "PartyChat", "Open", True)]
    # Sending (SEND or Enter) folds the window back, so play goes on with the
    # view clear and the keys back in the game.
    send = [call(root, "OpenWorldView", "SendChatMessage"), call(win, "PartyChat", "Open", False)]

    def container(name):
        return {"name": name, "components": [
            rect((0, 1), (1, 1), size=(0, 0), pivot=(0.5, 1)),
            {"type": "VerticalLayoutGroup", "spacing": 4, "childControlWidth": True, "childControlHeight": True,
             "childForceExpandWidth": True, "childForceExpandHeight": False},
            {"type": "ContentSizeFitter", "verticalFit": 2}]}

    history = {"name": "History", "components": [
        rect((0, 1), (1, 1), (0, -70), (-30, 200), (0.5, 1)), {"type": "RectMask2D"},
        {"type": "ScrollRect", "content": content, "viewport": f"{opened}/History", "horizontal": False,
         "vertical": True, "movementType": 2}],
        "children": [
            {"name": "Content", "components": [rect((0, 1), (1, 1), size=(0, 0), pivot=(0.5, 1))],
             "children": [container("World"), container("All")]},
            label("LineTemplate", "", 24, rect(size=(560, 30)), TITLE, "UpperLeft", bold=False, active=False)]}
    history["children"][1]["components"][1]["wrap"] = True

    tabs = {"name": "Tabs", "components": [rect((0, 1), (1, 1), (0, -10), (-30, 50), (0.5, 1))], "children": [
        button("WorldTab", "WORLD", [call(win, "PartyChat", "OpenContainer", 0)],
               rect((0, 0.5), (0, 0.5), (80, 0), (150, 46)), GREY, 22),
        button("AllTab", "ALL", [call(root, "OpenWorldView", "ChooseAllChat")],
               rect((0, 0.5), (0, 0.5), (240, 0), (150, 46)), GREY, 22,
               children=[image("Alert", rect((1, 1), (1, 1), (-6, -6), (18, 18)), RED, "UI/Circle", active=False)]),
        button("CloseButton", "X", [call(win, "PartyChat", "Open", False)],
               rect((1, 0.5), (1, 0.5), (-30, 0), (46, 46)), RED, 24, "UI/Circle")]}

    input_field = {"name": "Input", "components": [
        rect((0, 0), (1, 0), (-55, 40), (-140, 56)), {"type": "Image", "sprite": "UI/Pill", "color": "#151A26"},
        {"type": "InputField", "textComponent": f"{opened}/Input/Text", "placeholder": f"{opened}/Input/Placeholder",
         "characterLimit": CHAT_LIMIT}],
        "children": [
            {"name": "Text", "components": [rect((0, 0), (1, 1), size=(-30, 0)),
                                            {"type": "Text", "text": "", "fontSize": 24, "alignment": "MiddleLeft",
                                             "color": TITLE, "raycastTarget": False, "wrap": False}]},
            label("Placeholder", "Say something...", 24, rect((0, 0), (1, 1), size=(-30, 0)), MUTED, "MiddleLeft",
                  bold=False)]}

    opened_node = fade_popup("Opened", fill(), [
        tabs, history, input_field,
        button("SendButton", "SEND", send,
               rect((1, 0), (1, 0), (-70, 40), (110, 56)), BLUE, 24)], hidden=True, time=0.15)
    with_group_path(opened_node, opened)

    closed_node = fade_popup("Closed", fill(), [
        button("OpenButton", "CHAT", party, fill(), GREY, 30, "UI/Panel"),
        image("Alert", rect((1, 1), (1, 1), (-14, -14), (22, 22)), RED, "UI/Circle", active=False)],
        hidden=False, time=0.15)
    with_group_path(closed_node, closed)

    party_chat = {"type": "PartyChat", "openedSize": [620, 340], "closedSize": [320, 80], "openDuration": 0.25,
                  "openEase": "OutQuad", "openedContainer": opened, "closedContainer": closed,
                  "closeButton": f"{opened}/Tabs/CloseButton",
                  "newMessageAlert": [f"{closed}/Alert", f"{opened}/Tabs/AllTab/Alert"], "hideAlertsOnShow": True,
                  "onSubmit": send,
                  "messageContainer": [f"{content}/World", f"{content}/All"], "messageInput": f"{opened}/Input",
                  "lineTemplate": f"{opened}/History/LineTemplate", "historyMessageCount": 100,
                  "historyRect": f"{opened}/History", "minMaxHeight": [120, 200]}
    window = {"name": "Window", "components": [
        rect((0, 1), (0, 1), (40, -310), (320, 80), (0, 1)),
        {"type": "Image", "sprite": "UI/Panel", "color": WINDOW + "D9"}, party_chat],
        "children": [opened_node, closed_node]}
    return {"name": "Chat", "components": [
        fill(), {"type": "OpenWorldView", "chat": win, "chatHistoryContent": content,
                 "myMessageColor": "#7FD1FF", "logMessageColor": "#B0B8C8"}],
        "children": [window]}


def room_hud():
    view = lambda method: [call(HUD, "RoomView", method)]
    room_view = {"type": "RoomView", "textPlayersCount": f"{HUD}/TopBar/PlayersCount",
                 "textPing": f"{HUD}/TopBar/Ping", "notifyLogText": f"{HUD}/NotifyLog/Text",
                 "notifyLogFader": f"{HUD}/NotifyLog", "openWorldView": f"{HUD}/Chat",
                 "voiceChatHud": f"{HUD}/VoiceHud", "microToggle": f"{HUD}/VoiceHud/MicroToggle",
                 "recordingWavesAnimation": f"{HUD}/VoiceHud/MicroToggle/Waves",
                 "voiceSettingsPopup": f"{HUD}/VoicePopup", "popupReconnecting": f"{HUD}/ReconnectingPopup"}
    # Above the controls (10), below the result screens (20).
    return {"name": HUD, "components": [
        canvas(12),
        room_view],
        "children": [
            top_bar(),
            button("LeaveButton", "LEAVE", view("LeaveRoom"), rect((1, 1), (1, 1), (-110, -60), (180, 80)), RED, 30),
            button("StartGameButton", "START GAME", view("StartGame"),
                   rect((0.5, 1), (0.5, 1), (420, -60), (260, 80)), BLUE, 28),
            notify_log(),
            voice_hud(),
            chat(),
            voice_popup(),
            reconnecting_popup(),
        ]}


def scene():
    return {"objects": environment() + [hub()] + controllers() + [room_hud()]}


if __name__ == "__main__":
    write_json(os.path.join(HERE, "OnlineRoom.json"), scene())
