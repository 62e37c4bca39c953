#!/usr/bin/env python3
"""Writes the enemy templates of both factions (Agents/Enemies/*.json,
Vorlinsts/Enemies/*.json), the enemy bullet (Bullets/EnemyBullet.json), the
enemies' animation graphs (../anim/Enemy*.json) and their sounds
(../sounds/enemies/*.json) from the tables below.

Every enemy has the same skeleton: the root tagged "Enemy" on the enemy layer
(8) with its AI, its health, a nav-mesh agent and a capsule collider; the
animated model (primitive shapes) with its animator; a world-space health bar;
the hit and death effects; and an audio source. A ranged enemy has shoot
points and fires Bullets/EnemyBullet. A boss waits for its intro (isInit
false) and carries its own music (musicobj), which stops at its death.
Run it from anywhere after changing a table.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import write_json  # noqa: E402
ENEMY_LAYER = 8


def prim(name, shape, size, pos, color, rot=None):
    node = {"name": name, "position": pos,
            "components": [{"type": "PrimitiveRenderer", "shape": shape, "size": size, "color": color}]}
    if rot:
        node["rotation"] = rot
    return node


def effect(name, pos, color, burst, speed, size, lifetime, spread, gravity=0.0):
    return {"name": name, "position": pos, "rotation": [-90, 0, 0], "components": [{
        "type": "ParticleSystem", "duration": 0.2, "burstCount": burst, "startLifetime": lifetime,
        "startSpeed": speed, "startSize": size, "endSize": size * 0.25, "spreadAngle": spread,
        "gravity": gravity, "startColor": color, "endColor": [color[0], color[1], color[2], 0]}]}


def health_bar(name, height, color):
    p = lambda path: f"{name}/HealthBar/{path}"
    return {"name": "HealthBar", "position": [0, height + 0.35, 0], "scale": [0.01, 0.01, 0.01],
            "components": [{"type": "Canvas", "renderMode": 1},
                           {"type": "RectTransform", "sizeDelta": [130, 16]},
                           {"type": "Slider", "fillRect": p("Fill"), "minValue": 0, "maxValue": 1, "value": 1,
                            "interactable": False}],
            "children": [
                {"name": "Background", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Image", "color": [0.08, 0.08, 0.08, 0.8], "raycastTarget": False}]},
                {"name": "Fill", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-4, -4]},
                    {"type": "Image", "color": color, "raycastTarget": False}]}]}


def enemy(e):
    name = e["name"]
    p = lambda path: f"{name}/{path}" if path else name
    kind = e["kind"]
    ai = {"type": "EnemyShooterAI" if kind == "ranged" else "EnemyAI",
          "attackRange": e["attackRange"], "chaseRange": e["chaseRange"],
          "attackCooldown": e["attackCooldown"], "standartDamage": e["damage"], "damage": e["damage"],
          "animator": p("Model")}
    if kind != "ranged":
        ai["Name"] = e["display"]
        ai["isInit"] = kind != "boss"
    else:
        ai["bulletTemplate"] = "Bullets/EnemyBullet"
        ai["shootPoints"] = [p(f"Model/ShootPoint{i}") for i in range(len(e["shootPoints"]))]
        ai["bulletSpeed"] = e.get("bulletSpeed", 10)
        ai["bulletLifetime"] = e.get("bulletLifetime", 1.5)
    health = {"type": "EnemyAIHealth", "standartHealth": e["health"],
              "healthSlider": p("HealthBar"),
              "DamageReceiverEffect": p("HitEffect"), "DieEffect": p("DieEffect"),
              "kickSound": e["hitSounds"], "dieSound": e["dieSound"], "audioSource": name}
    if kind == "ranged":
        health["enemyShooterAI"] = name
    else:
        health["enemyAI"] = name
    model_children = list(e["parts"])
    for i, sp in enumerate(e.get("shootPoints", [])):
        model_children.append({"name": f"ShootPoint{i}", "position": sp})
    children = [
        {"name": "Model", "components": [{"type": "Animator", "controller": e["graph"]}],
         "children": model_children},
        health_bar(name, e["height"], e["barColor"]),
        effect("HitEffect", [0, e["height"] * 0.6, 0], e["hitColor"], 10, 3.5, 0.12, 0.3, 60),
        effect("DieEffect", [0, e["height"] * 0.5, 0], e["dieColor"], 28, 5, 0.22, 0.7, 80, -6),
    ]
    if kind == "boss":
        health["musicobj"] = p("BossMusic")
        children.append({"name": "BossMusic", "components": [
            {"type": "AudioSource", "clip": e["music"], "loop": True, "playOnAwake": True, "volume": 0.5}]})
    return {
        "name": name,
        "tag": "Enemy",
        "layer": ENEMY_LAYER,
        "components": [
            ai,
            health,
            {"type": "NavMeshAgent", "speed": e["speed"], "angularSpeed": 540, "acceleration": 16,
             "stoppingDistance": 0, "radius": e["radius"], "height": e["height"]},
            {"type": "CapsuleCollider", "center": [0, e["height"] / 2, 0], "radius": e["radius"],
             "height": e["height"]},
            {"type": "AudioSource", "playOnAwake": False, "volume": 0.7},
        ],
        "children": children,
    }


ROBOT_HITS = ["enemies/robot_hit", "enemies/robot_hit_2"]
CREATURE_HITS = ["enemies/creature_hit", "enemies/creature_hit_2"]

ENEMIES = [
    # The Agents fight machines: dark red and grey robots.
    {"folder": "Agents", "name": "Robot", "display": "ROBOT", "kind": "melee", "graph": "EnemyMelee",
     "attackRange": 1.6, "chaseRange": 80, "attackCooldown": 2.0, "damage": 150, "health": 1000, "speed": 3.2,
     "height": 1.9, "radius": 0.45, "hitSounds": ROBOT_HITS, "dieSound": "enemies/robot_die",
     "barColor": "#E5484D", "hitColor": [1.0, 0.8, 0.3, 1], "dieColor": [0.9, 0.25, 0.15, 1],
     "parts": [
         prim("LegL", "box", [0.22, 0.7, 0.24], [-0.17, 0.35, 0], "#3b3f46"),
         prim("LegR", "box", [0.22, 0.7, 0.24], [0.17, 0.35, 0], "#3b3f46"),
         prim("Body", "box", [0.7, 0.75, 0.45], [0, 1.1, 0], "#7a1f24"),
         prim("Plate", "box", [0.5, 0.3, 0.08], [0, 1.2, 0.24], "#5a5f68"),
         prim("Head", "box", [0.38, 0.32, 0.34], [0, 1.66, 0], "#4a4e56"),
         prim("Eye", "box", [0.26, 0.07, 0.06], [0, 1.69, 0.18], "#ff3b30"),
         prim("ArmL", "box", [0.16, 0.62, 0.16], [-0.47, 1.05, 0], "#5a5f68"),
         prim("ArmR", "box", [0.16, 0.62, 0.16], [0.47, 1.05, 0], "#5a5f68"),
         prim("Blade", "box", [0.06, 0.12, 0.6], [0.47, 0.8, 0.3], "#c9ccd1"),
     ]},
    {"folder": "Agents", "name": "Gunner", "display": "GUNNER", "kind": "ranged", "graph": "EnemyRanged",
     "attackRange": 8, "chaseRange": 80, "attackCooldown": 2.0, "damage": 100, "health": 800, "speed": 2.8,
     "bulletSpeed": 11, "bulletLifetime": 1.5,
     "height": 1.8, "radius": 0.45, "hitSounds": ROBOT_HITS, "dieSound": "enemies/robot_die",
     "barColor": "#E5484D", "hitColor": [1.0, 0.8, 0.3, 1], "dieColor": [0.9, 0.25, 0.15, 1],
     "shootPoints": [[-0.42, 1.1, 0.75], [0.42, 1.1, 0.75]],
     "parts": [
         prim("Base", "cylinder", [0.8, 0.5, 0.8], [0, 0.25, 0], "#3b3f46"),
         prim("Body", "sphere", [0.8, 0.8, 0.8], [0, 1.0, 0], "#8c2a2f"),
         prim("Visor", "box", [0.5, 0.12, 0.08], [0, 1.15, 0.38], "#ffb020"),
         prim("GunL", "box", [0.14, 0.14, 0.6], [-0.42, 1.1, 0.4], "#2a2d33"),
         prim("GunR", "box", [0.14, 0.14, 0.6], [0.42, 1.1, 0.4], "#2a2d33"),
         prim("Antenna", "cylinder", [0.04, 0.4, 0.04], [0.2, 1.55, -0.1], "#9aa0a8"),
     ]},
    {"folder": "Agents", "name": "Warlord", "display": "IRON WARLORD", "kind": "boss", "graph": "EnemyBoss",
     "attackRange": 1.9, "chaseRange": 80, "attackCooldown": 1.2, "damage": 260, "health": 4000, "speed": 3.0,
     "height": 3.0, "radius": 0.8, "hitSounds": ROBOT_HITS, "dieSound": "enemies/boss_die",
     "music": "enemies/boss_theme",
     "barColor": "#FF6A3D", "hitColor": [1.0, 0.85, 0.3, 1], "dieColor": [1.0, 0.4, 0.1, 1],
     "parts": [
         prim("LegL", "box", [0.42, 1.1, 0.45], [-0.34, 0.55, 0], "#2e3137"),
         prim("LegR", "box", [0.42, 1.1, 0.45], [0.34, 0.55, 0], "#2e3137"),
         prim("Body", "box", [1.3, 1.2, 0.8], [0, 1.75, 0], "#6d1419"),
         prim("Core", "sphere", [0.4, 0.4, 0.2], [0, 1.8, 0.41], "#ff5a1f"),
         prim("ShoulderL", "sphere", [0.55, 0.55, 0.55], [-0.85, 2.25, 0], "#4a4e56"),
         prim("ShoulderR", "sphere", [0.55, 0.55, 0.55], [0.85, 2.25, 0], "#4a4e56"),
         prim("Head", "box", [0.55, 0.45, 0.5], [0, 2.6, 0], "#3b3f46"),
         prim("Eye", "box", [0.4, 0.08, 0.06], [0, 2.64, 0.26], "#ff2d20"),
         prim("ArmL", "box", [0.3, 1.1, 0.3], [-0.85, 1.5, 0], "#5a5f68"),
         prim("ArmR", "box", [0.3, 1.1, 0.3], [0.85, 1.5, 0], "#5a5f68"),
         prim("Hammer", "box", [0.5, 0.5, 0.8], [0.85, 0.9, 0.25], "#8a8f96"),
     ]},
    # The Vorlin fight creatures: green and olive.
    {"folder": "Vorlinsts", "name": "Crawler", "display": "CRAWLER", "kind": "melee", "graph": "EnemyMelee",
     "attackRange": 1.6, "chaseRange": 80, "attackCooldown": 2.0, "damage": 150, "health": 1000, "speed": 3.6,
     "height": 1.2, "radius": 0.5, "hitSounds": CREATURE_HITS, "dieSound": "enemies/creature_die",
     "barColor": "#46A758", "hitColor": [0.7, 1.0, 0.4, 1], "dieColor": [0.35, 0.6, 0.15, 1],
     "parts": [
         prim("Body", "sphere", [1.0, 0.7, 1.2], [0, 0.6, 0], "#556b2f"),
         prim("Back", "sphere", [0.7, 0.45, 0.8], [0, 0.9, -0.15], "#6b8e23"),
         prim("Head", "sphere", [0.5, 0.45, 0.5], [0, 0.75, 0.6], "#7c9a3a"),
         prim("EyeL", "sphere", [0.1, 0.1, 0.1], [-0.12, 0.85, 0.82], "#f4ff7a"),
         prim("EyeR", "sphere", [0.1, 0.1, 0.1], [0.12, 0.85, 0.82], "#f4ff7a"),
         prim("LegFL", "capsule", [0.14, 0.6, 0.14], [-0.45, 0.3, 0.35], "#3f5224", rot=[0, 0, 30]),
         prim("LegFR", "capsule", [0.14, 0.6, 0.14], [0.45, 0.3, 0.35], "#3f5224", rot=[0, 0, -30]),
         prim("LegBL", "capsule", [0.14, 0.6, 0.14], [-0.45, 0.3, -0.35], "#3f5224", rot=[0, 0, 30]),
         prim("LegBR", "capsule", [0.14, 0.6, 0.14], [0.45, 0.3, -0.35], "#3f5224", rot=[0, 0, -30]),
     ]},
    {"folder": "Vorlinsts", "name": "Spitter", "display": "SPITTER", "kind": "ranged", "graph": "EnemyRanged",
     "attackRange": 8, "chaseRange": 80, "attackCooldown": 2.0, "damage": 100, "health": 800, "speed": 2.6,
     "bulletSpeed": 10, "bulletLifetime": 1.6,
     "height": 1.7, "radius": 0.45, "hitSounds": CREATURE_HITS, "dieSound": "enemies/creature_die",
     "barColor": "#46A758", "hitColor": [0.7, 1.0, 0.4, 1], "dieColor": [0.35, 0.6, 0.15, 1],
     "shootPoints": [[0, 1.35, 0.7]],
     "parts": [
         prim("Stem", "capsule", [0.5, 1.2, 0.5], [0, 0.6, 0], "#4b5d23"),
         prim("Sac", "sphere", [0.8, 0.7, 0.8], [0, 1.3, 0], "#8a9a3b"),
         prim("Mouth", "cylinder", [0.3, 0.3, 0.3], [0, 1.35, 0.45], "#2f3a12", rot=[90, 0, 0]),
         prim("SpotL", "sphere", [0.15, 0.15, 0.15], [-0.3, 1.5, 0.2], "#c8e05a"),
         prim("SpotR", "sphere", [0.12, 0.12, 0.12], [0.32, 1.2, 0.22], "#c8e05a"),
     ]},
    {"folder": "Vorlinsts", "name": "Behemoth", "display": "SWAMP BEHEMOTH", "kind": "boss", "graph": "EnemyBoss",
     "attackRange": 1.9, "chaseRange": 80, "attackCooldown": 1.3, "damage": 260, "health": 4000, "speed": 2.8,
     "height": 2.8, "radius": 0.9, "hitSounds": CREATURE_HITS, "dieSound": "enemies/boss_die",
     "music": "enemies/boss_theme",
     "barColor": "#7EE06B", "hitColor": [0.7, 1.0, 0.4, 1], "dieColor": [0.4, 0.7, 0.1, 1],
     "parts": [
         prim("Body", "sphere", [1.9, 1.6, 2.0], [0, 1.3, 0], "#4e5b1e"),
         prim("Hump", "sphere", [1.2, 1.0, 1.1], [0, 2.1, -0.3], "#6b7a2a"),
         prim("Head", "sphere", [0.9, 0.8, 0.9], [0, 1.7, 1.0], "#788d35"),
         prim("Jaw", "box", [0.7, 0.2, 0.5], [0, 1.35, 1.25], "#2e3610"),
         prim("EyeL", "sphere", [0.14, 0.14, 0.14], [-0.22, 1.9, 1.4], "#ffe14d"),
         prim("EyeR", "sphere", [0.14, 0.14, 0.14], [0.22, 1.9, 1.4], "#ffe14d"),
         prim("ArmL", "capsule", [0.4, 1.4, 0.4], [-1.0, 0.8, 0.3], "#3a4516"),
         prim("ArmR", "capsule", [0.4, 1.4, 0.4], [1.0, 0.8, 0.3], "#3a4516"),
     ]},
]

BULLET = {
    "name": "EnemyBullet",
    "components": [
        {"type": "BulletScript"},
        {"type": "Rigidbody"},
        {"type": "SphereCollider", "radius": 0.18, "isTrigger": True},
        {"type": "PrimitiveRenderer", "shape": "sphere", "size": [0.22, 0.22, 0.22], "color": "#ff7a1a",
         "castShadows": False},
    ],
}


def graph(boss):
    states = [
        {"name": "idle", "duration": 1.4, "loop": True},
        {"name": "run", "duration": 0.7, "loop": True},
        {"name": "attack", "duration": 0.5},
        {"name": "death", "duration": 1.0},
    ]
    transitions = [
        {"from": "*", "to": "death", "conditions": {"death": True}},
        {"from": "*", "to": "attack", "conditions": {"attack0Bool": True, "death": False}},
        {"from": "attack", "to": "idle", "conditions": {"attack0Bool": False}},
        {"from": "idle", "to": "run", "conditions": {"runBool": True}},
        {"from": "run", "to": "idle", "conditions": {"runBool": False}},
    ]
    parameters = {"runBool": False, "attack0Bool": False, "death": False}
    if boss:
        parameters["Start"] = False
        states.insert(0, {"name": "intro", "duration": 1.2, "loop": True})
        transitions.insert(1, {"from": "*", "to": "intro", "conditions": {"Start": True, "death": False}})
        transitions.append({"from": "intro", "to": "idle", "conditions": {"Start": False}})
    return {"parameters": parameters, "defaultState": "idle", "states": states, "transitions": transitions}


SOUNDS = {
    "robot_hit": {"wave": "square", "frequency": 620, "frequencyEnd": 240, "duration": 0.09, "volume": 0.3,
                  "attack": 0.001, "release": 0.03, "decay": 18},
    "robot_hit_2": {"wave": "noise", "frequency": 900, "duration": 0.08, "volume": 0.3, "attack": 0.001,
                    "release": 0.03, "decay": 20, "seed": 7},
    "robot_die": {"notes": [
        {"wave": "saw", "frequency": 320, "frequencyEnd": 60, "duration": 0.45, "volume": 0.35, "release": 0.1},
        {"wave": "noise", "frequency": 500, "duration": 0.35, "volume": 0.3, "decay": 6, "seed": 3}]},
    "creature_hit": {"wave": "triangle", "frequency": 260, "frequencyEnd": 120, "duration": 0.12, "volume": 0.45,
                     "attack": 0.002, "release": 0.04, "decay": 10},
    "creature_hit_2": {"wave": "sine", "frequency": 200, "frequencyEnd": 90, "duration": 0.14, "volume": 0.5,
                       "attack": 0.002, "release": 0.05, "decay": 9},
    "creature_die": {"wave": "saw", "frequency": 180, "frequencyEnd": 40, "duration": 0.7, "volume": 0.4,
                     "attack": 0.01, "release": 0.25, "decay": 2.5},
    "boss_die": {"notes": [
        {"wave": "saw", "frequency": 220, "frequencyEnd": 30, "duration": 0.9, "volume": 0.45, "release": 0.3},
        {"wave": "noise", "frequency": 300, "duration": 0.6, "volume": 0.35, "decay": 3, "seed": 11}]},
    "boss_theme": {"notes": [
        {"wave": "square", "frequency": f, "duration": 0.3, "volume": 0.12, "attack": 0.01, "release": 0.08}
        for f in [110.0, 110.0, 130.81, 110.0, 98.0, 98.0, 116.54, 98.0]]},
}


write = write_json


# The character's swing is a sphere of radius 1.5 around its feet. It meets an
# enemy's upright capsule (radius r, its lowest point on the ground) only while
# the two stand at most sqrt((1.5 + r)^2 - r^2) apart on the ground. A melee
# enemy stops where it strikes (its attackRange): that place lies inside the
# swing with room to spare, so the player can always hit back.
SWING_RADIUS = 1.5
SWING_MARGIN = 0.15


def swing_reach(radius):
    return math.sqrt((SWING_RADIUS + radius) ** 2 - radius ** 2)


def check_melee_ranges():
    for e in ENEMIES:
        if e["kind"] != "ranged" and e["attackRange"] > swing_reach(e["radius"]) - SWING_MARGIN:
            sys.exit(f"make_enemies: {e['name']} strikes from {e['attackRange']} m, out of the swing's reach "
                     f"({swing_reach(e['radius']):.2f} m)")


if __name__ == "__main__":
    check_melee_ranges()
    for e in ENEMIES:
        write(os.path.join(HERE, e["folder"], "Enemies", e["name"] + ".json"), enemy(e))
    write(os.path.join(HERE, "Bullets", "EnemyBullet.json"), BULLET)
    write(os.path.join(ASSETS, "anim", "EnemyMelee.json"), graph(False))
    write(os.path.join(ASSETS, "anim", "EnemyRanged.json"), graph(False))
    write(os.path.join(ASSETS, "anim", "EnemyBoss.json"), graph(True))
    for name, desc in SOUNDS.items():
        write(os.path.join(ASSETS, "sounds", "enemies", name + ".json"), desc)
