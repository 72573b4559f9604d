#!/usr/bin/env python3
"""The converter end to end, against the ordinary tools that do the same job.

    python3 bench/upcase_bench.py [path/to/upcase] [--sizes 64,256] [--runs 3] [--slow-mib 16]

1. On a pseudo-terminal of 80 x 25 that this script reads: 16 MiB converted with a
   fast reader and with one that takes 32 KiB/s, the bytes written to the terminal
   per MiB converted, the peak memory at 1 and 16 MiB, and the CPU spent while the
   dialog waits for a key.
2. Last, a side-by-side table measured in this one run on generated text (lines of
   40 to 120 characters): `dd conv=ucase bs=1024`, `tr a-z A-Z`, and upcase in a
   tmux pane of 80 x 25 on a private socket, timed from the second Enter to its
   exit, its output checked equal to tr's. Each figure is the median of --runs runs;
   upcase runs once only when one run takes longer than 20 s.

Everything generated goes into a scratch directory that is removed at the end, with
the tmux server and its socket.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

MIB = 1 << 20
ROWS, COLUMNS = 25, 80
DIALOG_READY = b"Enter full name and path of output file:"


def generate(path, size, seed=11):
    """Text of lines of 40 to 120 characters: mostly lower-case words, some capitals,
    digits and punctuation."""
    rng = random.Random(seed)
    table = bytearray(256)
    for i in range(256):
        if i < 196:
            table[i] = ord("a") + i % 26
        elif i < 236:
            table[i] = ord(" ")
        elif i < 246:
            table[i] = ord("A") + i % 26
        elif i < 251:
            table[i] = ord(",.;:!"[i - 246])
        else:
            table[i] = ord("0") + i - 251
    table = bytes(table)
    written = 0
    with open(path, "wb") as f:
        while written < size:
            chunk = rng.randbytes(4 * MIB).translate(table)
            lines, pos = [], 0
            while pos < len(chunk):
                n = rng.randint(40, 120)
                lines.append(chunk[pos:pos + n])
                pos += n
            block = b"\n".join(lines) + b"\n"
            block = block[: size - written]
            f.write(block)
            written += len(block)


def timed(argv, stdin_path, stdout_path):
    with open(stdin_path, "rb") as i, open(stdout_path, "wb") as o:
        t = time.monotonic()
        subprocess.run(argv, stdin=i, stdout=o, stderr=subprocess.DEVNULL, check=True)
        return time.monotonic() - t


def same_file(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def peak_rss_kib(pid, last):
    """The process's peak resident memory so far (VmHWM, which starts afresh at exec,
    unlike the rusage of a child forked from this script); last when it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return last


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# ---------------------------------------------------------------- pseudo-terminal

