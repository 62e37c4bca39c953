#!/usr/bin/env python3
"""Writes the offline level scenes (Map_*.json) and the chip farm
(Chip_farming.json) from the tables below, and appends their names to the
build list (build.json) when they are missing.

Every scene serves both factions: the drivers and health bars of each faction
sit under objects that start hidden, and the result screen shows the played
faction's objects when it wakes, so exactly one driver runs. The boss arena
has Agent objects only: only Agent missions have bosses. The level maps' HUD
also holds the booster view with its indicators, one for both factions (it
acts on the character of the played faction's bar), each over the controls'
button of its booster (UI/MobileInputCanvas); the chip farm has none,
as it names no character for the boosters. The result and pause screen is the
template UI/ResultScreen (UI/FarmResultScreen in the farm; both written by
assets/resources/make_campaign_ui.py), the last object of every scene.
Run it from anywhere after changing a table, then bake the levels'
navigation meshes again (build/app/navmesh-bake writes scenes/*.navmesh):
a level whose geometry no longer matches its baked mesh builds the mesh as
it starts, and a test says which.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import canvas, rect, write_json  # noqa: E402

AGENT_ENEMIES = ["Robot", "Robot", "Gunner"]
VORLIN_ENEMIES = ["Crawler", "Crawler", "Spitter"]


def box(name, pos, size, color, rot=None):
    node = {"name": name, "position": pos, "components": [
        {"type": "BoxCollider", "size": size},
        {"type": "PrimitiveRenderer", "shape": "box", "size": size, "color": color}]}
    if rot:
        node["rotation"] = rot
    return node


def text(name, value, font, anchor_min=(0, 0), anchor_max=(1, 1), pos=(0, 0), size=(0, 0), color=None,
         active=True):
    t = {"type": "Text", "text": value, "fontSize": font, "fontStyle": 1, "alignment": "MiddleCenter",
         "raycastTarget": False}
    if color:
        t["color"] = color
    node = {"name": name, "components": [rect(anchor_min, anchor_max, pos, size), t]}
    if not active:
        node["active"] = False
    return node


def health_bar(name, view, fill_color):
    p = lambda path: f"HUD/{name}/{path}" if path else f"HUD/{name}"
    return {"name": name, "active": False, "components": [
        rect((0, 1), (0, 1), (40, -40), (520, 46), pivot=(0, 1)),
        {"type": "Slider", "fillRect": p("Fill"), "minValue": 0, "maxValue": 100, "value": 100,
         "interactable": False},
        {"type": view, "healthText": p("Value"), "healthSlider": p("")}],
        "children": [
            {"name": "Background", "components": [
                rect((0, 0), (1, 1)), {"type": "Image", "color": [0.05, 0.05, 0.08, 0.75], "raycastTarget": False}]},
            {"name": "Fill", "components": [
                rect((0, 0), (1, 1), size=(-6, -6)), {"type": "Image", "color": fill_color, "raycastTarget": False}]},
            text("Value", "", 28)]}


CONTROLS = os.path.join(os.path.dirname(HERE), "resources", "UI", "MobileInputCanvas.json")
# Each booster's indicator and the controls' button that starts it.
BOOSTER_KINDS = [("Shield", "SHIELD", "#30A46C", "ShieldBooster", True),
                 ("Energy", "ENERGY", "#F5D90A", "EnergyBooster", True),
                 ("Speed", "SPEED", "#0091FF", "SpeedBooster", True),
                 ("Secondlife", "LIFE", "#E54D2E", "SecondlifeBooster", False)]


def controls_booster_rects():
    """The rectangles of the controls template's booster row and of each of its
    buttons, by name: the indicators take the same places."""
    with open(CONTROLS) as f:
        controls = json.load(f)
    row = next(c for c in controls["children"] if c["name"] == "Boosters")
    rect_of = lambda node: next(dict(c) for c in node["components"] if c["type"] == "RectTransform")
    return rect_of(row), {b["name"]: rect_of(b) for b in row["children"]}


def booster_tile(name, label, color, place, fill):
    """One booster indicator, hidden until its booster runs; a timed booster's
    tile holds a fill that empties from the top over the booster's time."""
    children = []
    if fill:
        children.append({"name": "Fill", "components": [
            rect((0, 0), (1, 1), size=(-10, -10)),
            {"type": "Image", "sprite": "UI/Tile", "color": color, "fillMethod": 1, "fillOrigin": 0,
             "raycastTarget": False}]})
    children.append(text("Label", label, 24, color=None if fill else "#ffffff"))
    return {"name": name, "active": False, "components": [
        place,
        {"type": "Image", "sprite": "UI/Tile", "color": [0.05, 0.05, 0.08, 0.92] if fill else color,
         "raycastTarget": False}],
        "children": children}


