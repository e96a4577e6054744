#!/usr/bin/env python3
"""Fails on an include that reaches up the layering order of docs/architecture.md ("Layers").

Each folder of game/ and of vos/ sits on one floor; a file may include files of its own floor and of the floors
below, and nothing else: there is no list of exceptions. vos/ includes nothing of game/ or of any other folder of
the tree; game/ includes vos/ and nothing else outside game/. A lower folder that must reach a higher one does it
through an interface or a hook of its own that the higher one installs (docs/contributing.md).

The compiler pass is the judge: with --build, the files that every compile of the build opened (ninja's record,
`ninja -t deps`, with the precompiled header's files for a compile given one) are judged by the rule, each file on its
own floor whoever includes it: a source against every file its compile opened, and a header that some compile opened
against what it includes itself (a header whose every compile opened a file it may not include is preprocessed alone
with one of those compile lines, and its line markers give its own includes). Whatever the spelling (a continued
line, a comment or a digraph in the directive, a byte-order mark, a macro), the ending, a link, a flag or the route,
what the compiler read is there. A file reached through a link out of the tree is refused, and so is one outside the
tree that no include folder of its compile holds (another checkout). The pass fails when an object of the build is
missing or older than a file it opened: it reads a finished build.

The text pass comes first, quick, and names the line: each include line written as usual (`#include "name"` or
`<name>` on a line of its own) of every file of game/ and vos/ whatever its ending, found as the compiler finds it
(a quoted name in the including file's own folder first, then in the include folders its target is given; an
angle-bracket one in those folders alone, with `..` taken as the file system takes it), whatever `#if` stands around
it. A name that its tree's include folders do not hold but those another part of the build is given do is refused
too (a compile that includes the file finds it there). What is found nowhere in the tree (the standard library,
SDL, ...) is not the check's business.

  .ci/check_layering.py                 the text pass (exit 1 on an upward include or a folder with no floor)
  .ci/check_layering.py --build DIR     both passes, the second on the build in DIR (Ninja; the ctest test `layering`)
  .ci/check_layering.py --list          print every include the check refuses
  .ci/check_layering.py --count         count the includes that go down, stay on their floor, or go up
  .ci/check_layering.py --root DIR      check the tree at DIR (the fixture test's fake trees)
  .ci/check_layering.py --cmake-include-dirs TARGET=DIR|DIR...   (from CMake: the ctest test `layering`)
      fail unless the include folders CMake gives each target are those stated below in INCLUDE_DIRS
"""
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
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
# Every include folder of the tree that some compile of the build is given (the test programs and benchmarks add
# tests/): a header is compiled with the folders of whoever includes it, so a name that its own tree's folders do
# not hold but one of these does is found there.
ANY_INCLUDE_DIRS = ["game", ".", "tests"]
CMAKE_TARGETS = {"vosruntime": "vos", "ozu_foundation": "game", "ozu_sound": "game", "ozu_game": "game"}

# Files of the trees that the compiler never reads.
NOT_SOURCE = re.compile(r"(^CMakeLists\.txt|\.cmake|\.md|\.txt)$")


Include = collections.namedtuple("Include", "file line spelled target kind why")


def floor_table(floors):
    return {unit: i for i, floor in enumerate(floors) for unit in floor}


FLOOR = {tree: floor_table(floors) for tree, floors in FLOORS.items()}


# An include line as it is usually written: `#`, the directive, a quoted or bracketed name, all on one line. Any
# other spelling (a continued line, a comment inside, a digraph, a byte-order mark before it, a macro) is the
# compiler pass's.
INCLUDE_LINE = re.compile(r'^[ \t]*#[ \t]*(?:include_next|include|import)[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)')


