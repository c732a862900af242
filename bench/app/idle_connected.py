#!/usr/bin/python3
"""Cost of the program idling in the Machine view while connected to a Grbl controller.

    /usr/bin/python3 bench/app/idle_connected.py build/program/mirsel GRBL_SIM [--seconds N] [--jobs N]
        [--heaptrack FILE]

GRBL_SIM is the Grbl 1.1h simulator (tests/machine/grbl/build-locked.sh /work/shared/grbl OUT builds
OUT/grbl-sim). The simulator runs behind a socat pty, as a board on a USB serial port would; the program
runs on a private Xvfb (1500x900, Mesa's llvmpipe) with a machine profile on that port, polling the
controller's status at the profile's usual rate (every 200 ms). The program opens a small drawing,
connects through the Machine panel's Connect button and shows the Machine view, as a connection does.

After 5 s to settle, over N seconds (30 by default):
- idle CPU: processor time of the process (all its threads) in percent of one core, from
  /proc/<pid>/stat; the busiest threads by name beside it;
- frames drawn meanwhile (MIRSEL_FRAME_LOG);
- resident memory (VmRSS) at the start and the end.
With --jobs N (N >= 1) a session follows: a short G-code file (a 20 x 10 mm rectangle cut 1 mm deep, a minute
or so at the simulator's pace) is loaded into the Machine panel's job through its Open... button and the
program's own file chooser, and run N times with Start to its end ("N / N lines (100%)"); then the idle CPU
and frames are measured again over N seconds in the Machine view, as after a job, and the resident memory
at the end of the session is set beside the figure before the first job.
With --heaptrack FILE the program runs under heaptrack (its processor figures then mean little), which
writes its record of every allocation to FILE (heaptrack_print FILE.zst shows what grew).
Goal: idle CPU under 5 % of a core, resident memory that does not grow while idle.
"""
import argparse
import re
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_idle import find_window, start_xvfb  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

MACHINE = "Grbl sim"

# The job: a 20 x 10 mm rectangle inside the stock, cut 1 mm deep, spindle on and off.
JOB = """T1
G21 G90 G17
G0 Z2
G0 X5 Y5
M3 S12000
G1 Z-1 F600
G1 X25 F2400
G1 Y15
G1 X5
G1 Y5
G0 Z2
M5
G0 X0 Y0
"""

# A 60 x 40 mm rectangle: opened with no job open, it becomes the job.
DRAWING = """<svg xmlns="http://www.w3.org/2000/svg" width="60mm" height="40mm" viewBox="0 0 60 40">
<rect x="5" y="5" width="50" height="30" fill="none" stroke="black"/></svg>
"""


def mirsel_window(title, wm_class):
    return wm_class is not None and wm_class[1] == "Mirsel" and (title or "").startswith("Mirsel")


def proc_stat(path):
    return open(path).read().rsplit(")", 1)[1].split()


def cpu_ticks(pid):
    f = proc_stat(f"/proc/{pid}/stat")
    return int(f[11]) + int(f[12])  # utime, stime: every thread of the process


