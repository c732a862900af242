#!/usr/bin/env python3
"""The include check itself, run on small trees made for each case: a file may include the modules
its CMakeLists.txt names and no others, not even ones reached through a named module; a module names
nothing its own files do not include; the README's
module table, where there is one, says what each CMakeLists.txt names."""
import os
import subprocess
import sys
import tempfile

script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

# Three modules on three floors: low, mid (names low), top (names mid; its tests also name low).
modules = {
    "src/low/CMakeLists.txt": "mirsel_module(low)\n",
    "src/mid/CMakeLists.txt": "mirsel_module(mid DEPS low)\n",
    "src/top/CMakeLists.txt": "# the top floor\nmirsel_module(top DISPLAY DEPS mid TEST_DEPS low)\n",
    "src/low/low.h": "#pragma once\n",
    "src/mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "src/top/top_base.cpp": '#include "mid/mid.h"\n',
}

# (case, planted file, its text, expected exit status)
cases = [
    ("a named module", "src/top/top.cpp", '#include "mid/mid.h"\n', 0),
    ("the module's own header", "src/top/top.cpp", '#include "top/top.h"\n', 0),
    ("a header beside the file and a system header", "src/top/top.cpp",
     '#include "top_internal.h"\n#include <vector>\n', 0),
    ("a module reached only through a named one", "src/top/top.cpp", '#include "low/low.h"\n', 1),
    ("a module reached only through a named one, in a header", "src/top/top.h",
     '#pragma once\n  #  include "low/low.h"\n', 1),
    ("a module of a higher floor", "src/low/low.cpp", '#include "top/top.h"\n', 1),
    ("a module named under TEST_DEPS, in the tests", "tests/top/top_test.cpp", '#include "low/low.h"\n', 0),
    ("a module named under TEST_DEPS, in the module", "src/top/top2.cpp", '#include "low/low.h"\n', 1),
    ("a module named nowhere, in the tests", "tests/mid/mid_test.cpp", '#include "top/top.h"\n', 1),
    ("a module of another's TEST_DEPS, in the tests", "tests/mid/mid_test.cpp", '#include "low/low.h"\n', 0),
    ("a named module that no file of the module includes", "src/top/CMakeLists.txt",
     "mirsel_module(top DEPS mid low)\n", 1),
    ("a README module table that says what the CMakeLists.txt files name", "README.md",
     "| Module | Names |\n|---|---|\n| `low` | — |\n| `mid` (middle) | low |\n| `top` | mid; tests: low |\n", 0),
    ("a README module table that leaves out a named module", "README.md",
     "| Module | Names |\n|---|---|\n| `low` | — |\n| `mid` | — |\n| `top` | mid; tests: low |\n", 1),
    ("a README module table that lacks a module", "README.md",
     "| Module | Names |\n|---|---|\n| `low` | — |\n| `top` | mid; tests: low |\n", 1),
]


def run_case(planted, text):
    with tempfile.TemporaryDirectory() as root:
        for rel, body in list(modules.items()) + [(planted, text)]:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
        r = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


def closure_case():
    # The fuzz build links what the named modules need, through every floor.
    with tempfile.TemporaryDirectory() as root:
        for rel, body in modules.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
        r = subprocess.run([sys.executable, script, "--root", root, "--closure", "top"], capture_output=True,
                           text=True)
        return r.stdout.split()


def main():
    failures = 0
    for name, planted, text, expected in cases:
        status, output = run_case(planted, text)
        if status != expected:
            failures += 1
            print(f"FAIL {name}: exit status {status}, expected {expected}\n{output}")
        elif expected == 1 and planted not in output:
            failures += 1
            print(f"FAIL {name}: the report does not name {planted}\n{output}")
    got = closure_case()
    if got != ["low", "mid", "top"]:
        failures += 1
        print(f"FAIL closure of top: {got}")
    print(f"layering check: {len(cases) + 1 - failures} of {len(cases) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