def run_on_pty(upcase, work, in_name, out_name, rate=None, idle_seconds=0.0):
    """Runs upcase on a pseudo-terminal of 80 x 25, types the two names, and reads its
    output (at rate bytes a second after the second Enter, else as fast as it comes).
    Returns (seconds from the second Enter to exit, bytes read after it, peak RSS in
    KiB, CPU seconds while the dialog waited idle_seconds for a key)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(slave)
            os.chdir(work)
            env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
            for k in ("LC_ALL", "LC_CTYPE", "COLORTERM", "TMUX"):
                env.pop(k, None)
            os.execve(upcase, [upcase], env)
        finally:
            os._exit(127)
    os.close(slave)
    seen = b""
    deadline = time.monotonic() + 10
    while DIALOG_READY not in seen and time.monotonic() < deadline:
        if select.select([master], [], [], 0.1)[0]:
            try:
                seen += os.read(master, 65536)
            except OSError:  # the program is gone
                break
    if DIALOG_READY not in seen:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise RuntimeError("the dialog did not appear on the pseudo-terminal")
    idle_cpu = 0.0
    if idle_seconds > 0:
        before = cpu_seconds(pid)
        time.sleep(idle_seconds)
        idle_cpu = cpu_seconds(pid) - before
    os.write(master, in_name.encode() + b"\r")
    time.sleep(0.05)
    os.write(master, out_name.encode())
    time.sleep(0.05)
    start = time.monotonic()
    os.write(master, b"\r")
    got = 0
    ended = None
    peak = 0
    os.set_blocking(master, False)
    while True:
        now = time.monotonic()
        if ended is None:
            peak = peak_rss_kib(pid, peak)
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                ended = now
        allowed = 65536 if rate is None else int(rate * (now - start)) - got
        if allowed > 0:
            try:
                data = os.read(master, min(allowed, 65536))
            except BlockingIOError:
                data = None
            except OSError:  # the other side is closed: everything is read
                break
            if data == b"":
                break
            if data:
                got += len(data)
                continue
        if ended is not None and rate is not None:
            break  # slow: what the program left in the terminal's buffer is not its time
        time.sleep(0.001 if rate is None else 0.005)
    if ended is None:
        os.waitpid(pid, 0)
        ended = time.monotonic()
    os.close(master)
    return ended - start, got, peak, idle_cpu


# ---------------------------------------------------------------- tmux

class Tmux:
    def __init__(self, work):
        self.name = f"upcase-bench-{os.getpid()}"
        self.work = work
        tmpdir = os.environ.get("TMUX_TMPDIR", "/tmp")
        self.socket = os.path.join(tmpdir, f"tmux-{os.getuid()}", self.name)

    def __call__(self, *args, check=False):
        env = dict(os.environ)
        env.pop("TMUX", None)
        return subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args], env=env,
                              capture_output=True, text=True, check=check).stdout

    def close(self):
        self("kill-server")
        try:
            os.unlink(self.socket)
        except FileNotFoundError:
            pass

    def run_upcase(self, upcase, in_name, out_name):
        """upcase in a new pane of 80 x 25; returns (seconds from the second Enter to
        exit, exit status, peak RSS in KiB)."""
        done = os.path.join(self.work, "done")
        pid_file = os.path.join(self.work, "pid")
        for f in (done, pid_file):
            if os.path.exists(f):
                os.unlink(f)
        # A small parent in the pane times the exit.
        wrapper = os.path.join(self.work, "wrap.py")
        with open(wrapper, "w") as f:
            f.write(
                "import os, time\n"
                f"os.chdir({self.work!r})\n"
                "env = dict(os.environ, TERM='tmux-256color', LANG='C.UTF-8')\n"
                "for k in ('LC_ALL', 'LC_CTYPE', 'COLORTERM'): env.pop(k, None)\n"
                "pid = os.fork()\n"
                f"if pid == 0: os.execve({upcase!r}, [{upcase!r}], env)\n"
                f"open({pid_file!r}, 'w').write(str(pid))\n"
                "_, status = os.waitpid(pid, 0)\n"
                "t = time.monotonic()\n"
                f"open({done!r} + '.tmp', 'w').write(f'{{t}} {{status}}')\n"
                f"os.rename({done!r} + '.tmp', {done!r})\n")
        self("kill-session", "-t", "b")
        self("new-session", "-d", "-s", "b", "-x", str(COLUMNS), "-y", str(ROWS), f"{sys.executable} {wrapper}",
             check=True)
        deadline = time.monotonic() + 10
        while DIALOG_READY.decode() not in self("capture-pane", "-p", "-t", "b"):
            if time.monotonic() > deadline:
                raise RuntimeError("the dialog did not appear in tmux")
            time.sleep(0.02)
        self("send-keys", "-t", "b", "-l", in_name)
        self("send-keys", "-t", "b", "Enter")
        self("send-keys", "-t", "b", "-l", out_name)
        time.sleep(0.1)
        start = time.monotonic()
        self("send-keys", "-t", "b", "Enter")
        with open(pid_file) as f:
            pid = int(f.read())
        peak = 0
        while not os.path.exists(done):
            peak = peak_rss_kib(pid, peak)
            time.sleep(0.002)
        with open(done) as f:
            t, status = f.read().split()
        return float(t) - start, int(status), peak


# ---------------------------------------------------------------- main

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("upcase", nargs="?", default=os.path.join(here, "..", "build", "upcase"))
    ap.add_argument("--sizes", default="64,256", help="MiB sizes of the table, comma-separated")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--slow-mib", type=int, default=16)
    ap.add_argument("--rate", type=int, default=32 * 1024, help="the slow reader's bytes a second")
    args = ap.parse_args()
    upcase = os.path.abspath(args.upcase)
    sizes = [int(s) for s in args.sizes.split(",") if s]
    if not shutil.which("tmux"):
        sys.exit("upcase_bench: tmux is not installed")

    work = tempfile.mkdtemp(prefix="upcase-bench-")
    tmux = Tmux(work)
    failed = False
    try:
        # -- the pseudo-terminal
        print(f"upcase on a pseudo-terminal of {COLUMNS}x{ROWS} (TERM=xterm-256color):", flush=True)
        generate(os.path.join(work, "in1.txt"), MIB)
        generate(os.path.join(work, "inS.txt"), args.slow_mib * MIB)
        t1, bytes1, rss1, idle_cpu = run_on_pty(upcase, work, "in1.txt", "out1.txt", idle_seconds=2.0)
        fast, fast_bytes, rss_s, _ = run_on_pty(upcase, work, "inS.txt", "outS.txt")
        slow, slow_bytes, _, _ = run_on_pty(upcase, work, "inS.txt", "outS.txt", rate=args.rate)
        print(f"  CPU while the dialog waits 2 s for a key: {idle_cpu * 1000:.0f} ms")
        print(f"  {args.slow_mib} MiB, fast reader: {fast:.2f} s, {fast_bytes / args.slow_mib / 1024:.1f} KiB "
              f"written to the terminal per MiB converted")
        print(f"  {args.slow_mib} MiB, reader at {args.rate // 1024} KiB/s: {slow:.2f} s "
              f"({slow / fast:.2f}x the fast reader's time), {slow_bytes / 1024:.0f} KiB read meanwhile")
        print(f"  peak RSS: 1 MiB {rss1} KiB, {args.slow_mib} MiB {rss_s} KiB", flush=True)

        # -- the table
        rows = []
        rss = {}
        for size in sizes:
            src = os.path.join(work, f"in{size}.txt")
            generate(src, size * MIB, seed=size)
            dd, tr, up = [], [], []
            for run in range(args.runs):
                # Alternating, so that a change of the machine's load touches all three.
                dd.append(timed(["dd", "conv=ucase", "bs=1024"], src, os.path.join(work, "dd.out")))
                tr.append(timed(["tr", "a-z", "A-Z"], src, os.path.join(work, "tr.out")))
                if run == 0 or up[0] <= 20:
                    out_name = f"up{size}.txt"
                    seconds, status, peak = tmux.run_upcase(upcase, f"in{size}.txt", out_name)
                    up.append(seconds)
                    rss[size] = peak
                    ok = status == 0 and same_file(os.path.join(work, out_name), os.path.join(work, "tr.out"))
                    if not ok:
                        print(f"  upcase at {size} MiB: exit status {status}; its output differs from tr's "
                              "or is missing")
                        failed = True
                    os.unlink(os.path.join(work, out_name))
            if not same_file(os.path.join(work, "dd.out"), os.path.join(work, "tr.out")):
                print(f"  dd and tr differ at {size} MiB")
                failed = True
            os.unlink(src)
            rows.append((size, statistics.median(dd), statistics.median(tr), statistics.median(up), len(up)))
        print(f"  peak RSS in tmux: " + ", ".join(f"{s} MiB {rss[s]} KiB" for s in sizes))
        print()
        print(f"Converter against dd and tr (median of {args.runs} runs; upcase in tmux {COLUMNS}x{ROWS}, "
              "from the second Enter to its exit):")
        print()
        print("| input | dd conv=ucase bs=1024 | tr a-z A-Z | upcase | upcase / dd | upcase / tr |")
        print("|---|---|---|---|---|---|")
        for size, d, t, u, n in rows:
            note = "" if n == args.runs else f" ({n} run{'s' if n > 1 else ''})"
            print(f"| {size} MiB | {d:.2f} s | {t:.2f} s | {u:.2f} s{note} | {u / d:.1f} | {u / t:.1f} |")
    finally:
        tmux.close()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
