# Reads wayland-scanner's private-code output (a C file) and prints its interface descriptions as
# lines: "I name version" and "R|E name opcode message signature types", types being the argument
# interfaces' names ("-" for none, and for the interfaces Mirsel does not describe).
import re, sys

text = open(sys.argv[1]).read()
undescribed = {"xdg_positioner", "xdg_popup", "zwp_tablet_tool_v2"}
types = {}
for name, body in re.findall(r"static const struct wl_interface \*(\w+)\[\] = \{(.*?)\};", text, re.S):
    entries = []
    for e in re.findall(r"(NULL|&\w+)", body):
        n = "-" if e == "NULL" else e[1:].removesuffix("_interface")
        entries.append("-" if n in undescribed else n)
    types[name] = entries
messages = {}
for name, body in re.findall(r"static const struct wl_message (\w+)\[\] = \{(.*?)\n\};", text, re.S):
    msgs = []
    for m, sig, arr, off in re.findall(r'\{ "(\w+)", "([^"]*)", (\w+) \+ (\d+) \}', body):
        count = sum(1 for c in sig if c.isalpha())
        msgs.append((m, sig, types[arr][int(off):int(off) + count]))
    messages[name] = msgs
for name, version, nreq, req, nev, ev in re.findall(
        r'const struct wl_interface \w+ = \{\s*"(\w+)", (\d+),\s*(\d+), (\w+),\s*(\d+), (\w+),\s*\};', text):
    print("I", name, version)
    for kind, table in (("R", req), ("E", ev)):
        for i, (m, sig, ts) in enumerate(messages.get(table, [])):
            print(kind, name, i, m, '"' + sig + '"', ",".join(ts) if ts else "-")
