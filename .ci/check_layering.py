#!/usr/bin/env python3
"""Fails on an include that reaches up the layering order of docs/architecture.md ("Layers").

Each folder of game/ and of vos/ sits on one floor; a file may include files of its own floor and of the floors
below, and nothing else: there is no list of exceptions. vos/ includes nothing of game/ or of any other folder of
the tree; game/ includes vos/ and nothing else outside game/. A lower folder that must reach a higher one does it
through an interface or a hook of its own that the higher one installs (docs/contributing.md).

Every include is found as the compiler finds it: a quoted one in the including file's own folder first, then in the
include folders its target is given; an angle-bracket one in those folders alone; whatever the file's ending, with
`..` taken as the file system takes it. An include that names a macro is refused, as the check cannot see it. What
is found nowhere in the tree (the standard library, SDL, ...) is not the check's business.

  .ci/check_layering.py                 check (exit 1 on an upward include, a macro include or a folder with no floor)
  .ci/check_layering.py --list          print every include the check refuses
  .ci/check_layering.py --count         count the includes that go down, stay on their floor, or go up
  .ci/check_layering.py --root DIR      check the tree at DIR (the fixture test's fake trees)
  .ci/check_layering.py --cmake-include-dirs TARGET=DIR|DIR...   (from CMake: the ctest test `layering`)
      fail unless the include folders CMake gives each target are those stated below in INCLUDE_DIRS
"""
import collections
import os
import re
import sys

# Lowest first; folders on one line share a floor. "sound" is the sound engine, every folder of game/sound/; it
# is its own library above the foundation's, so it sits a floor above it.
GAME_FLOORS = [
    ["foundation"],
    ["sound"],
    ["cue", "text"],
    ["state"],
    ["draw", "shaders", "render", "effects"],
    ["ui"],
    ["entities"],
    ["enemies_a", "enemies_b", "pickups"],
    ["spawner"],
    ["core"],
    ["online"],
    ["front_end"],
    ["flow"],
]
VOS_FLOORS = [
    ["base", "chrono", "thread", "filesystem"],
    ["logging", "cvar"],
    ["memory", "ppc"],
    ["crt"],
    ["kernel", "profile"],
    ["audio", "gpu", "video", "input"],
    ["ui", "system"],
    ["runtime"],
]
FLOORS = {"game": GAME_FLOORS, "vos": VOS_FLOORS}

# The include folders (relative to the top of the tree, in search order) that the targets building each tree are
# given: game/CMakeLists.txt gives its three libraries game/ and links them to vosruntime, which gives the top
# (vos/CMakeLists.txt). The ctest test `layering` hands the check what CMake gives, and the check fails if it differs.
INCLUDE_DIRS = {"game": ["game", "."], "vos": ["."]}
CMAKE_TARGETS = {"vosruntime": "vos", "ozu_foundation": "game", "ozu_sound": "game", "ozu_game": "game"}

# Files of the trees that the compiler never reads.
NOT_SOURCE = re.compile(r"(^CMakeLists\.txt|\.cmake|\.md|\.txt)$")
DIRECTIVE = re.compile(r"^\s*#\s*(include_next|include|import)\b\s*(.*)$")


Include = collections.namedtuple("Include", "file line spelled target kind why")


def floor_table(floors):
    return {unit: i for i, floor in enumerate(floors) for unit in floor}


FLOOR = {tree: floor_table(floors) for tree, floors in FLOORS.items()}


