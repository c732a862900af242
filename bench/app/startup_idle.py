#!/usr/bin/python3
"""Start-up and idle cost of the program beside Dear ImGui's GLFW + OpenGL 3 example.

    /usr/bin/python3 bench/app/startup_idle.py build/release/mirsel \
        build/release/bench/app/example_glfw_opengl3

Both run on one private Xvfb (1600x1000, Mesa's llvmpipe). For each: milliseconds from exec to the
first presented page (the first time a pixel of the window shows its page's background), the
median of five starts; then processor use over 10 s of idling (from /proc/<pid>/stat, after 2 s to
settle), in percent of one core.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

# How each subject names its window: the program by its WM_CLASS (instance "mirsel", class "Mirsel"),
# whatever page its title names ("Mirsel", "Mirsel - Welcome", "Mirsel - <job>"); the peer by its
# fixed title.
def mirsel_window(title, wm_class):
    return wm_class is not None and wm_class[1] == "Mirsel" and (title or "").startswith("Mirsel")


def imgui_window(title, wm_class):
    return title == "Dear ImGui GLFW+OpenGL3 example"


# The program's window background at the probe (the welcome page's margin, or the status bar), and
# the same under the veils of the prompts a start shows over its welcome page: the licence
# agreement's until it is agreed to, and a second one over it on the very first start. Read from
# the window; within 2 of each channel.
MIRSEL_PAGE_COLOURS = [(233, 235, 239), (175, 177, 180), (132, 133, 136)]

SUBJECTS = [
    # name, window test, probe point, colours that mean the subject's first page is on screen
    ("mirsel", mirsel_window, (5, 895), MIRSEL_PAGE_COLOURS),
    ("example_glfw_opengl3", imgui_window, (5, 715), [(115, 140, 153)]),
]


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "+extension", "GLX",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        number += os.read(r, 1)
    os.close(r)
    return proc, ":" + number.decode().strip()


def windows(d):
    """(window, title, WM_CLASS) of every top-level window."""
    out = []
    for child in d.screen().root.query_tree().children:
        try:
            out.append((child, child.get_wm_name(), child.get_wm_class()))
        except Exception:
            pass
    return out


def find_window(d, test):
    for win, title, wm_class in windows(d):
        if test(title, wm_class):
            return win
    return None


def pixel(win, x, y):
    try:
        data = win.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (data[2], data[1], data[0])
    except Exception:
        return None


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def run(path, test, probe, colours, env, disp, idle):
    d = display.Display(disp)
    t0 = time.monotonic()
    # In the scratch home, so that the peer's imgui.ini lands there.
    proc = subprocess.Popen([os.path.abspath(path)], env=env, cwd=env["HOME"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    win = None
    seen = None
    while True:
        if win is None:
            win = find_window(d, test)
        if win is not None:
            seen = pixel(win, *probe)
            if seen is not None and any(max(abs(a - b) for a, b in zip(seen, c)) <= 2 for c in colours):
                break
        if proc.poll() is not None:
            raise SystemExit(f"{path}: ended with status {proc.returncode} before its first page showed")
        if time.monotonic() - t0 > 60:
            if win is None:
                found = ", ".join(f"{title!r} {wm_class}" for _, title, wm_class in windows(d)) or "none"
                failure = f"{path}: no window of its name within 60 s; windows: {found}"
            else:
                failure = (f"{path}: its window {win.get_wm_name()!r} showed {seen} at {probe} for 60 s, "
                           f"not one of {colours}")
            proc.kill()
            proc.wait()
            raise SystemExit(failure)
        time.sleep(0.001)
    start_ms = (time.monotonic() - t0) * 1000
    cpu = None
    if idle:
        time.sleep(2)
        hz = os.sysconf("SC_CLK_TCK")
        a, ta = cpu_ticks(proc.pid), time.monotonic()
        time.sleep(10)
        b, tb = cpu_ticks(proc.pid), time.monotonic()
        cpu = 100.0 * (b - a) / hz / (tb - ta)
    # The program quits through its window's close message; the peer has no other way than a signal.
    delete = d.intern_atom("WM_DELETE_WINDOW")
    win.send_event(protocol.event.ClientMessage(window=win, client_type=d.intern_atom("WM_PROTOCOLS"),
                                                data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=0)
    d.sync()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.terminate()
        proc.wait()
    d.close()
    return start_ms, cpu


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
            for path, (name, test, probe, colours) in zip(sys.argv[1:], SUBJECTS):
                run(path, test, probe, colours, env, disp, False)  # warms the caches (fonts, shaders)
                starts = [run(path, test, probe, colours, env, disp, False)[0] for _ in range(5)]
                _, cpu = run(path, test, probe, colours, env, disp, True)
                results[name] = (statistics.median(starts), cpu)
                print(f"{name:24s} first frame {results[name][0]:8.1f} ms   idle CPU {cpu:6.2f} %")
            m, p = results["mirsel"], results["example_glfw_opengl3"]
            print(f"ratio mirsel / imgui: first frame {m[0] / p[0]:.2f}, idle CPU {m[1] / max(p[1], 1e-9):.3f}")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
