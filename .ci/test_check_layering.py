#!/usr/bin/env python3
"""The layering check on a small fake tree: it passes the tree, and fails once any one file of ways/ is added.

layering_fixture/tree/ is a clean tree (includes that go down or stay on their floor, spelled every way the
compiler accepts); each folder of layering_fixture/ways/ holds one file, at its place in the tree, that reaches up
in a way an earlier check let through. The ctest test `layering_fixture` runs this.

  .ci/test_check_layering.py [--scratch DIR]   (the fake trees are made in a new folder inside DIR)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layering.py")
FIXTURE = os.path.join(HERE, "layering_fixture")


def run_check(root, *extra):
    run = subprocess.run([sys.executable, CHECK, "--root", root, *extra], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main(argv):
    scratch = argv[argv.index("--scratch") + 1] if "--scratch" in argv else None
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
            files = [os.path.relpath(os.path.join(folder, name), os.path.join(ways, way))
                     for folder, _, names in os.walk(os.path.join(ways, way)) for name in names]
            if len(files) != 1:
                failures.append(f"ways/{way} holds {len(files)} files, not one")
                continue
            tree = os.path.join(work, way)
            shutil.copytree(os.path.join(FIXTURE, "tree"), tree)
            shutil.copytree(os.path.join(ways, way), tree, dirs_exist_ok=True)
            code, out = run_check(tree)
            named = f"Layering: {files[0].replace(os.sep, '/')}"
            if code != 1 or named not in out:
                failures.append(f"ways/{way}: the check exits {code} and does not name {files[0]}:\n{out}")
            else:
                print(f"ok: ways/{way}: {out.strip().splitlines()[0]}")
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
