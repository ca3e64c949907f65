#!/usr/bin/env python3
"""Writes the shipped animation clips and controllers (assets/animation/clips, controllers).

The clips are authored here as key lists so the motion is easy to tune; run this script after a
change and commit the JSON it writes. Rotations are Euler degrees relative to each bone's rest
pose (see ../README.md for the rig and the sign conventions)."""
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
CLIPS = os.path.join(HERE, "..", "clips")
CONTROLLERS = os.path.join(HERE, "..", "controllers")

BODY = "Body"
HIPS = BODY + "/Hips"
TORSO = HIPS + "/Torso"
HEAD = TORSO + "/Head"
BACKPACK = TORSO + "/Backpack"
ARM_UL = TORSO + "/ArmUpperL"
ARM_LL = ARM_UL + "/ArmLowerL"
HAND_L = ARM_LL + "/HandL"
ARM_UR = TORSO + "/ArmUpperR"
ARM_LR = ARM_UR + "/ArmLowerR"
HAND_R = ARM_LR + "/HandR"
LEG_UL = HIPS + "/LegUpperL"
LEG_LL = LEG_UL + "/LegLowerL"
LEG_UR = HIPS + "/LegUpperR"
LEG_LR = LEG_UR + "/LegLowerR"


def track(bone, prop, keys, interpolation=None):
    t = {"bone": bone, "property": prop, "mode": "relative"}
    if interpolation:
        t["interpolation"] = interpolation
    t["keys"] = [[round(k[0], 4)] + [round(v, 4) for v in k[1]] for k in keys]
    return t


def rot(bone, keys, interpolation=None):
    return track(bone, "rotation", keys, interpolation)


def pos(bone, keys, interpolation=None):
    return track(bone, "position", keys, interpolation)


def scl(bone, keys, interpolation=None):
    return track(bone, "scale", keys, interpolation)


def cycle(length, values):
    """Evenly spaced keys over a loop; the first value is repeated at the end."""
    n = len(values)
    return [(length * i / n, values[i]) for i in range(n)] + [(length, values[0])]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    text = json.dumps(data, indent=2)
    # Arrays of numbers (keys) on one line keep the files short and readable.
    text = re.sub(r"\[\s+([-0-9.e,\s]+?)\s+\]",
                  lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]", text)
    with open(os.path.join(folder, name + ".json"), "w") as f:
        f.write(text + "\n")


# ---- character, base layer ----------------------------------------------------------------------

RUN = 0.5
run = {
    "description": "Bouncy run cycle: two strides, hips bounce and squash, arms swing against the legs.",
    "length": RUN, "loop": True, "interpolation": "smooth",
    "tracks": [
        pos(HIPS, cycle(RUN, [(0, -0.03, 0), (0, 0.09, 0), (0, -0.03, 0), (0, 0.09, 0)])),
        scl(HIPS, cycle(RUN, [(1.06, 0.92, 1.06), (0.96, 1.06, 0.96), (1.06, 0.92, 1.06), (0.96, 1.06, 0.96)])),
        rot(HIPS, cycle(RUN, [(0, 10, 0), (0, 0, 0), (0, -10, 0), (0, 0, 0)])),
        rot(TORSO, cycle(RUN, [(14, -14, 0), (10, 0, 0), (14, 14, 0), (10, 0, 0)])),
        rot(HEAD, cycle(RUN, [(-8, 4, 0), (-12, 0, 0), (-8, -4, 0), (-12, 0, 0)])),
        rot(BACKPACK, cycle(RUN, [(-10, 0, 0), (4, 0, 0), (-10, 0, 0), (4, 0, 0)])),
        rot(LEG_UL, cycle(RUN, [(-45, 0, 0), (0, 0, 0), (40, 0, 0), (0, 0, 0)])),
        rot(LEG_LL, cycle(RUN, [(10, 0, 0), (20, 0, 0), (75, 0, 0), (45, 0, 0)])),
        rot(LEG_UR, cycle(RUN, [(40, 0, 0), (0, 0, 0), (-45, 0, 0), (0, 0, 0)])),
        rot(LEG_LR, cycle(RUN, [(75, 0, 0), (45, 0, 0), (10, 0, 0), (20, 0, 0)])),
        rot(ARM_UL, cycle(RUN, [(50, 0, -12), (0, 0, -16), (-55, 0, -12), (0, 0, -16)])),
        rot(ARM_LL, cycle(RUN, [(-55, 0, 0), (-75, 0, 0), (-95, 0, 0), (-75, 0, 0)])),
        rot(ARM_UR, cycle(RUN, [(-55, 0, 12), (0, 0, 16), (50, 0, 12), (0, 0, 16)])),
        rot(ARM_LR, cycle(RUN, [(-95, 0, 0), (-75, 0, 0), (-55, 0, 0), (-75, 0, 0)])),
    ],
}