def thread_ticks(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
            f = proc_stat(f"/proc/{pid}/task/{tid}/stat")
        except OSError:
            continue
        # The program's own threads carry its name; its first is the main thread (the window's).
        out[tid] = ("main" if tid == str(pid) else f"{name}:{tid}", int(f[11]) + int(f[12]))
    return out


def rss_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024.0
    return 0.0


class Session:
    def __init__(self, program, grbl_sim, root, disp, heaptrack=None):
        self.root = root
        self.disp = disp
        self.report = root + "/widgets.txt"
        self.frames = root + "/frames.txt"
        self.tty = root + "/ttyGRBL"
        os.makedirs(root + "/sim")
        # The simulator keeps its EEPROM file in the folder it runs in.
        self.sim = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.tty}",
             f"EXEC:{grbl_sim} -n -s /dev/null -b /dev/null,pty,raw,echo=0"],
            cwd=root + "/sim", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.tty):
            if time.monotonic() > deadline:
                raise SystemExit("socat made no pty")
            time.sleep(0.05)
        self.env = self.write_settings(program)
        with open(root + "/home/panel.svg", "w") as f:
            f.write(DRAWING)
        with open(root + "/home/job.nc", "w") as f:
            f.write(JOB)
        self.d = display.Display(disp)
        self.err = open(root + "/err.txt", "w")
        self.name = os.path.basename(program)[:15]  # as /proc names a process
        command = [os.path.abspath(program), root + "/home/panel.svg"]
        if heaptrack:
            command = ["heaptrack", "-o", os.path.abspath(heaptrack)] + command
        self.proc = subprocess.Popen(command, env=self.env, cwd=root + "/home", stdout=subprocess.DEVNULL,
                                     stderr=self.err)
        self.win = None

    def program_pid(self):
        """The program's own process: heaptrack runs it as a child of its script."""
        todo = [self.proc.pid]
        while todo:
            pid = todo.pop()
            try:
                if open(f"/proc/{pid}/comm").read().strip() == self.name:
                    return pid
                todo += [int(c) for c in open(f"/proc/{pid}/task/{pid}/children").read().split()]
            except OSError:
                pass
        return self.proc.pid

    def write_settings(self, program):
        config = self.root + "/config/mirsel"
        for sub in ("home", "config/mirsel", "cache", "data"):
            os.makedirs(self.root + "/" + sub, exist_ok=True)
        renderer = ""
        out = subprocess.run(["glxinfo", "-B", "-display", self.disp], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if "OpenGL renderer string:" in line:
                renderer = line.split(":", 1)[1].strip()
        import json
        with open(config + "/settings.json", "w") as f:
            json.dump({"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": renderer,
                       "lastMachine": MACHINE, "demoMachinesAdded": True}, f)
        # Soft limits off: the simulator is not homed.
        with open(config + "/machines.json", "w") as f:
            json.dump([{"name": MACHINE, "conn": 0, "port": self.tty, "baud": 115200, "firmware": 1,
                        "pollMs": 200, "travel": [300, 200, 50], "softLimits": False, "resetOnConnect": True}], f)
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": self.disp, "HOME": self.root + "/home",
               "XDG_CONFIG_HOME": self.root + "/config", "XDG_CACHE_HOME": self.root + "/cache",
               "XDG_DATA_HOME": self.root + "/data", "XDG_SESSION_TYPE": "x11", "MIRSEL_GRAPHICS": "gl",
               "MIRSEL_WIDGETS": self.report, "MIRSEL_FRAME_LOG": self.frames}
        for keep in ("LP_NUM_THREADS", "MESA_SHADER_CACHE_DIR"):
            if keep in os.environ:
                env[keep] = os.environ[keep]
        return env

    # ---- the program's widget report ----
    def widgets(self):
        try:
            text = open(self.report).read()
        except OSError:
            return []
        out = []
        for line in text.splitlines():
            parts = line.split("\t")
            if len(parts) != 3:
                continue
            x, y, w, h = (int(v) for v in parts[0].split())
            out.append(((x, y, w, h), parts[1], parts[2]))
        return out

    def find(self, label, context=None, prefix=False):
        for rect, ctx, text in self.widgets():
            if (context is None or ctx == context) and (text.startswith(label) if prefix else text == label):
                return rect, ctx, text
        return None

    def wait_widget(self, label, context=None, prefix=False, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise SystemExit(f"the program ended with status {self.proc.returncode}: {self.err_text()}")
            found = self.find(label, context, prefix)
            if found:
                return found
            time.sleep(0.1)
        shown = "\n".join(f"{ctx}\t{text}" for _, ctx, text in self.widgets())
        self.screenshot(os.environ.get("IDLE_CONNECTED_SHOT", ""))
        raise SystemExit(f"no widget {label!r} ({context}) within {seconds} s; the window shows:\n{shown}")

    def screenshot(self, path):
        """The window as a PNG at the path (nothing for an empty path), to look at a failed step."""
        if not path or self.win is None:
            return
        from PIL import Image
        g = self.win.get_geometry()
        raw = self.win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        Image.frombytes("RGB", (g.width, g.height), raw, "raw", "BGRX").save(path)

    def err_text(self):
        self.err.flush()
        return open(self.root + "/err.txt").read()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(self.env, DISPLAY=self.disp), check=True)

    def click(self, rect):
        x, y, w, h = rect
        self.xdotool("mousemove", "--window", str(self.win.id), str(x + w // 2), str(y + h // 2))
        time.sleep(0.25)
        self.xdotool("click", "1")
        time.sleep(0.5)

    # Keys go to the window under the pointer (there is no window manager): it rests on the status bar.
    def key(self, combo):
        geometry = self.win.get_geometry()
        self.xdotool("mousemove", "--window", str(self.win.id), str(geometry.width * 6 // 10),
                     str(geometry.height - 8))
        time.sleep(0.25)
        self.xdotool("key", combo)
        time.sleep(0.5)

    # ---- the session ----
    def start(self):
        t0 = time.monotonic()
        while self.win is None:
            self.win = find_window(self.d, mirsel_window)
            if self.proc.poll() is not None or time.monotonic() - t0 > 120:
                raise SystemExit(f"no window: {self.err_text()}")
            time.sleep(0.2)
        self.wait_widget("Mode: ", "status", prefix=True, seconds=120)
        # The work takes input once the start-up splash has gone: the toolbar's own colour shows right of
        # its buttons.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            raw = self.win.get_image(1490, 40, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
            if max(abs(a - b) for a, b in zip((raw[2], raw[1], raw[0]), (248, 249, 251))) <= 2:
                break
            time.sleep(0.2)

    def connect(self):
        # The menu bar's titles are not in the report; the toolbar's machine button shows the panel.
        self.click(self.wait_widget("Machine panel: connect to a machine")[0])
        self.click(self.wait_widget("Connect")[0])
        self.wait_widget("Machine: Idle", "status", prefix=True, seconds=60)

    def load_job(self):
        """The G-code file becomes the job: the Job section's G-code file source, Open...,
        the file in the program's chooser (which opens in the home folder), Open. The Job section stands on
        the right panel's Run tab."""
        self.click(self.wait_widget("Run tab")[0])
        self.click(self.wait_widget("G-code file", "machine")[0])
        self.click(self.wait_widget("Open...", "machine")[0])
        self.click(self.wait_widget("job.nc")[0])
        # The chooser's own Open button: the Drawing panel has one too.
        chooser = self.wait_widget("filename")[1]
        self.click(self.wait_widget("Open", chooser)[0])
        deadline = time.monotonic() + 60
        while not any(ctx == "machine" and re.match(r"\s*\d+ lines", text) for _, ctx, text in self.widgets()):
            if time.monotonic() > deadline:
                self.wait_widget("  lines", "machine", seconds=0)  # reports what the window shows
            time.sleep(0.2)

    def run_job(self, seconds=400):
        """Start, then wait until the progress bar shows every line answered."""
        self.click(self.wait_widget("Start", "machine")[0])
        deadline = time.monotonic() + seconds
        started = False  # the bar of the job before shows every line answered too
        while True:
            bars = [text for _, ctx, text in self.widgets() if re.match(r"\d+ / \d+ lines", text)]
            done = [text for text in bars if re.match(r"(\d+) / \1 lines", text)]
            started = started or (bars and not done) or self.find("Machine: Run", "status", prefix=True)
            if started and done and self.find("Machine: Idle", "status", prefix=True):
                return done[0]
            if time.monotonic() > deadline:
                self.wait_widget("(100%) lines", seconds=0)  # reports what the window shows
            if self.proc.poll() is not None:
                raise SystemExit(f"the program ended with status {self.proc.returncode}: {self.err_text()}")
            time.sleep(0.2)

    def measure(self, seconds):
        pid = self.program_pid()
        hz = os.sysconf("SC_CLK_TCK")
        frames0 = self.frame_count()
        rss0 = rss_mb(pid)
        threads0 = thread_ticks(pid)
        a, ta = cpu_ticks(pid), time.monotonic()
        time.sleep(seconds)
        b, tb = cpu_ticks(pid), time.monotonic()
        threads1 = thread_ticks(pid)
        span = tb - ta
        busy = []
        for tid, (name, ticks) in threads1.items():
            before = threads0.get(tid, (name, 0))[1]
            if ticks > before:
                busy.append((100.0 * (ticks - before) / hz / span, name))
        busy.sort(reverse=True)
        return {"cpu": 100.0 * (b - a) / hz / span, "frames": self.frame_count() - frames0, "seconds": span,
                "rss0": rss0, "rss1": rss_mb(pid), "threads": busy[:5]}

    def frame_count(self):
        try:
            return sum(1 for _ in open(self.frames))
        except OSError:
            return 0

    def close(self):
        if self.win is not None and self.proc.poll() is None:
            delete = self.d.intern_atom("WM_DELETE_WINDOW")
            self.win.send_event(protocol.event.ClientMessage(
                window=self.win, client_type=self.d.intern_atom("WM_PROTOCOLS"),
                data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=0)
            self.d.sync()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                pass
        for p in (self.proc, self.sim):
            if p.poll() is None:
                p.kill()
                p.wait()
        self.d.close()


def report(title, r):
    print(f"{title}: CPU {r['cpu']:.2f} % of a core over {r['seconds']:.0f} s, "
          f"{r['frames']} frames ({r['frames'] / r['seconds']:.2f} a second)")
    print("  busiest threads: " + ", ".join(f"{name} {pct:.2f} %" for pct, name in r["threads"]))
    print(f"  resident memory: {r['rss0']:.0f} MB at the start, {r['rss1']:.0f} MB after "
          f"{r['seconds']:.0f} s idle")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("grbl_sim")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--jobs", type=int, default=0, help="jobs run after the first measure")
    parser.add_argument("--heaptrack", metavar="FILE")
    args = parser.parse_args()
    server, disp = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as root:
            s = Session(args.program, os.path.abspath(args.grbl_sim), root, disp, args.heaptrack)
            try:
                s.start()
                s.connect()
                s.wait_widget("Machine: Idle", "status", prefix=True)
                time.sleep(5)
                r = s.measure(args.seconds)
                report("idle connected, Machine view", r)
                if args.jobs > 0:
                    session_start = r["rss0"]
                    s.load_job()
                    for n in range(args.jobs):
                        t0 = time.monotonic()
                        lines = s.run_job()
                        print(f"job {n + 1}: {lines} in {time.monotonic() - t0:.0f} s, resident memory "
                              f"{rss_mb(s.program_pid()):.0f} MB")
                    time.sleep(5)
                    r = s.measure(args.seconds)
                    report(f"idle connected after {args.jobs} job(s), Machine view", r)
                    print(f"  session: resident memory {session_start:.0f} MB before the first job, "
                          f"{r['rss1']:.0f} MB at the end")
            finally:
                s.close()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
