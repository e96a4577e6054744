#!/usr/bin/env python3
"""Fails on an include that reaches up the layering order of docs/architecture.md ("Layers").

Each folder of game/ and of vos/ sits on one layer; a file may include headers of its own layer and of the layers
below, and nothing else: there is no list of exceptions. A lower folder that must reach a higher one does it through
an interface or a hook of its own that the higher one installs (docs/contributing.md).

  .ci/check_layering.py          check (exit 1 on an upward include or a folder with no layer)
  .ci/check_layering.py --list   print every upward include
"""
import os
import re
import sys

# Lowest first; folders on one line share a layer. "sound" is the sound engine, every folder of game/sound/.
GAME_LAYERS = [
    ["foundation", "sound"],
    ["cue", "text"],
    ["draw", "shaders", "render", "effects", "state"],
    ["ui"],
    ["entities"],
    ["enemies_a", "enemies_b", "pickups"],
    ["spawner"],
    ["core"],
    ["front_end", "online"],
    ["flow"],
]
VOS_LAYERS = [
    ["base", "chrono", "thread", "filesystem"],
    ["logging", "cvar"],
    ["memory", "ppc"],
    ["crt"],
    ["kernel", "profile"],
    ["audio", "gpu", "video", "input"],
    ["ui", "system"],
    ["runtime"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rank_table(layers):
    return {unit: i for i, layer in enumerate(layers) for unit in layer}


GAME_RANK = rank_table(GAME_LAYERS)
VOS_RANK = rank_table(VOS_LAYERS)


def game_unit(path):
    """The unit of a path relative to game/, or None for a file at the top."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    return parts[0]


def upward_includes():
    """(file, included header, why) for every include that reaches up, in a stable order."""
    found = []
    for tree in ("game", "vos"):
        top = os.path.join(ROOT, tree)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, top).replace(os.sep, "/")
                src = game_unit(rel) if tree == "game" else rel.split("/")[0]
                ranks = GAME_RANK if tree == "game" else VOS_RANK
                if src not in ranks:
                    found.append((f"{tree}/{rel}", "", f"folder '{src}' has no layer"))
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if tree == "vos":
                            if not target.startswith("vos/"):
                                if game_unit(target) in GAME_RANK:
                                    found.append((f"vos/{rel}", target, "the runtime includes the game"))
                                continue
                            dst = target.split("/")[1]
                        else:
                            if target.startswith("vos/"):
                                continue
                            dst = game_unit(target)
                        if dst not in ranks:
                            continue
                        if ranks[dst] > ranks[src]:
                            found.append((f"{tree}/{rel}", target, f"{src} includes {dst}"))
    return found


def main(argv):
    found = upward_includes()
    if "--list" in argv:
        for file, target, _ in found:
            print(f"{file} -> {target}")
        return 0
    for file, target, why in found:
        print(f"Layering: {file} -> {target}: {why}, which is a higher layer (docs/architecture.md, Layers)")
    if not found:
        print("Layering: no upward include")
    failed = bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
