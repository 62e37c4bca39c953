#!/usr/bin/env python3
"""Writes the playable character templates (Agents/*.json, Vorlinsts/*.json) and
the player bullet (Bullets/PlayerBullet.json) from the tables below.

Every character has the same skeleton: the root with PlayerController, its
body and the collider tagged "Player"; the camera rig; the name label; and the
animated model (primitive shapes) with its animator, animation helper,
footstep sounds and shoot points. A character whose attack1 clip fires the
radial events ("RadialPowerAttackStart" / "RadialPowerAttackEnd") carries the
radial power beside its animation helper, with its area marker under the
model. Run it from anywhere after changing a table.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no cache files among the assets
from docbuild import write_json  # noqa: E402


def prim(name, shape, size, pos, color, rot=None, children=None):
    node = {"name": name, "position": pos,
            "components": [{"type": "PrimitiveRenderer", "shape": shape, "size": size, "color": color}]}
    if rot:
        node["rotation"] = rot
    if children:
        node["children"] = children
    return node


def muzzle(color):
    return {"name": "Muzzle", "components": [{
        "type": "ParticleSystem", "duration": 0.1, "burstCount": 8, "startLifetime": 0.15,
        "startSpeed": 4, "startSize": 0.09, "endSize": 0.02, "spreadAngle": 25,
        "startColor": color, "endColor": [color[0], color[1], color[2], 0]}]}


ENEMY_LAYER_MASK = 1 << 8  # the enemies' layer


def radial_marker(color):
    """The radial power's area marker: a ring at the feet and a pointer along
    the forward axis, hidden until the window opens."""
    flat = {"castShadows": False}
    return {"name": "RadialArea", "active": False, "children": [
        {"name": "Ring", "components": [dict({"type": "PrimitiveRenderer", "shape": "cylinder",
                                              "size": [2.6, 0.03, 2.6], "offset": [0, 0.03, 0],
                                              "color": color}, **flat)]},
        {"name": "Pointer", "components": [dict({"type": "PrimitiveRenderer", "shape": "box",
                                                 "size": [0.35, 0.03, 3.0], "offset": [0, 0.04, 2.6],
                                                 "color": color}, **flat)]}]}


def online_components(name):
    """What an online room needs of the character (the same template is the
    room's avatar): the network view with the replicated pose, the voice view
    and the sound component with the voice speaker. Offline the view is a local
    copy and stays off the network."""
    p = lambda path: f"{name}/{path}"
    return [
        {"type": "NetworkView"},
        {"type": "NetworkTransformSync"},
        {"type": "VoiceView", "speaker": p("VoiceSpeaker")},
        {"type": "PlayerSounds", "localAudioSource": p("LocalAudio"), "runAudioSource": p("RunAudio"),
         "spatialAudioSource": name, "voiceSpeaker": p("VoiceSpeaker"), "secondsDelayPlayEmotion": 4},
    ]


def online_children(c):
    quiet = {"type": "AudioSource", "playOnAwake": False}
    return [
        {"name": "LocalAudio", "components": [dict(quiet)]},
        {"name": "RunAudio", "components": [dict(quiet)]},
        {"name": "VoiceSpeaker", "position": [0, c["height"] * 0.9, 0],
         "components": [dict(quiet, outputGroup="Voice"), {"type": "VoiceSpeaker"}]},
    ]


def character(c):
    name = c["name"]
    p = lambda path: f"{name}/{path}" if path else name
    shoot_points = [p(f"Model/ShootPoint{i}") for i in range(len(c["shootPoints"]))]
    model_children = [part for part in c["parts"]]
    for i, sp in enumerate(c["shootPoints"]):
        model_children.append({"name": f"ShootPoint{i}", "position": sp,
                               "children": [muzzle(c["muzzleColor"])] if i == 0 else []})
    sound = "AgentSoundManager" if c["faction"] == 0 else "VorlinSoundManager"
    model_components = [
        {"type": "Animator", "controller": c["graph"]},
        {"type": "AnimatorHelper", "playerController": name},
        {"type": "AudioSource", "playOnAwake": False, "volume": 0.6},
        {"type": sound, "footstepSound": c["footsteps"], "audioSource": p("Model")}]
    if "radial" in c:
        model_components.append({"type": "RadialSuperPower", "radialObject": p("Model/RadialArea"),
                                 "damageRadius": 10, "damage": 10, "enemyLayer": ENEMY_LAYER_MASK})
        model_children.append(radial_marker(c["radial"]))
    return {
        "name": name,
        "tag": "Player",
        "layer": 9,
        "components": [
            {"type": "PlayerController",
             "speed": 5,
             "cameraTransform": p("CameraRig"),
             "animator": p("Model"),
             "HeadCamera": p("CameraRig"),
             "nicknameText": p("NameCanvas/Nickname"),
             "speakerImage": p("NameCanvas/Speaker"),
             "bulletTemplate": "Bullets/PlayerBullet",
             "shootPoints": shoot_points,
             "shootPart": p("Model/ShootPoint0/Muzzle"),
             "bulletSpeed": c.get("bulletSpeed", 14),
             "bulletLifetime": 1.5,
             "Sounds": name,
             "VoiceView": name},
            {"type": "PlayerHealthController", "playerController": name,
             "kickSound": ["kick", "kick2"], "dieSound": "die", "audioSource": name},
            {"type": "AudioSource", "playOnAwake": False, "volume": 0.8},
            {"type": "Rigidbody"},
            {"type": "CapsuleCollider", "center": [0, c["height"] / 2, 0], "radius": c["radius"],
             "height": c["height"]},
        ] + online_components(name),
        "children": online_children(c) + [
            {"name": "CameraTarget", "position": [0, c["height"] * 0.8, 0]},
            {"name": "CameraRig", "position": [0, c["height"] * 0.8 + 1.2, 0],
             "rotation": [18, 0, 0],
             "components": [{"type": "CameraController",
                             "target": p("CameraTarget"),
                             "Camera": p("CameraRig/Camera"),
                             "offset": [0, 1.2, 0],
                             "followDumping": 12,
                             "rotationDumping": 10,
                             "currentZoom": -7,
                             "targetRotation": [18, 0, 0]}],
             "children": [{"name": "Camera", "position": [0, 0, -7],
                           "components": [{"type": "Camera", "fieldOfView": 60, "depth": 1}]}]},
            {"name": "NameCanvas", "position": [0, c["height"] + 0.45, 0], "scale": [0.01, 0.01, 0.01],
             "components": [{"type": "Canvas", "renderMode": 1}, {"type": "RectTransform", "sizeDelta": [240, 60]}],
             "children": [
                 {"name": "Nickname", "components": [
                     {"type": "RectTransform", "sizeDelta": [240, 40]},
                     {"type": "Text", "text": "", "fontSize": 28, "alignment": "MiddleCenter"}]},
                 {"name": "Speaker", "active": False, "position": [0, 40, 0], "components": [
                     {"type": "RectTransform", "sizeDelta": [32, 32]}, {"type": "Image"}]}]},
            {"name": "Model",
             "components": model_components,
             "children": model_children},
        ],
    }


AGENT_STEPS = ["characters/footstep_agent", "characters/footstep_agent_2"]
VORLIN_STEPS = ["characters/footstep_vorlin"]

CHARACTERS = [
    # Agents: cool blue and teal.
    {"folder": "Agents", "name": "Scout", "faction": 0, "graph": "AgentScout", "height": 1.8, "radius": 0.4,
     "footsteps": AGENT_STEPS, "muzzleColor": [0.6, 0.95, 1.0, 1],
     "shootPoints": [[0.42, 1.05, 0.55]],
     "parts": [
         prim("LegL", "box", [0.18, 0.65, 0.2], [-0.14, 0.33, 0], "#2b4f7a"),
         prim("LegR", "box", [0.18, 0.65, 0.2], [0.14, 0.33, 0], "#2b4f7a"),
         prim("Body", "capsule", [0.55, 0.9, 0.4], [0, 1.05, 0], "#2f86c8"),
         prim("Head", "sphere", [0.38, 0.38, 0.38], [0, 1.62, 0], "#d9e7f2"),
         prim("Visor", "box", [0.32, 0.09, 0.08], [0, 1.65, 0.17], "#39e0d0"),
         prim("ArmL", "box", [0.13, 0.55, 0.13], [-0.37, 1.05, 0], "#2f86c8"),
         prim("ArmR", "box", [0.13, 0.55, 0.13], [0.37, 1.05, 0.1], "#2f86c8", rot=[-60, 0, 0]),
         prim("Gun", "box", [0.1, 0.12, 0.45], [0.42, 1.05, 0.3], "#1b2a3a"),
     ]},
    {"folder": "Agents", "name": "Striker", "faction": 0, "graph": "AgentStriker", "height": 1.9, "radius": 0.45,
     "footsteps": AGENT_STEPS, "muzzleColor": [0.5, 1.0, 0.85, 1], "bulletSpeed": 12, "radial": "#6fd6ff",
     "shootPoints": [[0.5, 1.1, 0.5]],
     "parts": [
         prim("LegL", "box", [0.22, 0.7, 0.24], [-0.17, 0.35, 0], "#1d4f5c"),
         prim("LegR", "box", [0.22, 0.7, 0.24], [0.17, 0.35, 0], "#1d4f5c"),
         prim("Body", "capsule", [0.7, 1.0, 0.5], [0, 1.12, 0], "#178f8f"),
         prim("Pack", "box", [0.45, 0.55, 0.2], [0, 1.2, -0.3], "#0f5e66"),
         prim("Head", "sphere", [0.42, 0.42, 0.42], [0, 1.72, 0], "#cfe9ea"),
         prim("Visor", "box", [0.36, 0.1, 0.08], [0, 1.74, 0.19], "#6fd6ff"),
         prim("ArmL", "box", [0.18, 0.62, 0.18], [-0.47, 1.1, 0], "#178f8f"),
         prim("ArmR", "box", [0.18, 0.62, 0.18], [0.47, 1.1, 0], "#178f8f"),
         prim("Fist", "box", [0.24, 0.24, 0.24], [0.47, 0.75, 0.05], "#2a6f9e"),
     ]},
    {"folder": "Agents", "name": "Ranger", "faction": 0, "graph": "AgentScout", "height": 1.85, "radius": 0.4,
     "footsteps": AGENT_STEPS, "muzzleColor": [0.7, 1.0, 0.95, 1], "bulletSpeed": 18,
     "shootPoints": [[0.4, 1.12, 0.85]],
     "parts": [
         prim("LegL", "box", [0.17, 0.7, 0.19], [-0.13, 0.35, 0], "#244a63"),
         prim("LegR", "box", [0.17, 0.7, 0.19], [0.13, 0.35, 0], "#244a63"),
         prim("Body", "capsule", [0.5, 0.95, 0.38], [0, 1.1, 0], "#1f9e9a"),
         prim("Cloak", "box", [0.56, 0.8, 0.08], [0, 1.1, -0.22], "#14606b"),
         prim("Head", "sphere", [0.36, 0.36, 0.36], [0, 1.68, 0], "#e3f1f4"),
         prim("Visor", "box", [0.3, 0.08, 0.08], [0, 1.7, 0.16], "#8ff0ff"),
         prim("ArmL", "box", [0.12, 0.55, 0.12], [-0.34, 1.1, 0.12], "#1f9e9a", rot=[-50, 0, 0]),
         prim("ArmR", "box", [0.12, 0.55, 0.12], [0.34, 1.1, 0.12], "#1f9e9a", rot=[-60, 0, 0]),
         prim("Rifle", "box", [0.08, 0.1, 0.85], [0.38, 1.12, 0.42], "#17232f"),
         prim("Scope", "cylinder", [0.07, 0.2, 0.07], [0.38, 1.2, 0.35], "#8ff0ff", rot=[90, 0, 0]),
     ]},
    # Vorlin: warm orange and purple.
    {"folder": "Vorlinsts", "name": "Drone", "faction": 1, "graph": "VorlinDrone", "height": 1.6, "radius": 0.45,
     "footsteps": VORLIN_STEPS, "muzzleColor": [1.0, 0.6, 0.2, 1],
     "shootPoints": [[-0.3, 1.0, 0.5], [0.3, 1.0, 0.5]],
     "parts": [
         prim("Core", "sphere", [0.75, 0.75, 0.75], [0, 1.05, 0], "#e0782a"),
         prim("Eye", "box", [0.4, 0.12, 0.1], [0, 1.12, 0.34], "#ffd35a"),
         prim("Ring", "cylinder", [1.0, 0.06, 1.0], [0, 0.85, 0], "#7b3fa0"),
         prim("Stalk", "capsule", [0.2, 0.6, 0.2], [0, 0.35, 0], "#5a2d7a"),
         prim("GunL", "box", [0.12, 0.12, 0.4], [-0.3, 1.0, 0.3], "#3c1f52"),
         prim("GunR", "box", [0.12, 0.12, 0.4], [0.3, 1.0, 0.3], "#3c1f52"),
     ]},
    {"folder": "Vorlinsts", "name": "Brute", "faction": 1, "graph": "VorlinBrute", "height": 2.1, "radius": 0.55,
     "footsteps": VORLIN_STEPS, "muzzleColor": [1.0, 0.45, 0.8, 1], "bulletSpeed": 11, "radial": "#ffb347",
     "shootPoints": [[0.6, 1.3, 0.55]],
     "parts": [
         prim("LegL", "box", [0.3, 0.75, 0.3], [-0.22, 0.38, 0], "#6a2c6e"),
         prim("LegR", "box", [0.3, 0.75, 0.3], [0.22, 0.38, 0], "#6a2c6e"),
         prim("Body", "capsule", [0.95, 1.15, 0.7], [0, 1.3, 0], "#c4562b"),
         prim("Head", "sphere", [0.45, 0.45, 0.45], [0, 2.0, 0.05], "#8e3fa8"),
         prim("Visor", "box", [0.4, 0.1, 0.1], [0, 2.02, 0.24], "#ffb347"),
         prim("ArmL", "box", [0.26, 0.8, 0.26], [-0.65, 1.3, 0], "#c4562b"),
         prim("ArmR", "box", [0.26, 0.8, 0.26], [0.65, 1.3, 0], "#c4562b"),
         prim("Claw", "box", [0.32, 0.25, 0.35], [0.65, 0.85, 0.1], "#8e3fa8"),
     ]},
    {"folder": "Vorlinsts", "name": "Stalker", "faction": 1, "graph": "VorlinDrone", "height": 1.75, "radius": 0.45,
     "footsteps": VORLIN_STEPS, "muzzleColor": [0.95, 0.4, 1.0, 1], "bulletSpeed": 16,
     "shootPoints": [[0, 1.25, 0.6]],
     "parts": [
         prim("LegL", "box", [0.16, 0.8, 0.16], [-0.3, 0.4, 0.1], "#4a2366", rot=[0, 0, 15]),
         prim("LegR", "box", [0.16, 0.8, 0.16], [0.3, 0.4, 0.1], "#4a2366", rot=[0, 0, -15]),
         prim("LegBack", "box", [0.16, 0.8, 0.16], [0, 0.4, -0.3], "#4a2366", rot=[-15, 0, 0]),
         prim("Body", "sphere", [0.8, 0.6, 0.9], [0, 1.0, 0], "#9c3fb8"),
         prim("Crest", "box", [0.12, 0.35, 0.6], [0, 1.35, -0.05], "#f08a24"),
         prim("Eye", "sphere", [0.22, 0.22, 0.22], [0, 1.2, 0.4], "#ffd35a"),
         prim("Spine", "capsule", [0.14, 0.6, 0.14], [0, 1.25, 0.45], "#f08a24", rot=[70, 0, 0]),
     ]},
]

BULLET = {
    "name": "PlayerBullet",
    "components": [
        {"type": "PlayerBullet"},
        {"type": "Rigidbody"},
        {"type": "SphereCollider", "radius": 0.15, "isTrigger": True},
        {"type": "PrimitiveRenderer", "shape": "sphere", "size": [0.18, 0.18, 0.18], "color": "#9ff3ff",
         "castShadows": False},
    ],
}


def write(rel, node):
    write_json(os.path.join(HERE, rel), node)


if __name__ == "__main__":
    for c in CHARACTERS:
        write(f"{c['folder']}/{c['name']}.json", character(c))
    write("Bullets/PlayerBullet.json", BULLET)