def directives(path):
    """(line number, text after the directive's name) of each include of a file; continued lines joined."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        number, line = i + 1, lines[i]
        while line.endswith("\\") and i + 1 < len(lines):
            i += 1
            line = line[:-1] + lines[i]
        i += 1
        m = DIRECTIVE.match(line)
        if m:
            yield number, m.group(2)


def parse(rest):
    """(spelled name, quoted) of an include, or None when it names no file itself (a macro)."""
    m = re.match(r'"([^"]+)"', rest) or re.match(r"<([^>]+)>", rest)
    if not m:
        return None
    return m.group(1), rest.startswith('"')


class Tree:
    def __init__(self, root):
        self.root = os.path.realpath(root)

    def rel(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def resolve(self, tree, including, name, quoted):
        """The file the compiler opens, relative to the top of the tree, or None when it is not in the tree."""
        folders = [os.path.join(self.root, d) for d in INCLUDE_DIRS[tree]]
        if quoted:
            folders.insert(0, os.path.dirname(including))
        for folder in folders:
            # Joined, not normalised: the system resolves `a/../b` only where `a` exists, as it does for the compiler.
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                found = os.path.realpath(candidate)
                if found == self.root or found.startswith(self.root + os.sep):
                    return self.rel(found)
                return None
        return None

    def place(self, rel):
        """(tree, unit, floor) of a file of the tree; unit and floor are None where it has no floor."""
        parts = rel.split("/")
        tree = parts[0]
        if tree not in FLOORS:
            return tree, None, None
        unit = parts[1] if len(parts) > 2 else None
        return tree, unit, FLOOR[tree].get(unit)

    def sources(self):
        for tree in FLOORS:
            top = os.path.join(self.root, tree)
            for folder, dirs, files in os.walk(top):
                dirs.sort()
                for name in sorted(files):
                    if not NOT_SOURCE.search(name):
                        yield tree, os.path.join(folder, name)

    def includes(self):
        """(file, line, spelled, target, kind, why) of every include that lands in the tree, and of every fault.

        kind is "down", "within" or "up"; "fault" for what the check refuses outright."""
        for tree, path in self.sources():
            rel = self.rel(path)
            _, unit, floor = self.place(rel)
            if floor is None:
                where = f"folder {tree}/{unit}/" if unit else f"the top of {tree}/"
                yield rel, 0, "", "", "fault", f"{where} has no floor"
                continue
            for number, rest in directives(path):
                parsed = parse(rest)
                if parsed is None:
                    yield (rel, number, rest.strip(), "", "fault",
                           "an include through a macro, which the check cannot follow: name the file")
                    continue
                name, quoted = parsed
                spelled = f'"{name}"' if quoted else f"<{name}>"
                target = self.resolve(tree, path, name, quoted)
                if target is None:
                    continue
                to_tree, to_unit, to_floor = self.place(target)
                if to_tree != tree:
                    if tree == "game" and to_tree == "vos":
                        yield rel, number, spelled, target, "down", ""
                    else:
                        names = {"game": "the game", "vos": "the runtime"}
                        yield (rel, number, spelled, target, "up",
                               f"{names[tree]} includes {names.get(to_tree, to_tree + '/')}")
                elif to_floor is None:
                    yield rel, number, spelled, target, "fault", f"it includes a file of {tree}/ that has no floor"
                elif to_floor > floor:
                    yield (rel, number, spelled, target, "up",
                           f"{unit} (floor {floor}) includes {to_unit} (floor {to_floor}), a higher floor")
                else:
                    yield rel, number, spelled, target, "down" if to_floor < floor else "within", ""


def check_cmake_dirs(root, specs):
    """Faults where the include folders CMake gives a target differ from INCLUDE_DIRS."""
    faults = []
    root = os.path.realpath(root)
    given = {}
    for spec in specs:
        target, _, dirs = spec.partition("=")
        inside = []
        for d in filter(None, re.split(r"[|;]", dirs)):
            d = os.path.realpath(d)
            if d == root or d.startswith(root + os.sep):
                rel = os.path.relpath(d, root).replace(os.sep, "/")
                if rel not in inside:
                    inside.append(rel)
        given[target] = inside
    for target, tree in CMAKE_TARGETS.items():
        if target not in given:
            faults.append(f"CMake gave no include folders for {target}")
        elif given[target] != INCLUDE_DIRS[tree]:
            faults.append(f"{target} is given the include folders {given[target]} of the tree, but the check "
                          f"resolves {tree}/ with {INCLUDE_DIRS[tree]}: state them in INCLUDE_DIRS")
    return faults


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cmake_specs = None
    mode = "check"
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--root" and args:
            root = args.pop(0)
        elif arg == "--cmake-include-dirs":
            cmake_specs, args = args, []
        elif arg in ("--list", "--count"):
            mode = arg[2:]
        else:
            print(f"check_layering.py: unknown argument '{arg}' (see the top of the script)", file=sys.stderr)
            return 2
    if not any(os.path.isdir(os.path.join(root, t)) for t in FLOORS):
        print(f"check_layering.py: {root} holds neither game/ nor vos/", file=sys.stderr)
        return 2
    tree = Tree(root)
    found = [Include(*f) for f in tree.includes()]
    if mode == "list":
        for f in found:
            if f.kind in ("up", "fault"):
                print(f"{f.file}:{f.line} -> {f.target or f.spelled}")
        return 0
    if mode == "count":
        # As the layering was first counted: includes between two folders of one tree; then the rest.
        folder = {f.file: tree.place(f.file)[:2] for f in found}
        landed = [f for f in found if f.target]
        between = [f for f in landed if f.file.split("/")[0] == f.target.split("/")[0]
                   and folder[f.file] != tree.place(f.target)[:2]]
        print("between folders of one tree: " + ", ".join(
            f"{sum(1 for f in between if f.kind == kind)} {label}"
            for kind, label in (("down", "down"), ("within", "within a floor"), ("up", "up"))))
        print(f"inside one folder: {sum(1 for f in landed if folder[f.file] == tree.place(f.target)[:2])}")
        into_vos = [f for f in landed if f.file.startswith("game/") and f.target.startswith("vos/")]
        print(f"from game/ into vos/: {len(into_vos)}")
        print(f"refused otherwise (out of a tree, a macro, no floor): "
              f"{sum(1 for f in found if f not in between and f.kind in ('up', 'fault'))}")
        return 0
    faults = check_cmake_dirs(root, cmake_specs) if cmake_specs is not None else []
    for fault in faults:
        print(f"Layering: {fault}")
    bad = [f for f in found if f.kind in ("up", "fault")]
    for f in bad:
        where = f"{f.file}:{f.line}" if f.line else f.file
        what = f" -> {f.target} (as {f.spelled})" if f.target else (f" -> {f.spelled}" if f.spelled else "")
        print(f"Layering: {where}{what}: {f.why} (docs/architecture.md, Layers)")
    if not bad and not faults:
        print("Layering: no upward include")
    return 1 if bad or faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