def booster_indicators():
    """The booster view and its four indicators. Each indicator lies over the
    controls' button of its booster and is drawn above the controls: while a
    booster runs, its square shows the time left (the button under it still
    stands while more of that booster are owned, and a tap on it changes
    nothing); the pointers pass through to the button."""
    p = lambda path: f"HUD/Boosters/{path}"
    view = {"type": "BoosterGameplayView"}
    for kind in ("shield", "energy", "speed"):
        tile = kind.capitalize()
        view[f"{kind}BoosterView"] = p(tile)
        view[f"{kind}BoosterCount"] = p(f"{tile}/Fill")
    view["secondlifeBoosterView"] = p("Secondlife")
    row, buttons = controls_booster_rects()
    # The controls canvas draws at 10, the result and pause screen at 20.
    over_controls = {"type": "Canvas", "overrideSorting": True, "sortingOrder": 11, "receivesPointers": False}
    return {"name": "Boosters", "components": [row, over_controls, view],
            "children": [booster_tile(name, label, color, buttons[button], fill)
                         for name, label, color, button, fill in BOOSTER_KINDS]}


def panel(name, color, children):
    return {"name": name, "active": False, "components": [
        rect((0, 0), (1, 1)), {"type": "Image", "color": color, "raycastTarget": False}], "children": children}


def result_screen(template, agent_objects, vorlin_objects):
    """The result and pause screen; it shows the played faction's objects when it wakes."""
    return {"template": template, "name": "ResultScreen", "set": {"GamePlayViewController": {
        "agentObjects": agent_objects, "vorlinObjects": vorlin_objects}}}


def ground_and_walls(m):
    half = m["size"] / 2
    wall = m["wallColor"]
    return [
        box("Ground", [0, -0.5, 0], [m["size"], 1, m["size"]], m["groundColor"]),
        box("WallNorth", [0, 1.5, half + 0.5], [m["size"] + 2, 3, 1], wall),
        box("WallSouth", [0, 1.5, -half - 0.5], [m["size"] + 2, 3, 1], wall),
        box("WallEast", [half + 0.5, 1.5, 0], [1, 3, m["size"]], wall),
        box("WallWest", [-half - 0.5, 1.5, 0], [1, 3, m["size"]], wall),
    ]


def common(m):
    objects = [
        {"name": "Light", "rotation": m.get("lightRotation", [50, -35, 0]),
         "components": [{"type": "Light", "intensity": 1.0, "ambient": m.get("ambient", 0.35),
                         "color": m.get("lightColor", [1, 1, 1, 1])}]},
        {"name": "LevelCamera", "position": [0, 30, -32], "rotation": [45, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 55, "depth": 0,
                         "backgroundColor": m.get("sky", [0.55, 0.7, 0.85, 1])}]},
        {"name": "Level", "components": [{"type": "NavMeshSurface", "agentRadius": 0.5,
                                          "bakedMesh": "scenes/" + m["scene"] + ".navmesh"}],
         "children": ground_and_walls(m) + [box(*o) for o in m["obstacles"]]},
        {"name": "SpawnPoints", "children":
            [{"name": "PlayerSpawn", "position": m["playerSpawn"], "rotation": [0, m.get("playerYaw", 0), 0]}] +
            [{"name": f"EnemySpawn{i}", "position": p} for i, p in enumerate(m["enemySpawns"])]},
        {"name": "Pickups", "children": [
            {"name": f"HealthBox{i}", "position": p, "components": [
                {"type": "BoxCollider", "size": [1.2, 1.2, 1.2], "center": [0, 0.6, 0], "isTrigger": True},
                {"type": "HealthBox", "healthBox": f"Pickups/HealthBox{i}/Closed",
                 "healthBoxOpened": f"Pickups/HealthBox{i}/Opened"}],
             "children": [
                 {"name": "Closed", "children": [
                     {"name": "Crate", "position": [0, 0.35, 0], "components": [
                         {"type": "PrimitiveRenderer", "shape": "box", "size": [0.7, 0.7, 0.7], "color": "#f2f2f2"}]},
                     {"name": "CrossH", "position": [0, 0.35, 0.36], "components": [
                         {"type": "PrimitiveRenderer", "shape": "box", "size": [0.45, 0.14, 0.02], "color": "#e5484d"}]},
                     {"name": "CrossV", "position": [0, 0.35, 0.36], "components": [
                         {"type": "PrimitiveRenderer", "shape": "box", "size": [0.14, 0.45, 0.02], "color": "#e5484d"}]}]},
                 {"name": "Opened", "active": False, "children": [
                     {"name": "Crate", "position": [0, 0.15, 0], "components": [
                         {"type": "PrimitiveRenderer", "shape": "box", "size": [0.7, 0.3, 0.7], "color": "#bdbdbd"}]},
                     {"name": "Glow", "position": [0, 0.5, 0], "components": [
                         {"type": "ParticleSystem", "playOnAwake": True, "duration": 0.5, "burstCount": 16,
                          "startLifetime": 0.8, "startSpeed": 2, "startSize": 0.12, "endSize": 0.02,
                          "spreadAngle": 40, "startColor": [0.4, 1.0, 0.5, 1], "endColor": [0.4, 1.0, 0.5, 0]}],
                      "rotation": [-90, 0, 0]}]}]}
            for i, p in enumerate(m["pickups"])]},
        {"name": "Controls", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]},
    ]
    return objects


