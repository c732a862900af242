#!/usr/bin/python3
"""Exec to the main UI: the program beside Dear ImGui's GLFW + OpenGL 3 example.

    /usr/bin/python3 bench/app/startup_main_ui.py build/release/mirsel \
        build/release/bench/app/example_glfw_opengl3 [starts]

Both run on one private Xvfb (1600x1000, Mesa's llvmpipe), one at a time. For each start: the
milliseconds from exec until the window shows its working UI with nothing over it. For the program
that is the welcome page once the start-up splash has faded out (preferences that already hold the
accepted agreement and the software renderer's notice, light theme: the menu bar's grey at the top
left and the page's background at its left margin, exactly); for the example, its first frame (its
clear colour). No input reaches either window. The median of the starts (7 unless given) after one
start that warms the caches (fonts, shaders).

The program holds its splash on purpose: five seconds from the first splash frame, then a 0.3 s
fade. Its own frame log (MIRSEL_FRAME_LOG) tells apart the part of the time the splash holds from
the rest: "after fade" is the milliseconds from the fade's end, on the program's clock, to the
presented frame that showed the page.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

MIRSEL = "mirsel"
IMGUI = "example_glfw_opengl3"


def mirsel_title(name):
    return name == "Mirsel" or name.startswith("Mirsel - ")


def imgui_title(name):
    return name == "Dear ImGui GLFW+OpenGL3 example"


SUBJECTS = {
    # title test, probes as (x, y, colour)
    MIRSEL: (mirsel_title, [(0, 0, (248, 249, 251)), (1499, 0, (248, 249, 251)), (100, 450, (233, 235, 239))]),
    IMGUI: (imgui_title, [(5, 715, (115, 140, 153))]),
}


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "+extension", "GLX",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 1)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(r)
    return proc, ":" + number.decode().strip()


def find_window(d, wanted):
    for child in d.screen().root.query_tree().children:
        try:
            name = child.get_wm_name()
        except Exception:
            continue
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        if name and wanted(name):
            return child
    return None


def pixel(win, x, y):
    try:
        data = win.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (data[2], data[1], data[0])
    except Exception:
        return None


def renderer(disp):
    out = subprocess.run(["glxinfo", "-B", "-display", disp], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "OpenGL renderer string:" in line:
            return line.split(":", 1)[1].strip()
    raise SystemExit("glxinfo names no OpenGL renderer on " + disp)


def prepare_home(home, disp):
    """A home whose preferences spare the program's first-start pages: only the splash comes first."""
    config = os.path.join(home, "config", "mirsel")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "settings.json"), "w") as f:
        f.write('{"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": "%s"}' % renderer(disp))


def frame_log_after_fade(path):
    """Milliseconds from the fade's end to the end of the first frame presented after it."""
    with open(path) as f:
        # "frame N start S end E splashStart T splash 0|1 idlePasses I"
        for line in f:
            w = line.split()
            if len(w) == 12 and w[0] == "frame" and w[9] == "0" and float(w[7]) > 0:
                return (float(w[5]) - (float(w[7]) + 5.3)) * 1000
    return None


def run(name, path, env, disp):
    wanted, probes = SUBJECTS[name]
    d = display.Display(disp)
    log = os.path.join(env["HOME"], "frames.txt")
    if os.path.exists(log):
        os.remove(log)
    t0 = time.monotonic()
    # In the scratch home, so that the peer's imgui.ini lands there.
    proc = subprocess.Popen([os.path.abspath(path)], env=dict(env, MIRSEL_FRAME_LOG=log), cwd=env["HOME"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    win = None
    while True:
        if win is None:
            win = find_window(d, wanted)
        if win is not None and all(pixel(win, x, y) == c for x, y, c in probes):
            break
        if proc.poll() is not None:
            raise SystemExit(f"{path} ended with status {proc.returncode} before its UI showed")
        if time.monotonic() - t0 > 60:
            seen = "no window" if win is None else [pixel(win, x, y) for x, y, _ in probes]
            raise SystemExit(f"{path}: no UI within 60 s (saw {seen}, wanted {[c for _, _, c in probes]})")
        time.sleep(0.001)
    ms = (time.monotonic() - t0) * 1000
    after_fade = frame_log_after_fade(log) if name == MIRSEL and os.path.exists(log) else None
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
    return ms, after_fade


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    starts = int(sys.argv[3]) if len(sys.argv) == 4 else 7
    server, disp = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, DISPLAY=disp, HOME=home, XDG_CONFIG_HOME=home + "/config",
                       XDG_CACHE_HOME=home + "/cache", XDG_DATA_HOME=home + "/data", XDG_SESSION_TYPE="x11",
                       MIRSEL_GRAPHICS="gl")
            env.pop("WAYLAND_DISPLAY", None)
            prepare_home(home, disp)
            medians = {}
            for name, path in ((MIRSEL, sys.argv[1]), (IMGUI, sys.argv[2])):
                run(name, path, env, disp)
                results = [run(name, path, env, disp) for _ in range(starts)]
                times = [ms for ms, _ in results]
                medians[name] = statistics.median(times)
                line = f"{name:22s} exec to main UI: median {medians[name]:8.1f} ms of {starts}" \
                       f" (min {min(times):.1f}, max {max(times):.1f})"
                fades = [a for _, a in results if a is not None]
                if fades:
                    line += f"; first frame after the fade: median {statistics.median(fades):.1f} ms"
                print(line, flush=True)
            print(f"ratio mirsel / imgui: {medians[MIRSEL] / medians[IMGUI]:.1f}"
                  f" (the program's splash holds 5.3 s of it on purpose)")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
