#!/usr/bin/env python3
"""check_declarations.py's reading of a header on a small fixture: each declaration named with the line it stands
on, after comments, continued lines and literals that span lines (the ctest test `declaration_floors_fixture`)."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_declarations import declarations  # noqa: E402

FIXTURE = os.path.join(HERE, "declarations_fixture", "lines.h")


def main():
    with open(FIXTURE, encoding="utf-8") as f:
        expected = [(f"fixture::{m.group(1)}", int(m.group(2)))
                    for m in re.finditer(r"void (\w+)\(\);  // line (\d+)", f.read())]
    found = declarations(FIXTURE)
    if not expected or found != expected:
        print(f"FAILED: {FIXTURE}: read {found}, expected {expected}")
        return 1
    print(f"ok: {len(found)} declarations on their lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