def spawn_refs():
    return [f"SpawnPoints/EnemySpawn{i}" for i in range(6)]


def level_scene(m):
    boss = m.get("boss")
    hud_children = [
        health_bar("AgentHealthBar", "AgentGameplayView", "#2f86c8"),
        health_bar("VorlinHealthBar", "VorlinGameplayView", "#e0782a"),
        booster_indicators(),
        text("EnemyCounter", "ENEMIES: 0", 40, (0.5, 1), (0.5, 1), (0, -60), (520, 60), active=False),
        panel("LevelStartPanel", [0, 0, 0, 0.35], [text("LevelText", "LEVEL", 120, (0.5, 0.5), (0.5, 0.5),
                                                        (0, 60), (1200, 180))]),
    ]
    if boss:
        hud_children.append(panel("BossBanner", [0, 0, 0, 0], [
            text("BossName", "", 84, (0.5, 1), (0.5, 1), (0, -150), (1400, 120), "#ff6a3d"),
            text("Versus", "VS", 64, (0.5, 1), (0.5, 1), (0, -260), (400, 90)),
            text("UserName", "", 72, (0.5, 1), (0.5, 1), (0, -360), (1400, 110), "#6fd6ff")]))
    objects = common(m)
    objects.append({"name": "HUD", "components": [canvas(5)],
                    "children": hud_children})

    def driver(kind, names):
        d = {"type": kind, "spawnpoint": "SpawnPoints/PlayerSpawn", "remainEnemiesText": "HUD/EnemyCounter",
             "enemiesNames": names, "enemySpawnpoints": spawn_refs(), "levelStartPanel": "HUD/LevelStartPanel",
             "levelText": "HUD/LevelStartPanel/LevelText"}
        if boss and kind == "AgentLevelSetter":
            d["BossStartObjects"] = ["BossIntro", "HUD/BossBanner"]
            d["bossName"] = "HUD/BossBanner/BossName"
            d["userName"] = "HUD/BossBanner/UserName"
        return d

    agent_objects = ["AgentLevel", "HUD/AgentHealthBar"]
    vorlin_objects = ["VorlinLevel", "HUD/VorlinHealthBar"]
    objects.append({"name": "AgentLevel", "active": False,
                    "components": [driver("AgentLevelSetter", AGENT_ENEMIES)]})
    if not boss:
        objects.append({"name": "VorlinLevel", "active": False,
                        "components": [driver("VorlinLevelSetter", VORLIN_ENEMIES)]})
    else:
        vorlin_objects = []
        objects.append({"template": "Agents/Enemies/" + boss["template"], "name": "Boss",
                        "position": boss["position"], "rotation": [0, 180, 0]})
        objects.append({"name": "BossIntro", "active": False, "components": [
            {"type": "Animator", "controller": {
                "states": [{"name": "intro", "duration": boss["introSeconds"] + 0.5,
                            "events": [{"time": boss["introSeconds"], "name": "EndCinematic"}]}]}},
            {"type": "CinematicController"}],
            "children": [{"name": "IntroCamera", "position": boss["cameraPosition"],
                          "rotation": boss["cameraRotation"],
                          "components": [{"type": "Camera", "fieldOfView": 45, "depth": 5,
                                          "backgroundColor": m.get("sky", [0.55, 0.7, 0.85, 1])}]}]})
    objects.append(result_screen("UI/ResultScreen", agent_objects, vorlin_objects))
    return {"objects": objects}