IDLE = 1.6
idle = {
    "description": "Breathing idle: slow bob and squash, arms sway, head tilts side to side.",
    "length": IDLE, "loop": True, "interpolation": "smooth",
    "tracks": [
        pos(HIPS, cycle(IDLE, [(0, 0, 0), (0, -0.025, 0)])),
        scl(HIPS, cycle(IDLE, [(1, 1, 1), (1.03, 0.97, 1.03)])),
        rot(TORSO, cycle(IDLE, [(2, 0, 0), (6, 0, 0)])),
        rot(HEAD, cycle(IDLE, [(0, 0, 0), (-3, 0, 5), (0, 0, 0), (-3, 0, -5)])),
        rot(BACKPACK, cycle(IDLE, [(0, 0, 0), (-3, 0, 0)])),
        rot(ARM_UL, cycle(IDLE, [(4, 0, -6), (-2, 0, -11)])),
        rot(ARM_LL, cycle(IDLE, [(-12, 0, 0), (-20, 0, 0)])),
        rot(ARM_UR, cycle(IDLE, [(4, 0, 6), (-2, 0, 11)])),
        rot(ARM_LR, cycle(IDLE, [(-12, 0, 0), (-20, 0, 0)])),
    ],
}

jump = {
    "description": "Take-off crouch, stretch, then a tucked airborne pose held until landing.",
    "length": 0.45, "loop": False, "interpolation": "smooth",
    "tracks": [
        pos(HIPS, [(0, (0, -0.12, 0)), (0.1, (0, 0.06, 0)), (0.45, (0, 0.04, 0))]),
        scl(HIPS, [(0, (1.12, 0.85, 1.12)), (0.1, (0.9, 1.15, 0.9)), (0.25, (1, 1, 1))]),
        rot(TORSO, [(0, (25, 0, 0)), (0.1, (-8, 0, 0)), (0.45, (4, 0, 0))]),
        rot(HEAD, [(0, (-15, 0, 0)), (0.1, (10, 0, 0)), (0.45, (0, 0, 0))]),
        rot(BACKPACK, [(0, (10, 0, 0)), (0.12, (-15, 0, 0)), (0.3, (5, 0, 0)), (0.45, (0, 0, 0))]),
        rot(LEG_UL, [(0, (-30, 0, 0)), (0.1, (10, 0, 0)), (0.3, (-55, 0, 0))]),
        rot(LEG_LL, [(0, (60, 0, 0)), (0.1, (5, 0, 0)), (0.3, (85, 0, 0))]),
        rot(LEG_UR, [(0, (-30, 0, 0)), (0.1, (15, 0, 0)), (0.3, (-20, 0, 0))]),
        rot(LEG_LR, [(0, (60, 0, 0)), (0.1, (5, 0, 0)), (0.3, (45, 0, 0))]),
        rot(ARM_UL, [(0, (35, 0, -20)), (0.1, (165, 0, -25)), (0.45, (155, 0, -40))]),
        rot(ARM_LL, [(0, (-20, 0, 0)), (0.45, (-35, 0, 0))]),
        rot(ARM_UR, [(0, (35, 0, 20)), (0.1, (165, 0, 25)), (0.45, (155, 0, 40))]),
        rot(ARM_LR, [(0, (-20, 0, 0)), (0.45, (-35, 0, 0))]),
    ],
}

land = {
    "description": "Landing squash: knees bend, arms fly out, the body springs back up.",
    "length": 0.3, "loop": False, "interpolation": "smooth",
    "tracks": [
        pos(HIPS, [(0, (0, -0.16, 0)), (0.12, (0, 0.03, 0)), (0.3, (0, 0, 0))]),
        scl(HIPS, [(0, (1.2, 0.8, 1.2)), (0.12, (0.95, 1.07, 0.95)), (0.3, (1, 1, 1))]),
        rot(TORSO, [(0, (22, 0, 0)), (0.3, (3, 0, 0))]),
        rot(HEAD, [(0, (-12, 0, 0)), (0.3, (0, 0, 0))]),
        rot(BACKPACK, [(0, (-18, 0, 0)), (0.15, (8, 0, 0)), (0.3, (0, 0, 0))]),
        rot(LEG_UL, [(0, (-50, 0, 0)), (0.3, (0, 0, 0))]),
        rot(LEG_LL, [(0, (80, 0, 0)), (0.3, (0, 0, 0))]),
        rot(LEG_UR, [(0, (-50, 0, 0)), (0.3, (0, 0, 0))]),
        rot(LEG_LR, [(0, (80, 0, 0)), (0.3, (0, 0, 0))]),
        rot(ARM_UL, [(0, (0, 0, -75)), (0.3, (0, 0, -8))]),
        rot(ARM_UR, [(0, (0, 0, 75)), (0.3, (0, 0, 8))]),
    ],
}

