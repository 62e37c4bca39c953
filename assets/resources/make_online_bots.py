#!/usr/bin/env python3
"""Writes the online bots Enemys/Enemy0.json .. Enemy2.json from the enemy
models of make_enemies.py: a networked body (network view and replicated
pose) with the enemy's animated model and collider, and no AI of its own (the
room decides what a bot does). Run it from anywhere after changing the list.
"""
import json
import os
import sys

sys.dont_write_bytecode = True
import make_enemies  # noqa: E402
from docbuild import write_json  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# Bot number -> the enemy whose model it wears.
BOT_MODELS = ["Robot", "Gunner", "Crawler"]


def bot(index, model_name):
    e = next(e for e in make_enemies.ENEMIES if e["name"] == model_name)
    source = make_enemies.enemy(e)
    name = f"Enemy{index}"
    model = next(c for c in source["children"] if c["name"] == "Model")
    collider = next(c for c in source["components"] if c["type"] == "CapsuleCollider")
    return {
        "name": name,
        "tag": "Enemy",
        "layer": source["layer"],
        "components": [
            {"type": "NetworkView"},
            {"type": "NetworkTransformSync"},
            dict(collider),
        ],
        "children": [model],
    }


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "Enemys"), exist_ok=True)
    for i, model_name in enumerate(BOT_MODELS):
        write_json(os.path.join(HERE, "Enemys", f"Enemy{i}.json"), bot(i, model_name))