def farm_scene(m):
    objects = common(m)
    objects.append({"name": "HUD", "components": [canvas(5)],
                    "children": [
                        health_bar("AgentHealthBar", "AgentFarmChipView", "#2f86c8"),
                        health_bar("VorlinHealthBar", "VorlinFarmChipView", "#e0782a"),
                        panel("LevelStartPanel", [0, 0, 0, 0.35], [
                            text("LevelText", "", 120, (0.5, 0.5), (0.5, 0.5), (0, 60), (1400, 180), "#7ee787")])]})

    def driver(kind, names):
        return {"type": kind, "spawnpoint": "SpawnPoints/PlayerSpawn", "enemiesNames": names,
                "enemySpawnpoints": spawn_refs(), "levelStartPanel": "HUD/LevelStartPanel",
                "levelText": "HUD/LevelStartPanel/LevelText"}

    objects.append({"name": "AgentFarm", "active": False, "components": [driver("AgentFarmChipMode", AGENT_ENEMIES)]})
    objects.append({"name": "VorlinFarm", "active": False,
                    "components": [driver("VorlinFarmChipMode", VORLIN_ENEMIES)]})
    objects.append(result_screen("UI/FarmResultScreen", ["AgentFarm", "HUD/AgentHealthBar"],
                                 ["VorlinFarm", "HUD/VorlinHealthBar"]))
    return {"objects": objects}


SPAWNS = [[-20, 0, 22], [0, 0, 25], [20, 0, 22], [25, 0, 2], [-25, 0, 2], [10, 0, 12]]

