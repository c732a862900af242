"""Reads G-code files the way a person checking them would, and answers per file:
   tools N            distinct tool numbers the file names (header, tool changes, T words)
   tool N             the one tool number when there is exactly one, else 0
   probes N           G38.2 probe moves
   probes_after_cut N probe moves after the first cutting move (G1, G2, G3)
Usage: python3 gcode_files.py files QUESTION, where QUESTION lists one file per line; the answers
carry the file's line index: tools0, tool0, probes0 ..."""
import re
import sys


def strip_comment(line):
    return re.sub(r"\([^)]*\)", "", line).split(";")[0]


def answer(path, k):
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    tools = set()
    probes = 0
    after_cut = 0
    cut = False
    for line in lines:
        for comment in re.findall(r"\(([^)]*)\)", line):
            for m in re.finditer(r"\bT(\d+)\b", comment):
                tools.add(int(m.group(1)))
        code = strip_comment(line).upper()
        for m in re.finditer(r"\bT(\d+)", code):
            tools.add(int(m.group(1)))
        if "G38.2" in code:
            probes += 1
            if cut:
                after_cut += 1
        elif re.match(r"^\s*(N\d+\s*)?G0?[123]\b", code):
            cut = True
    print(f"tools{k} {len(tools)}")
    print(f"tool{k} {next(iter(tools)) if len(tools) == 1 else 0}")
    print(f"probes{k} {probes}")
    print(f"probes_after_cut{k} {after_cut}")


def main():
    mode, question = sys.argv[1], sys.argv[2]
    assert mode == "files"
    with open(question, encoding="utf-8") as f:
        paths = [p for p in f.read().splitlines() if p]
    for k, path in enumerate(paths):
        answer(path, k)


main()
