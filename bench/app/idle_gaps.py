#!/usr/bin/python3
"""Idle cost of the program beside a minimal GLX loop that waits for events.

    /usr/bin/python3 bench/app/idle_gaps.py build/release/mirsel build/release/bench/app/glx_wait_loop

Both run on one private Xvfb (1600x1000, Mesa's llvmpipe) with the program's default preferences
("Follow System" theme). After 3 s to settle, for 60 s:
- idle CPU: processor time of the process and its waited-for children (gsettings) over the first
  30 s, in percent of one core;
- frame gaps: the main thread's current system call is sampled about every millisecond
  (/proc/<pid>/syscall). While it waits in poll/select/epoll it can take input at once; a gap is a
  stretch in which it was doing something else (drawing a frame, or waiting for a child). The
  longest gap and the number of gaps above 50 ms are reported.
Goal for the program: idle CPU below 1 % of a core, no gap above 50 ms of its own work.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_idle import find_window, start_xvfb  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

SUBJECTS = [("mirsel", "Mirsel"), ("glx_wait_loop", "GLX wait loop")]
# poll, select, epoll_wait, pselect6, ppoll, epoll_pwait, epoll_pwait2 (x86-64 numbers)
WAITING = {7, 23, 232, 270, 271, 281, 441}


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15])  # utime, stime, cutime, cstime


def waiting(fd):
    try:
        words = os.pread(fd, 64, 0).split()
    except OSError:
        return True
    text = words[0] if words else b"-1"
    return text not in (b"running", b"-1") and int(text) in WAITING


def measure(pid, seconds=60.0, cpu_seconds=30.0):
    hz = os.sysconf("SC_CLK_TCK")
    fd = os.open(f"/proc/{pid}/syscall", os.O_RDONLY)
    start = time.monotonic()
    ticks0, cpu = cpu_ticks(pid), None
    last_wait = start
    busy_seen = False
    longest, over50 = 0.0, 0
    while True:
        now = time.monotonic()
        if cpu is None and now - start >= cpu_seconds:
            cpu = 100.0 * (cpu_ticks(pid) - ticks0) / hz / (now - start)
        if now - start >= seconds:
            break
        if waiting(fd):
            if busy_seen:
                gap = now - last_wait
                longest = max(longest, gap)
                over50 += gap > 0.050
            last_wait, busy_seen = now, False
        else:
            busy_seen = True
        time.sleep(0.001)
    os.close(fd)
    return cpu, longest * 1000, over50


def run(path, title, env, disp):
    d = display.Display(disp)
    proc = os.spawnve(os.P_NOWAIT, os.path.abspath(path), [path], env)
    t0 = time.monotonic()
    win = None
    while win is None:
        win = find_window(d, title)
        if time.monotonic() - t0 > 60:
            raise SystemExit(f"{path}: no window within 60 s")
        time.sleep(0.05)
    time.sleep(3)
    result = measure(proc)
    delete = d.intern_atom("WM_DELETE_WINDOW")
    win.send_event(protocol.event.ClientMessage(window=win, client_type=d.intern_atom("WM_PROTOCOLS"),
                                                data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=0)
    d.sync()
    for _ in range(100):
        if os.waitpid(proc, os.WNOHANG)[0]:
            break
        time.sleep(0.1)
    else:
        os.kill(proc, 9)
        os.waitpid(proc, 0)
    d.close()
    return result


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    server, disp = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, DISPLAY=disp, HOME=home, XDG_CONFIG_HOME=home + "/config",
                       XDG_CACHE_HOME=home + "/cache", XDG_SESSION_TYPE="x11", MIRSEL_GRAPHICS="gl")
            env.pop("WAYLAND_DISPLAY", None)
            results = {}
            for path, (name, title) in zip(sys.argv[1:], SUBJECTS):
                cpu, gap, over = run(path, title, env, disp)
                results[name] = (cpu, gap)
                print(f"{name:16s} idle CPU {cpu:6.2f} % of a core   longest frame gap {gap:7.1f} ms"
                      f"   gaps over 50 ms: {over}")
            m, p = results["mirsel"], results["glx_wait_loop"]
            def ratio(a, b):
                return f"{a / b:.2f}" if b >= 0.01 else f"{a:.2f} against {b:.2f} (the peer is at rest)"
            print(f"mirsel / glx loop: idle CPU {ratio(m[0], p[0])}; longest gap {ratio(m[1], p[1])}")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
