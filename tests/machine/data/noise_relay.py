#!/usr/bin/python3
# A relay between a controller's pty and a pty of its own, which the link opens, that puts noise
# into what the controller sends. Bytes from the link go to the controller unchanged. Counting of
# the controller's "ok" lines starts once the link has written a line holding MARK; each rule then
# acts at the N-th "ok" counted:
#   garbage@N   a line of binary bytes (no line end among them) after that "ok"
#   blob@N      2048 random bytes without a line end, then 200 bytes with line ends, after it
#   noisy@N     binary bytes in front of that "ok", on its own line
#   extra@N     an "ok" the controller never sent, after it
#   drop@N      that "ok" is not passed on at all
# Writes the pty's path to LINK (a symbolic link), prints "ready", and relays until its standard
# input closes or the controller's side hangs up. Appends what it did to LOG, one action a line.
#
#   noise_relay.py UPSTREAM_TTY LINK MARK LOG RULE...
import os
import random
import select
import sys
import tty

upstream_path, link_path, mark, log_path = sys.argv[1:5]
rules = {}
for rule in sys.argv[5:]:
    kind, n = rule.split("@")
    rules.setdefault(int(n), []).append(kind)

rng = random.Random(179)


def binary(count, line_ends):
    out = bytearray()
    while len(out) < count:
        b = rng.randrange(256)
        if not line_ends and b in (10, 13):
            continue
        out.append(b)
    if line_ends:
        out[count // 3] = 10
        out[2 * count // 3] = 10
    return bytes(out)


up = os.open(upstream_path, os.O_RDWR | os.O_NOCTTY)
tty.setraw(up)
master, slave = os.openpty()
tty.setraw(slave)
if os.path.lexists(link_path):
    os.unlink(link_path)
os.symlink(os.ttyname(slave), link_path)
log = open(log_path, "a", buffering=1)
sys.stdout.write("ready\n")
sys.stdout.flush()

counting = False
oks = 0
sent_line = b""     # the link's current line, to find the mark in
pending = b""       # controller bytes not yet passed on: the current partial line
mark_bytes = mark.encode()


def write_all(fd, data):
    while data:
        n = os.write(fd, data)
        data = data[n:]


def from_controller(data):
    """Passes whole lines on, acting on the "ok" lines; keeps a partial line for later."""
    global pending, oks
    pending += data
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        line += b"\n"
        if not (counting and line.strip() == b"ok"):
            write_all(master, line)
            continue
        oks += 1
        kinds = rules.get(oks, [])
        if "noisy" in kinds:
            line = binary(6, False).replace(b"o", b"\x80") + line
            log.write("noisy %d\n" % oks)
        if "drop" in kinds:
            log.write("drop %d\n" % oks)
        else:
            write_all(master, line)
        if "garbage" in kinds:
            write_all(master, binary(40, False) + b"\r\n")
            log.write("garbage %d\n" % oks)
        if "blob" in kinds:
            write_all(master, binary(2048, False))
            write_all(master, binary(200, True) + b"\r\n")
            log.write("blob %d\n" % oks)
        if "extra" in kinds:
            write_all(master, b"ok\r\n")
            log.write("extra %d\n" % oks)


def from_link(data):
    global counting, sent_line
    write_all(up, data)
    if counting:
        return
    sent_line += data
    if mark_bytes in sent_line:
        counting = True
        log.write("mark\n")
    sent_line = sent_line[-4 * len(mark_bytes):]


while True:
    ready, _, _ = select.select([up, master, sys.stdin], [], [])
    if sys.stdin in ready and not os.read(sys.stdin.fileno(), 4096):
        break
    if up in ready:
        try:
            data = os.read(up, 4096)
        except OSError:
            break
        if not data:
            break
        from_controller(data)
    if master in ready:
        try:
            data = os.read(master, 4096)
        except OSError:
            continue
        if data:
            from_link(data)
