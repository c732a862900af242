#!/usr/bin/python3
"""Prints what spirv-cross --reflect reads from one SPIR-V module, one fact a line, in a form the
shader compiler's tests compare with the interface records compile() returns.
Usage: /usr/bin/python3 spirv_reflect.py module.spv"""
import json
import subprocess
import sys

text = subprocess.run(["spirv-cross", sys.argv[1], "--reflect"], check=True, capture_output=True, text=True).stdout
r = json.loads(text)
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
