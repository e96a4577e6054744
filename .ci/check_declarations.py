#!/usr/bin/env python3
"""Fails on a function that a header declares on a floor where it is not defined, and on a file name that stands on
two floors.

A reader who opens a header finds the code beside it: a header of game/ or vos/ declares only functions defined on
its own floor (docs/architecture.md, Layers). The definitions are read from the built object files
(`nm`), so what counts is what the compiler made, macros and all; the declarations from the headers' text, with
comments, strings and function bodies left out. A declaration this reading misses is never reported, and a name
it gets wrong matches no definition, so the check errs only toward silence; it fails when it finds fewer than half
of the defined functions declared, a build or a header layout it cannot read.

The file names are compared without their endings: `x.h` on one floor and `x.cpp` on another send a reader to the
wrong folder as surely as a header does.

  .ci/check_declarations.py OBJECT_LIST          check (exit 1 on such a declaration or file name)
  .ci/check_declarations.py --list OBJECT_LIST   print every such declaration
OBJECT_LIST names one object file a line (CMake writes it, the ctest test `declaration_floors`).
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layering import FLOOR  # noqa: E402  the floors are the layering check's

GAME_RANK = FLOOR["game"]
VOS_RANK = FLOOR["vos"]


def game_unit(path):
    """The folder of a path relative to game/, or None for a file at the top."""
    parts = path.split("/")
    return parts[0] if len(parts) > 1 else None


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREES = ("vos", "game")  # lowest first: the runtime is below every floor of the game


def floor_of(tree, rel):
    """(tree index, floor) of a file given by its path relative to its tree, or None."""
    unit = game_unit(rel) if tree == "game" else rel.split("/")[0]
    ranks = GAME_RANK if tree == "game" else VOS_RANK
    if unit not in ranks:
        return None
    return (TREES.index(tree), ranks[unit])


def source_of_object(path):
    """(tree, path relative to the tree) of the source an object file was compiled from, or None."""
    norm = path.replace(os.sep, "/")
    m = re.search(r"/CMakeFiles/([^/]+)\.dir/(.+)\.o$", norm)
    if not m:
        return None
    rel = os.path.normpath(m.group(2)).replace(os.sep, "/")
    target = m.group(1)
    tree = "vos" if target == "vosruntime" else "game"
    return tree, rel


def strip_parameters(name):
    """The qualified name of a demangled function symbol without its parameter list and qualifiers."""
    name = name.replace("[abi:cxx11]", "")
    for suffix in (" const", " volatile", " &&", " &"):
        while name.endswith(suffix):
            name = name[: -len(suffix)]
    if not name.endswith(")"):
        return None
    depth = 0
    for i in range(len(name) - 1, -1, -1):
        c = name[i]
        if c == ")":
            depth += 1
        elif c == "(":
            depth -= 1
            if depth == 0:
                return name[:i]
    return None


def definitions(objects):
    """{qualified name: set of (tree index, floor)} of every function an object file defines (strong symbols)."""
    found = {}
    by_source = {}
    for obj in objects:
        src = source_of_object(obj)
        if src is None:
            continue
        where = floor_of(*src)
        if where is not None:
            by_source[obj] = where
    names = list(by_source)
    for start in range(0, len(names), 200):
        batch = names[start : start + 200]
        out = subprocess.run(["nm", "-A", "-C", "--defined-only", *batch], check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^(.*?\.o):\s*[0-9a-fA-F]+ T (.+)$", line)
            if not m:
                continue
            qualified = strip_parameters(m.group(2))
            if qualified:
                found.setdefault(qualified, set()).add(by_source[m.group(1)])
    return found


def splice(text):
    """Lines joined at a backslash, each joined line followed by as many empty lines as it took, so that every line
    after it keeps its number."""
    out, taken = [], 0
    for line in text.split("\n"):
        if line.endswith("\\"):
            out.append(line[:-1])
            taken += 1
        else:
            out.append(line + "\n" * (taken + 1))
            taken = 0
    return "".join(out)[:-1]


def strip_code(text):
    """The text without comments, string and character literals and preprocessor lines (lines kept)."""
    text = splice(text)
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            end = n if j < 0 else j + 2
            out.append(" " + "\n" * text.count("\n", i, end))
            i = end
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    lines = "".join(out).split("\n")
    return "\n".join("" if line.lstrip().startswith("#") else line for line in lines)


IDENT = re.compile(r"[A-Za-z_]\w*")
NOT_NAMES = {"return", "sizeof", "alignof", "decltype", "static_assert", "noexcept", "operator", "if", "while",
             "for", "switch", "alignas", "requires", "__attribute__"}


def declared_name(statement):
    """The unqualified name a statement declares as a function, or None."""
    s = statement.strip()
    if not s or re.match(r"^(using|typedef|friend|template|static_assert|return|enum|class|struct|union|namespace)\b",
                         s):
        return None
    s = re.sub(r"\[\[.*?\]\]", " ", s)
    # The parameter list is the first parenthesis at the top level of angle brackets.
    depth = 0
    for i, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif c == "=" and depth == 0:
            return None  # a variable with an initialiser (a function's "= 0" comes after its parameters)
        elif c == "(" and depth == 0:
            head = s[:i].rstrip()
            m = re.search(r"(operator\s*[^\s\w]+|~?[A-Za-z_]\w*)$", head)
            if not m:
                return None
            name = re.sub(r"\s+", "", m.group(1))
            if name in NOT_NAMES or name.startswith("VOS_") or name.startswith("OZU_"):
                return None
            if not IDENT.fullmatch(name.lstrip("~")) and not name.startswith("operator"):
                return None
            return name
    return None


def declarations(path):
    """(qualified name, line) of every function the header declares without a body."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_code(f.read())
    found = []
    scopes = []  # each a name for a namespace or a class, or None for any other brace
    statement = []
    start_line = 1
    line = 1

    def qualified(name):
        names = [s for s in scopes if s]
        return "::".join(names + [name])

    def open_scope(head):
        h = " ".join(head.split())
        m = re.match(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*$", h)
        if m:
            return m.group(1) or "(anonymous namespace)"
        m = re.match(r"^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+(?:\[\[.*?\]\]\s*)?(?:alignas\(.*?\)\s*)?"
                     r"([A-Za-z_]\w*)\b", h)
        if m and "(" not in h.split(m.group(1), 1)[0]:
            return m.group(1)
        return None

    in_code = lambda: any(s is None for s in scopes)  # noqa: E731  inside a body or an initialiser
    for c in text:
        if c == "\n":
            line += 1
        if c == "{":
            head = "".join(statement)
            scopes.append(None if in_code() else open_scope(head))
            statement = []
        elif c == "}":
            if scopes:
                scopes.pop()
            statement = []
        elif c == ";":
            if not in_code():
                body = "".join(statement)
                body = re.sub(r"^\s*(public|private|protected)\s*:", "", body)
                name = declared_name(body)
                if name:
                    found.append((qualified(name), start_line))
            statement = []
        else:
            if not statement and not c.isspace():
                start_line = line
            if statement or not c.isspace():
                statement.append(c)
            if c == ":" and not in_code():
                # an access label ends nothing, but a label alone must not join the next declaration's name
                joined = "".join(statement).strip()
                if joined in ("public:", "private:", "protected:"):
                    statement = []
    # Names in an anonymous namespace are the file's own.
    return [(q, l) for q, l in found if "(anonymous namespace)" not in q]


def misplaced(objects):
    """(header, line, name, header floor, definition floors) for every declaration off its definitions' floors."""
    defined = definitions(objects)
    found = []
    matched = set()
    for tree in TREES:
        top = os.path.join(ROOT, tree)
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".inc")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, top).replace(os.sep, "/")
                where = floor_of(tree, rel)
                if where is None:
                    continue
                for qualified, line in declarations(path):
                    floors = defined.get(qualified)
                    if floors:
                        matched.add(qualified)
                    if floors and where not in floors:
                        found.append((f"{tree}/{rel}", line, qualified, where, sorted(floors)))
    return found, defined, matched


