#!/usr/bin/env python3
"""The layering check on a small fake tree: it passes the tree, and fails once any one file of ways/ is added.

layering_fixture/tree/ is a clean tree (includes that go down or stay on their floor, spelled every way the
compiler accepts); each folder of layering_fixture/ways/ holds one file, at its place in the tree, that reaches up
in a way an earlier check let through. The clean tree is also built, and each folder of past_the_text/ holds the
files (put over the tree's) of one way that the text pass lets through and the compiler pass, reading what the build's
compiles opened, refuses.
The ctest test `layering_fixture` runs this.

  .ci/test_check_layering.py [--scratch DIR] [--cmake CMAKE] [--ninja NINJA] [--cxx COMPILER]
      (the fake trees are made in a new folder inside DIR)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layering.py")
FIXTURE = os.path.join(HERE, "layering_fixture")


def run_check(root, *extra):
    run = subprocess.run([sys.executable, CHECK, "--root", root, *extra], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def one_file(folder):
    files = [os.path.relpath(os.path.join(f, name), folder) for f, _, names in os.walk(folder) for name in names]
    return files[0] if len(files) == 1 else None


def built(work, tools, failures):
    """The clean tree built; then each file of past_the_text/ put in, and the tree built again."""
    tree = os.path.join(work, "built")
    shutil.copytree(os.path.join(FIXTURE, "tree"), tree)
    build = os.path.join(tree, "build")

    def step(*command):
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"{' '.join(command)} fails:\n{run.stdout}{run.stderr}")
        return run.returncode == 0

    if not (step(tools["cmake"], "-S", tree, "-B", build, "-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={tools['ninja']}",
                 f"-DCMAKE_CXX_COMPILER={tools['cxx']}") and step(tools["ninja"], "-C", build)):
        return
    code, out = run_check(tree, "--build", build)
    if code != 0:
        failures.append(f"the clean tree, built, fails the check:\n{out}")
    ways = os.path.join(FIXTURE, "past_the_text")
    for way in sorted(os.listdir(ways)):
        folder = os.path.join(ways, way)
        names = sorted(os.path.relpath(os.path.join(f, n), folder) for f, _, ns in os.walk(folder) for n in ns)
        built_at = max(os.stat(os.path.join(f, n)).st_mtime_ns for f, _, ns in os.walk(build) for n in ns
                       if n.endswith(".o"))
        before = {}
        for name in names:
            target = os.path.join(tree, name)
            before[target] = open(target, "rb").read() if os.path.exists(target) else None
            shutil.copyfile(os.path.join(folder, name), target)
            for _ in range(50):  # a clock coarser than the build was quick
                if os.stat(target).st_mtime_ns > built_at:
                    break
                time.sleep(0.1)
                os.utime(target)
        try:
            check_way(tree, build, way, names, tools, step, failures)
        finally:
            for target, content in before.items():
                if content is None:
                    os.remove(target)
                else:
                    with open(target, "wb") as f:
                        f.write(content)


def check_way(tree, build, way, names, tools, step, failures):
    """The tree with the files of one case of past_the_text/ in it: not finished, then built: past the text, not
    the compiler, which names one of them."""
    code, out = run_check(tree, "--build", build)
    if code != 1 or "is not finished" not in out:
        failures.append(f"past_the_text/{way}: before the build, the check exits {code} and does not say the "
                        f"build is not finished:\n{out}")
    if not step(tools["ninja"], "-C", build):
        return
    code, out = run_check(tree)
    if code != 0:
        failures.append(f"past_the_text/{way}: the text pass already refuses it (exit {code}):\n{out}")
    code, out = run_check(tree, "--build", build)
    if code != 1 or not any(f"Layering: {name.replace(os.sep, '/')}" in out for name in names):
        failures.append(f"past_the_text/{way}: the compiler pass exits {code} and names none of {names}:\n{out}")
    else:
        print(f"ok: past_the_text/{way}: {out.strip().splitlines()[0]}")


def main(argv):
    def option(name, default=None):
        return argv[argv.index(name) + 1] if name in argv else default

    scratch = option("--scratch")
    tools = {"cmake": option("--cmake", "cmake"), "ninja": option("--ninja", "ninja"), "cxx": option("--cxx", "c++")}
    failures = []
    with tempfile.TemporaryDirectory(prefix="layering_fixture.", dir=scratch) as work:
        clean = os.path.join(work, "clean")
        shutil.copytree(os.path.join(FIXTURE, "tree"), clean)
        code, out = run_check(clean)
        if code != 0:
            failures.append(f"the clean tree fails the check:\n{out}")

        # The include folders CMake gives each target must be those the check resolves with.
        dirs = {"vos": clean, "game": f"{clean}/game|{clean}|/usr/include"}
        targets = {"vosruntime": "vos", "ozu_foundation": "game", "ozu_sound": "game", "ozu_game": "game"}
        given = [f"{t}={dirs[tree]}" for t, tree in targets.items()]
        code, out = run_check(clean, "--cmake-include-dirs", *given)
        if code != 0:
            failures.append(f"the include folders that match fail the check:\n{out}")
        swapped = [g.replace(f"={clean}/game|{clean}|", f"={clean}|{clean}/game|") for g in given]
        code, out = run_check(clean, "--cmake-include-dirs", *swapped)
        if code != 1 or "ozu_game is given the include folders" not in out:
            failures.append(f"include folders in another order pass the check (exit {code}):\n{out}")

        ways = os.path.join(FIXTURE, "ways")
        for way in sorted(os.listdir(ways)):
            name = one_file(os.path.join(ways, way))
            if name is None:
                failures.append(f"ways/{way} holds more than one file")
                continue
            files = [name]
            tree = os.path.join(work, way)
            shutil.copytree(os.path.join(FIXTURE, "tree"), tree)
            shutil.copytree(os.path.join(ways, way), tree, dirs_exist_ok=True)
            code, out = run_check(tree)
            named = f"Layering: {files[0].replace(os.sep, '/')}"
            if code != 1 or named not in out:
                failures.append(f"ways/{way}: the check exits {code} and does not name {files[0]}:\n{out}")
            else:
                print(f"ok: ways/{way}: {out.strip().splitlines()[0]}")
        built(work, tools, failures)
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