def directives(path):
    """(line number, spelled name, quoted) of each include line of a file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE_LINE.match(line)
            if m:
                yield number, m.group(1) or m.group(2), m.group(1) is not None


class Tree:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.given = os.path.abspath(root)

    def rel(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def resolve(self, tree, including, name, quoted, dirs=None):
        """The file the compiler opens, relative to the top of the tree, or None when it is not in the tree."""
        folders = [os.path.join(self.root, d) for d in (INCLUDE_DIRS[tree] if dirs is None else dirs)]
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
            if self.no_floor(rel):
                yield rel, 0, "", "", "fault", self.no_floor(rel)
                continue
            for number, name, quoted in directives(path):
                spelled = f'"{name}"' if quoted else f"<{name}>"
                target = self.resolve(tree, path, name, quoted)
                if target is None:
                    elsewhere = [d for d in ANY_INCLUDE_DIRS if d not in INCLUDE_DIRS[tree]]
                    target = self.resolve(tree, path, name, False, elsewhere)
                    if target is not None:
                        yield (rel, number, spelled, target, "fault",
                               f"{tree}/'s include folders hold no {name}: it is found only through the folders "
                               f"a compile of another part of the build is given")
                    continue
                kind, why = self.verdict(rel, target)
                yield rel, number, spelled, target, kind, why

    def no_floor(self, rel):
        """Why the file `rel` of game/ or vos/ has no floor, or None."""
        tree, unit, floor = self.place(rel)
        if floor is not None:
            return None
        return (f"folder {tree}/{unit}/" if unit else f"the top of {tree}/") + " has no floor"

    def verdict(self, rel, target):
        """(kind, why) of an include from the file `rel` of game/ or vos/ of the file `target` of the tree."""
        tree, unit, floor = self.place(rel)
        to_tree, to_unit, to_floor = self.place(target)
        if to_tree != tree:
            if tree == "game" and to_tree == "vos":
                return "down", ""
            names = {"game": "the game", "vos": "the runtime"}
            return "up", f"{names[tree]} includes {names.get(to_tree, to_tree + '/')}"
        if to_floor is None:
            return "fault", f"it includes a file of {tree}/ that has no floor"
        if floor is None:
            return "fault", self.no_floor(rel)
        if to_floor > floor:
            return "up", f"{unit} (floor {floor}) includes {to_unit} (floor {to_floor}), a higher floor"
        return ("down" if to_floor < floor else "within"), ""


# The compiler pass: the files each compile of a build opened, as the build recorded them. Whatever the spelling,
# the file's ending, a link, a flag or the route, what the compiler read is there; each file stands on its own
# floor, whoever includes it.

Opened = collections.namedtuple("Opened", "kind name")  # "tree" (name from the top), "link" (the same), "foreign"
Compile = collections.namedtuple("Compile", "output source directory args")
Fault = collections.namedtuple("Fault", "file line target why how")

MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: [1-4])*)$', re.M)
# What a compile line adds that preprocessing a header alone leaves out (the forced includes are judged with the
# files that their compiles opened).
DROP_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ", "-include", "-imacros", "-x"}
DROP = {"-c", "-M", "-MM", "-MD", "-MMD", "-MP", "-H", "-Winvalid-pch", "-fpch-preprocess"}
SEARCH_FLAGS = ("-isystem", "-iquote", "-idirafter", "-I")


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


def include_edges(text):
    """(includer, line, included) of each file the preprocessor entered, from the line markers of its output."""
    stack, edges = [], []  # [file, line of the next output line, offset of that line]
    for m in MARKER.finditer(text):
        line, name, flags = int(m.group(1)), re.sub(r"\\(.)", r"\1", m.group(2)), m.group(3).split()
        if "1" in flags and stack:
            top = stack[-1]
            edges.append((top[0], top[1] + text.count("\n", top[2], m.start()), name))
            stack.append([name, line, m.end() + 1])
        elif "2" in flags and len(stack) > 1:
            stack.pop()
            stack[-1] = [name, line, m.end() + 1]
        elif stack:
            stack[-1] = [name, line, m.end() + 1]
        else:
            stack.append([name, line, m.end() + 1])
    return edges


class Build:
    """The compiles of one build folder (compile_commands.json) and the files each opened (ninja's record)."""

    def __init__(self, tree, folder):
        self.tree = tree
        self.folder = os.path.realpath(folder)
        self.folders = {self.folder, os.path.abspath(folder)}
        self.roots = {tree.root, tree.given}
        self.builtin = {}
        self.known = {}

    def ninja(self):
        cache = os.path.join(self.folder, "CMakeCache.txt")
        if os.path.isfile(cache):
            with open(cache, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("CMAKE_MAKE_PROGRAM:"):
                        return line.split("=", 1)[1].strip()
        return "ninja"

    def records(self):
        """{output: (valid, [paths opened])}, the paths absolute."""
        if not os.path.isfile(os.path.join(self.folder, "build.ninja")):
            raise BuildError(f"{self.folder} is no Ninja build: the compiler pass reads what Ninja recorded "
                             f"(cmake -G Ninja, as build.sh configures)")
        run = subprocess.run([self.ninja(), "-C", self.folder, "-t", "deps"], capture_output=True, text=True)
        if run.returncode != 0:
            raise BuildError(f"ninja -t deps failed in {self.folder}: {run.stderr.strip()}")
        found, current = {}, None
        for line in run.stdout.splitlines():
            if not line.strip():
                continue
            if not line[0].isspace():
                output, _, state = line.partition(": #deps ")
                current = []
                found[os.path.normpath(os.path.join(self.folder, output))] = ("(VALID)" in state, current)
            elif current is not None:
                current.append(os.path.normpath(os.path.join(self.folder, line.strip())))
        return found

    def compiles(self):
        path = os.path.join(self.folder, "compile_commands.json")
        if not os.path.isfile(path):
            raise BuildError(f"{path} is missing (CMAKE_EXPORT_COMPILE_COMMANDS)")
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
        found = []
        for e in entries:
            if "arguments" in e:
                args = e["arguments"]
            elif re.search(r"[\"'\\]", e["command"]):
                args = shlex.split(e["command"])
            else:
                args = e["command"].split()
            directory = e["directory"]
            output = e.get("output") or (args[args.index("-o") + 1] if "-o" in args else None)
            if output is None:
                continue
            found.append(Compile(os.path.normpath(os.path.join(directory, output)),
                                 os.path.normpath(os.path.join(directory, e["file"])), directory, tuple(args)))
        return found

    def search_folders(self, c):
        """The include folders of a compile, its own and the compiler's."""
        folders = []
        args = c.args
        for i, a in enumerate(args):
            for flag in SEARCH_FLAGS:
                if a == flag and i + 1 < len(args):
                    folders.append(args[i + 1])
                elif a.startswith(flag) and len(a) > len(flag) and not a.startswith("-include"):
                    folders.append(a[len(flag):])
        compiler = args[0]
        if compiler not in self.builtin:
            run = subprocess.run([compiler, "-x", "c++", "-E", "-v", "-"], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True)
            listed = run.stderr.split("search starts here:")[-1].split("End of search list.")[0]
            self.builtin[compiler] = [line.strip() for line in listed.splitlines()
                                      if line.startswith(" ") and line.strip()]
        folders += self.builtin[compiler]
        return tuple(os.path.normpath(os.path.join(c.directory, f)) for f in folders)

    def where(self, path, search):
        """What the file `path` is to the check: Opened, or None for what is no floor's business."""
        key = (path, search)
        if key not in self.known:
            self.known[key] = self.placed(path, search)
        return self.known[key]

    def placed(self, path, search):
        lex = os.path.normpath(path)
        if lex not in self.known:
            self.known[lex] = os.path.realpath(lex)
        real = self.known[lex]
        if any(inside(real, b) for b in self.folders):
            return None  # what the build made: the precompiled headers' lists, generated sources
        if inside(real, self.tree.root):
            return Opened("tree", self.tree.rel(real))  # a link in the build folder too: where it leads counts
        if any(inside(lex, b) for b in self.folders):
            return None
        for root in self.roots:
            if inside(lex, root):
                return Opened("link", os.path.relpath(lex, root).replace(os.sep, "/"))
        if any(inside(p, d) for p in (lex, real) for d in search):
            return None
        return Opened("foreign", real)

    def judged(self, opened):
        """The path of an opened file whose includes the floors rule, or None."""
        if opened is not None and opened.kind in ("tree", "link") and opened.name.split("/")[0] in FLOORS:
            return opened.name
        return None

    def verdict(self, rel, opened):
        if opened.kind == "tree":
            return self.tree.verdict(rel, opened.name)
        if opened.kind == "link":
            return "fault", f"it reaches {opened.name} through a link out of the tree"
        return "fault", f"it opens {opened.name}, outside the tree and every include folder of its compile"

    def preprocess(self, c, main, forced):
        """The line markers' edges of preprocessing `main` with the compile line of c (its forced includes or not)."""
        args, rest = [c.args[0]], iter(c.args[1:])
        for a in rest:
            if a in DROP_WITH_VALUE and not (forced and a in ("-include", "-imacros")):
                next(rest, None)
            elif a in DROP or a.startswith("-Werror") or os.path.normpath(os.path.join(c.directory, a)) == c.source:
                continue
            else:
                args.append(a)
        language = "c" if c.source.endswith(".c") else "c++"
        run = subprocess.run([*args, "-E", "-x", language, main, "-o", "-"], cwd=c.directory, capture_output=True,
                             text=True, errors="replace", env={**os.environ, "LC_ALL": "C"})
        return [(os.path.join(c.directory, a) if not a.startswith("<") else a, line,
                 os.path.join(c.directory, b)) for a, line, b in include_edges(run.stdout)]

    def route(self, c, target, search, pch_only):
        """How the compile c came to open `target`: the include lines from its source."""
        if pch_only:
            return f"through the precompiled header it is given ({pch_only})"
        parent = {}
        for a, line, b in self.preprocess(c, c.source, forced=True):
            parent.setdefault(os.path.normpath(b), (a, line))
        for b in list(parent):
            if self.where(b, search) == target:
                steps, at = [], b
                while at in parent and len(steps) < 50:
                    a, line = parent[at]
                    if a.startswith("<"):
                        steps.append("the compile line's -include")
                        break
                    shown = self.where(a, search)
                    steps.append(f"{shown.name if shown else a}:{line}")
                    at = os.path.normpath(a)
                return "through " + ", ".join(reversed(steps))
        return "on a route the preprocessor alone does not show"

    def check(self, named=(), jobs=4):
        """(faults, the faults of sources that open only what an include named elsewhere brings, compiles read,
        headers preprocessed alone); `named` holds the files the text pass named as what may not be included."""
        records = self.records()
        compiles = self.compiles()
        if not compiles:
            raise BuildError(f"{self.folder} has no compile")
        unbuilt, mtimes = [], {}

        def mtime(path):
            if path not in mtimes:
                try:
                    mtimes[path] = os.stat(path).st_mtime_ns
                except OSError:
                    mtimes[path] = None
            return mtimes[path]

        opened, pch_of = {}, {}
        for c in compiles:
            record = records.get(c.output)
            built = mtime(c.output)
            paths = [p for p in (record[1] if record else []) if p != c.source]
            if (record is None or not record[0] or built is None
                    or any(mtime(p) is None or mtime(p) > built for p in [c.source, *paths])):
                unbuilt.append(c)
                continue
            search = self.search_folders(c)
            mine = {self.where(p, search) for p in paths}
            pch = set()
            for i, a in enumerate(c.args[:-1]):
                if a == "-include":
                    forced = os.path.normpath(os.path.join(c.directory, c.args[i + 1]))
                    if forced + ".gch" in records:
                        pch |= {self.where(p, search) for p in records[forced + ".gch"][1]}
                        pch_of[c] = self.tree.rel(forced) if inside(forced, self.tree.root) else forced
            opened[c] = (search, (mine | pch) - {None}, pch - mine)
        if unbuilt:
            shown = ", ".join(os.path.relpath(c.output, self.folder) for c in unbuilt[:3])
            raise BuildError(f"the build in {self.folder} is not finished: of its {len(compiles)} objects, "
                             f"{len(unbuilt)} missing or older than a file they include ({shown}"
                             f"{', ...' if len(unbuilt) > 3 else ''}): build it first")

        faults, routes = {}, {}
        # Each source against what its compile opened, through every header.
        for c, (search, files, from_pch) in opened.items():
            rel = self.judged(self.where(c.source, search))
            if rel is None:
                continue
            if self.tree.no_floor(rel):
                faults[(rel, 0, "")] = Fault(rel, 0, "", self.tree.no_floor(rel), None)
                continue
            for f in sorted(files):
                kind, why = self.verdict(rel, f)
                if kind in ("up", "fault") and (rel, 0, f.name) not in faults:
                    faults[(rel, 0, f.name)] = Fault(rel, 0, f.name, why, None)
                    routes[(rel, 0, f.name)] = (c, f, search, pch_of.get(c) if f in from_pch else None)
        # Each header against what it opened itself: what every compile that opened it opened too is suspected,
        # and the header alone is preprocessed to see its own includes.
        openers = collections.defaultdict(list)
        for c, (search, files, _) in opened.items():
            for f in files:
                if self.judged(f):
                    openers[f].append(c)
        suspects = []
        for header, cs in openers.items():
            if self.tree.no_floor(header.name):
                faults[(header.name, 0, "")] = Fault(header.name, 0, "", self.tree.no_floor(header.name), None)
                continue
            common = set.intersection(*(opened[c][1] for c in cs)) - {header}
            if any(self.verdict(header.name, f)[0] in ("up", "fault") for f in common):
                suspects.append((header, cs[0]))

        def alone(item):
            header, c = item
            search = opened[c][0]
            path = os.path.join(self.tree.root if header.kind == "tree" else self.tree.given, header.name)
            found = []
            for a, line, b in self.preprocess(c, path, forced=False):
                rel = self.judged(self.where(a, search)) if not a.startswith("<") else None
                target = self.where(b, search)
                if rel and target and not self.tree.no_floor(rel):
                    kind, why = self.verdict(rel, target)
                    if kind in ("up", "fault"):
                        how = f"(the header preprocessed alone with the compile line of {self.shown(c.source)})"
                        found.append(Fault(rel, line, target.name, why, how))
            return found

        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for found in pool.map(alone, sorted(suspects)):
                for f in found:
                    faults.setdefault((f.file, f.line, f.target), f)
        # A source's route is shown where no include named by either pass explains what it opened; a few are enough.
        edges = set(named) | {f.target for f in faults.values() if f.line}
        through = [k for k in routes if k[2] in edges]
        for k in sorted(set(routes) - set(through))[:12]:
            faults[k] = faults[k]._replace(how=self.route(*routes[k]))
        return ([faults[k] for k in sorted(faults) if k not in through], [faults[k] for k in sorted(through)],
                len(compiles), len(suspects))

    def shown(self, path):
        return self.tree.rel(path) if inside(os.path.realpath(path), self.tree.root) else path


class BuildError(Exception):
    pass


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
    build = None
    mode = "check"
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--root" and args:
            root = args.pop(0)
        elif arg == "--build" and args:
            build = args.pop(0)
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
        print(f"refused otherwise (out of a tree, no floor): "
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
    if build is not None:
        # What the text pass named already is not named again.
        named = {(f.file, f.target) for f in bad}
        unfloored = {f.file for f in bad if not f.line}
        try:
            compiled, through, compiles, suspects = Build(tree, build).check({f.target for f in bad if f.target})
        except BuildError as e:
            faults.append(str(e))
            print(f"Layering: {e}")
        else:
            compiled = [f for f in compiled if (f.file, f.target) not in named and f.file not in unfloored]
            for f in compiled:
                where = f"{f.file}:{f.line}" if f.line else f.file
                what = f" -> {f.target}" if f.target else ""
                how = f"; the compiler opens it {f.how}" if f.how else ""
                print(f"Layering: {where}{what}: {f.why}{how} (docs/architecture.md, Layers)")
            if through:
                print(f"Layering: what is named above is opened by the compiles of {len(through)} more "
                      f"source{'s' if len(through) > 1 else ''} too")
            faults += compiled + through
            print(f"Layering: {compiles} compiles read from {build}, {suspects} headers preprocessed alone")
    if not bad and not faults:
        print("Layering: no upward include")
    return 1 if bad or faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