MAPS = {
    # Sunburnt sand and red rock.
    "Map_Canyon": {"size": 60, "groundColor": "#c9a36b", "wallColor": "#9c4a2f", "sky": [0.95, 0.78, 0.55, 1],
                   "lightColor": [1.0, 0.93, 0.8, 1], "playerSpawn": [0, 0, -20], "enemySpawns": SPAWNS,
                   "pickups": [[-12, 0, -6], [14, 0, 4]],
                   "obstacles": [
                       ("Mesa0", [-10, 2, 6], [6, 4, 4], "#a5553a"),
                       ("Mesa1", [11, 1.5, -4], [4, 3, 7], "#b5643f"),
                       ("Rock0", [-3, 1, -9], [2, 2, 2], "#8e4630"),
                       ("Rock1", [4, 1.25, 14], [3, 2.5, 2], "#8e4630"),
                       ("Ridge", [-20, 1.25, -8], [2, 2.5, 14], "#9c4a2f"),
                       ("Pillar", [20, 3, 14], [2, 6, 2], "#a5553a")]},
    # Wet concrete, shipping containers.
    "Map_Harbor": {"size": 60, "groundColor": "#6f7f8c", "wallColor": "#3d4a57", "sky": [0.6, 0.7, 0.78, 1],
                   "lightColor": [0.9, 0.95, 1.0, 1], "ambient": 0.4, "playerSpawn": [0, 0, -22],
                   "enemySpawns": SPAWNS, "pickups": [[-18, 0, -14], [16, 0, 10]],
                   "obstacles": [
                       ("ContainerRed", [-12, 1.3, 0], [2.6, 2.6, 6], "#b83a32"),
                       ("ContainerBlue", [-8, 1.3, 0], [2.6, 2.6, 6], "#2f5fa8"),
                       ("ContainerGreen", [9, 1.3, 6], [6, 2.6, 2.6], "#3a7d44"),
                       ("ContainerYellow", [9, 3.9, 6], [6, 2.6, 2.6], "#d9a227"),
                       ("Crane", [18, 4, -10], [2, 8, 2], "#e0b53b"),
                       ("Bollard0", [-2, 0.6, -12], [1, 1.2, 1], "#2b2f33"),
                       ("Bollard1", [3, 0.6, -12], [1, 1.2, 1], "#2b2f33"),
                       ("Pier", [0, 0.75, 18], [14, 1.5, 2], "#5b4a3a")]},
    # Dark steel floor, glowing furnaces.
    "Map_Foundry": {"size": 60, "groundColor": "#3a3c40", "wallColor": "#24262a", "sky": [0.25, 0.2, 0.2, 1],
                    "lightColor": [1.0, 0.85, 0.7, 1], "ambient": 0.3, "playerSpawn": [0, 0, -22],
                    "enemySpawns": SPAWNS, "pickups": [[-15, 0, 12], [15, 0, -12]],
                    "obstacles": [
                        ("Furnace0", [-12, 2, 8], [5, 4, 5], "#d9531e"),
                        ("Furnace1", [12, 2, 8], [5, 4, 5], "#d9531e"),
                        ("Press", [0, 1.5, 2], [3, 3, 3], "#6b6f76"),
                        ("Conveyor", [0, 0.75, -8], [16, 1.5, 1.5], "#55595f"),
                        ("Vat0", [-20, 1.2, -12], [3, 2.4, 3], "#8a5a2b"),
                        ("Vat1", [20, 1.2, 16], [3, 2.4, 3], "#8a5a2b")]},
    # A round of purple pillars on black stone.
    "Map_BossArena": {"size": 50, "groundColor": "#2b2733", "wallColor": "#1b1822", "sky": [0.15, 0.1, 0.2, 1],
                      "lightColor": [0.9, 0.8, 1.0, 1], "ambient": 0.3, "playerSpawn": [0, 0, -16],
                      "enemySpawns": SPAWNS, "pickups": [[-14, 0, -10], [14, 0, -10]],
                      "obstacles": [
                          ("Pillar0", [-15, 3, 0], [2, 6, 2], "#6e3fa8"),
                          ("Pillar1", [15, 3, 0], [2, 6, 2], "#6e3fa8"),
                          ("Pillar2", [-10, 3, 13], [2, 6, 2], "#6e3fa8"),
                          ("Pillar3", [10, 3, 13], [2, 6, 2], "#6e3fa8"),
                          ("Pillar4", [-10, 3, -13], [2, 6, 2], "#6e3fa8"),
                          ("Pillar5", [10, 3, -13], [2, 6, 2], "#6e3fa8"),
                          ("Dais", [0, 0.2, 12], [8, 0.4, 6], "#433a52")],
                      "boss": {"template": "Warlord", "position": [0, 0, 12], "introSeconds": 3.0,
                               "cameraPosition": [0, 4.5, 3], "cameraRotation": [12, 0, 0]}},
}

FARM = {"size": 56, "groundColor": "#4f7a3a", "wallColor": "#2f4a24", "sky": [0.6, 0.8, 0.65, 1],
        "lightColor": [1.0, 1.0, 0.9, 1], "playerSpawn": [0, 0, -18], "enemySpawns": SPAWNS,
        "pickups": [[-16, 0, -8], [16, 0, -8], [0, 0, 16]],
        "obstacles": [
            ("ChipStack0", [-8, 1, 4], [2, 2, 2], "#3ec6c9"),
            ("ChipStack1", [8, 1.5, 4], [2, 3, 2], "#3ec6c9"),
            ("ChipStack2", [0, 0.75, 10], [3, 1.5, 1.5], "#2aa7b0"),
            ("Server0", [-18, 1.5, 14], [2, 3, 4], "#1f2a30"),
            ("Server1", [18, 1.5, 14], [2, 3, 4], "#1f2a30")]}


def write(name, doc):
    write_json(os.path.join(HERE, name + ".json"), doc)


if __name__ == "__main__":
    for name, m in MAPS.items():
        write(name, level_scene(dict(m, scene=name)))
    write("Chip_farming", farm_scene(dict(FARM, scene="Chip_farming")))
    build_path = os.path.join(HERE, "build.json")
    with open(build_path) as f:
        build = json.load(f)
    for name in list(MAPS) + ["Chip_farming"]:
        if name not in build["scenes"]:
            build["scenes"].append(name)
    with open(build_path, "w") as f:
        f.write('{\n  "scenes": [' + ", ".join(json.dumps(n) for n in build["scenes"]) + ']\n}\n')
