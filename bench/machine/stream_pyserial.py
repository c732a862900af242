#!/usr/bin/python3
# A character-counting streamer in the manner of the streaming scripts that come with Grbl, on
# pyserial: lines go out while the bytes unanswered stay within the receive buffer, and every "ok"
# or "error" frees the bytes of the oldest line.  Usage: stream_pyserial.py PORT LINES
import sys
import serial

port, count = sys.argv[1], int(sys.argv[2])
rx = 128
s = serial.Serial(port, 115200, timeout=5)
s.write(b"\r\n\r\n")
while b"Grbl" not in s.readline():
    pass
sizes = []
inflight = 0
sent = acked = 0
buf = b""
while acked < count:
    while sent < count:
        line = b"G1 X%d Y%d F900\n" % (sent % 100, sent % 37)
        if inflight + len(line) > rx:
            break
        s.write(line)
        sizes.append(len(line))
        inflight += len(line)
        sent += 1
    buf += s.read(max(1, s.in_waiting))
    while b"\n" in buf:
        reply, buf = buf.split(b"\n", 1)
        if reply.startswith(b"ok") or reply.startswith(b"error"):
            inflight -= sizes.pop(0)
            acked += 1
s.close()
