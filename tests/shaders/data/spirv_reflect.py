#!/usr/bin/python3
"""Prints what spirv-cross --reflect reads from SPIR-V modules, one fact a line, in a form the
shader compiler's tests compare with the interface records compile() returns. Each module's facts
follow a line "module N" (N counting the paths from 0); a module spirv-cross refuses gets its
message instead.
Usage: /usr/bin/python3 spirv_reflect.py module.spv [module.spv ...]"""
import json
import subprocess
import sys


def facts(path):
    run = subprocess.run(["spirv-cross", path, "--reflect"], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"spirv-cross failed ({run.returncode}): {run.stderr}")
        return
    r = json.loads(run.stdout)
    for ubo in r.get("ubos", []):
        print(f"block set={ubo['set']} binding={ubo['binding']}")
        for i, m in enumerate(r["types"][ubo["type"]]["members"]):
            length = m["array"][0] if "array" in m else 0
            print(f"member {i} offset={m['offset']} array={length} array_stride={m.get('array_stride', 0)} "
                  f"matrix_stride={m.get('matrix_stride', 0)}")
    for t in sorted(r.get("textures", []), key=lambda t: t["binding"]):
        print(f"sampler set={t['set']} binding={t['binding']} type={t['type']}")
    for v in sorted(r.get("inputs", []), key=lambda v: v["location"]):
        print(f"input location={v['location']} type={v['type']}")
    for v in sorted(r.get("outputs", []), key=lambda v: v["location"]):
        print(f"output location={v['location']} type={v['type']}")


for n, path in enumerate(sys.argv[1:]):
    print(f"module {n}")
    facts(path)