def names_on_two_floors():
    """(tree, file name without its ending, sorted paths) for every name that stands on more than one floor."""
    found = []
    for tree in TREES:
        top = os.path.join(ROOT, tree)
        floors = {}
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), top).replace(os.sep, "/")
                where = floor_of(tree, rel)
                if where is not None:
                    floors.setdefault(name.rsplit(".", 1)[0], {}).setdefault(where, []).append(rel)
        for stem, by_floor in sorted(floors.items()):
            if len(by_floor) > 1:
                found.append((tree, stem, sorted(p for paths in by_floor.values() for p in paths)))
    return found


def describe(where):
    tree, floor = where
    return f"{TREES[tree]} floor {floor}"


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__)
        return 2
    with open(args[0], encoding="utf-8") as f:
        objects = [line.strip() for line in f if line.strip()]
    missing = [o for o in objects if not os.path.exists(o)]
    if missing:
        print(f"Declarations: {len(missing)} object files are not built (the first: {missing[0]})")
        return 1
    found, defined, matched = misplaced(objects)
    # A build whose objects this reading cannot place on floors, or headers it cannot read, would pass unchecked:
    # nearly every function the libraries define is declared in a header.
    if len(matched) < len(defined) // 2:
        print(f"Declarations: only {len(matched)} of the {len(defined)} functions defined in {len(objects)} object "
              f"files were found declared in a header; the check cannot read this build")
        return 1
    names = names_on_two_floors()
    if "--list" in argv:
        for header, line, name, _, floors in found:
            print(f"{header}:{line}: {name} ({', '.join(describe(f) for f in floors)})")
        for tree, stem, paths in names:
            print(f"{tree}: {stem}: {', '.join(paths)}")
        return 0
    for header, line, name, where, floors in found:
        print(f"Declarations: {header}:{line}: {name} is declared on {describe(where)} and defined only on "
              f"{', '.join(describe(f) for f in floors)} (docs/architecture.md, Layers)")
    for tree, stem, paths in names:
        print(f"Declarations: the file name '{stem}' stands on two floors of {tree}/: {', '.join(paths)}")
    if not found:
        print(f"Declarations: every function a header declares is defined on its floor ({len(matched)} of the "
              f"{len(defined)} functions defined in {len(objects)} object files are declared in a header)")
    if not names:
        print("Declarations: every file name stands on one floor")
    return 1 if found or names else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
