#!/usr/bin/env python3
"""Fails when a source or test file includes a header of a module it may not use.

A module's files may include the headers of the modules its src/<module>/CMakeLists.txt names under
DEPS, and no others: a module reached only through another one is not named, so it may not be used
(naming it is the record that the module depends on it). Its tests may also include the modules
under TEST_DEPS. A module names under DEPS only what its own source files include: a name no file uses
is a false record of a dependency, and fails too. Headers are included as "module/file.h"; an include whose first folder is not a
module (a header beside the file, a system header) is not checked. The module table of the README's
Layout, when there is one, must say what every CMakeLists.txt names.

Usage: check_layering.py [--root DIR]     checks the tree at DIR (default: this script's tree)
       check_layering.py --closure M ...  prints the modules M need to link, with what they need
"""
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
src = os.path.join(root, "src")


def set_root(path):
    global root, src
    root = os.path.abspath(path)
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


def readme_graph():
    """The module table of the README's Layout: {module: (names, test names)}, or None without one."""
    path = os.path.join(root, "README.md")
    if not os.path.isfile(path):
        return None
    row = re.compile(r"^\s*\|\s*`([a-z]+)`[^|]*\|([^|]*)\|\s*$")
    graph = {}
    for line in open(path, encoding="utf-8"):
        m = row.match(line)
        if not m:
            continue
        names, _, tests = m.group(2).partition("tests:")
        words = lambda text: sorted(w for w in re.split(r"[\s,;]+", text) if re.fullmatch(r"[a-z]+", w))
        graph[m.group(1)] = (words(names), words(tests))
    return graph or None


def check_readme(modules):
    """The README's module table says what every CMakeLists.txt names."""
    graph = readme_graph()
    if graph is None:
        return 0
    problems = 0
    for name in sorted(set(graph) | set(modules)):
        listed = graph.get(name)
        deps, test_deps = modules.get(name, (None, None))
        if listed is None:
            print(f"README.md: the module table lacks module {name}")
        elif deps is None:
            print(f"README.md: the module table lists {name}, which src/ lacks")
        elif listed != (sorted(deps), sorted(test_deps)):
            print(f"README.md: the module table says {name} names {', '.join(listed[0]) or 'nothing'}"
                  f" (tests: {', '.join(listed[1]) or 'nothing'}); src/{name}/CMakeLists.txt names "
                  f"{', '.join(sorted(deps)) or 'nothing'} (tests: {', '.join(sorted(test_deps)) or 'nothing'})")
        else:
            continue
        problems += 1
    return problems


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--root":
        set_root(args[1])
        args = args[2:]
    modules = read_modules()
    if len(args) > 1 and args[0] == "--closure":
        # Used by builds outside CMake (the fuzz targets): the modules that the named ones need to
        # link, which is every module reachable through the DEPS lists.
        print(" ".join(sorted(closure(modules, args[1:]))))
        return 0
    problems = 0
    for name, (deps, test_deps) in modules.items():
        used_by_src = set()
        allowed_src = {name} | set(deps)
        allowed_test = allowed_src | set(test_deps)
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
                        if kind == "src":
                            used_by_src.add(used)
                        if used in modules and used not in allowed:
                            rel = os.path.relpath(path, root)
                            print(f"{rel}:{n}: module {name} includes {m.group(1)} of module {used}, "
                                  f"which its CMakeLists.txt does not name")
                            problems += 1
        for dep in deps:
            if dep not in used_by_src:
                print(f"src/{name}/CMakeLists.txt: names module {dep} under DEPS, which no file of "
                      f"src/{name} includes")
                problems += 1
    table = check_readme(modules)
    if problems or table:
        if problems:
            print(f"layering: {problems} include(s) across module lines or unused dependencies")
        if table:
            print(f"layering: {table} module(s) whose README row differs from their CMakeLists.txt")
        return 1
    print(f"layering: {len(modules)} modules, every include allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
