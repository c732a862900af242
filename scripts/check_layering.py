#!/usr/bin/env python3
"""Fails when a source or test file includes a header of a module it may not use.

A module may use the modules its src/<module>/CMakeLists.txt names under DEPS, and what those name,
transitively; its tests may also use the modules under TEST_DEPS (and what those name). Headers are
included as "module/file.h"; an include whose first folder is not a module (a header beside the
file, a system header) is not checked.
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
src = os.path.join(root, "src")

decl = re.compile(r"mirsel_module\s*\(([^)]*)\)", re.S)
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_modules():
    modules = {}
    for name in sorted(os.listdir(src)):
        cm = os.path.join(src, name, "CMakeLists.txt")
        if not os.path.isfile(cm):
            continue
        text = re.sub(r"#.*", "", open(cm, encoding="utf-8").read())
        m = decl.search(text)
        if not m:
            continue
        words = m.group(1).split()
        deps, test_deps, section = [], [], None
        for w in words[1:]:
            if w in ("DEPS", "TEST_DEPS"):
                section = w
            elif w.isupper():
                section = None  # a flag such as DISPLAY
            elif section == "DEPS":
                deps.append(w)
            elif section == "TEST_DEPS":
                test_deps.append(w)
        modules[words[0]] = (deps, test_deps)
    return modules


def closure(modules, start):
    seen, todo = set(), list(start)
    while todo:
        m = todo.pop()
        if m in seen:
            continue
        seen.add(m)
        todo.extend(modules.get(m, ([], []))[0])
    return seen


def main():
    modules = read_modules()
    if len(sys.argv) > 2 and sys.argv[1] == "--closure":
        # Used by builds outside CMake (the fuzz targets): the modules that the named ones need.
        print(" ".join(sorted(closure(modules, sys.argv[2:]))))
        return 0
    problems = 0
    for name, (deps, test_deps) in modules.items():
        allowed_src = closure(modules, [name] + deps)
        allowed_test = allowed_src | closure(modules, test_deps)
        for kind, folder, allowed in (("src", src, allowed_src),
                                      ("tests", os.path.join(root, "tests"), allowed_test)):
            base = os.path.join(folder, name)
            if not os.path.isdir(base):
                continue
            for dirpath, _, files in os.walk(base):
                for f in sorted(files):
                    if not f.endswith((".h", ".cpp")):
                        continue
                    path = os.path.join(dirpath, f)
                    for n, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                        m = include.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        used = m.group(1).split("/")[0]
                        if used in modules and used not in allowed:
                            rel = os.path.relpath(path, root)
                            print(f"{rel}:{n}: module {name} includes {m.group(1)} of module {used}, "
                                  f"which its CMakeLists.txt does not name")
                            problems += 1
    if problems:
        print(f"layering: {problems} include(s) across module lines")
        return 1
    print(f"layering: {len(modules)} modules, every include allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