# ---- character, shooting layer ------------------------------------------------------------------

THROW_RELEASE = 0.08
throw = {
    "description": "Overhand throw with the right hand; the bullet leaves the hand at the Shoot event.",
    "length": 0.35, "loop": False,
    "tracks": [
        rot(ARM_UR, [(0, (20, 0, 10)), (0.05, (150, 0, 18)), (THROW_RELEASE, (210, 0, 12)),
                     (0.16, (270, 0, 6)), (0.25, (300, 0, 4)), (0.35, (360, 0, 0))], "smooth"),
        rot(ARM_LR, [(0, (-20, 0, 0)), (0.05, (-100, 0, 0)), (THROW_RELEASE, (-40, 0, 0)),
                     (0.16, (-10, 0, 0)), (0.35, (-20, 0, 0))], "smooth"),
        rot(HAND_R, [(0, (0, 0, 0)), (0.05, (40, 0, 0)), (0.1, (-35, 0, 0)), (0.35, (0, 0, 0))], "smooth"),
    ],
    "events": [{"time": THROW_RELEASE, "operation": "Shoot"}],
}

# ---- floors -------------------------------------------------------------------------------------

pop = {
    "description": "Capture pop of a painted floor: a springy scale bounce, then the end call.",
    "length": 0.3, "loop": False, "interpolation": "smooth",
    "tracks": [
        scl("", [(0, (0.85, 0.85, 0.85)), (0.08, (1.18, 1.25, 1.18)), (0.16, (0.95, 0.92, 0.95)),
                 (0.24, (1.03, 1.03, 1.03)), (0.3, (1, 1, 1))]),
    ],
    "events": [{"time": 0.3, "operation": "OnAnimEnd"}],
}

character = {
    "description": "Characters: movement on the base layer, throws on the shooting layer (layer 1).",
    "parameters": [
        {"name": "isMoving", "type": "bool", "default": False},
        {"name": "Jump", "type": "trigger"},
        {"name": "Land", "type": "trigger"},
        {"name": "Shoot", "type": "trigger"},
        {"name": "EndShooting", "type": "trigger"},
    ],
    "layers": [
        {
            "name": "Base", "weight": 1, "defaultState": "Idle",
            "states": [
                {"name": "Idle", "clip": "CharacterIdle"},
                {"name": "Run", "clip": "CharacterRun"},
                {"name": "Jump", "clip": "CharacterJump"},
                {"name": "Land", "clip": "CharacterLand"},
            ],
            "transitions": [
                {"from": "any", "to": "Jump", "conditions": [{"trigger": "Jump"}], "duration": 0.08},
                {"from": "any", "to": "Land", "conditions": [{"trigger": "Land"}], "duration": 0.05},
                {"from": "Idle", "to": "Run", "conditions": [{"bool": "isMoving", "equals": True}], "duration": 0.12},
                {"from": "Run", "to": "Idle", "conditions": [{"bool": "isMoving", "equals": False}], "duration": 0.15},
                {"from": "Land", "to": "Run", "exitTime": 0.6, "conditions": [{"bool": "isMoving", "equals": True}],
                 "duration": 0.1},
                {"from": "Land", "to": "Idle", "exitTime": 1, "duration": 0.12},
            ],
        },
        {
            "name": "Shooting", "weight": 0, "mask": [ARM_UR], "defaultState": "Empty",
            "states": [
                {"name": "Empty"},
                {"name": "Throw", "clip": "CharacterThrow"},
            ],
            "transitions": [
                {"from": "any", "to": "Empty", "conditions": [{"trigger": "EndShooting"}],
                 "canTransitionToSelf": True, "duration": 0.1},
                {"from": "any", "to": "Throw", "conditions": [{"trigger": "Shoot"}],
                 "canTransitionToSelf": True, "duration": 0.03},
                {"from": "Throw", "to": "Empty", "exitTime": 1, "duration": 0.12},
            ],
        },
    ],
}

floor_capture = {
    "description": "Capture animation of a floor: plays the pop once from the start.",
    "layers": [
        {"name": "Base", "defaultState": "Pop", "states": [{"name": "Pop", "clip": "FloorPop"}]},
    ],
}

if __name__ == "__main__":
    write(CLIPS, "CharacterIdle", idle)
    write(CLIPS, "CharacterRun", run)
    write(CLIPS, "CharacterJump", jump)
    write(CLIPS, "CharacterLand", land)
    write(CLIPS, "CharacterThrow", throw)
    write(CLIPS, "FloorPop", pop)
    write(CONTROLLERS, "Character", character)
    write(CONTROLLERS, "FloorCapture", floor_capture)
