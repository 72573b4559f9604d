#!/usr/bin/env python3
"""Counts the folder changes of the converter's key path and block path at run time.

Run by tools/folder_trace.sh, which builds the converter with -finstrument-functions
and the recorder (recorder.c). This script starts that converter on a pseudo-terminal
of 80x25 with CASEMENT_FOLDER_TRACE set, types the name of a small input file into the
first field key by key, the output name into the second, converts, and reads the
trace back: every function's offset is mapped to the source file it is defined in (gdb), each
file to its folder (the layer of a public header for include/casement/), and the
calls are walked in order. A folder change is a call or a return that moves from
code of one folder to code of another.

Left out of the walk (they hold no state of any layer and belong to none): code
outside the source tree (the C++ library, inlined or not), and the value helpers
core/cells.h, core/scoped.h and casement/types.h (make_cell and its kin).

Two paths are reported:
  key    from the form's winputc of a typed character (forms/editor.cpp) to its
         return to the form;
  block  from the converter's winputbytes of a block (app/upcase.cpp) to its return.
For each, the number of changes of every call seen (their spread) and the folders of
one of them are printed.
"""
import argparse
import collections
import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import time

EXIT = 1 << 63

# The layer of each public header (as tests/layers/check_includes.sh has it).
PUBLIC = {
    "types.h": "core", "keycodes.h": "core", "core.h": "core", "filestream.h": "core",
    "pc.h": "display", "display.h": "display", "schemes.h": "display",
    "terminal.h": "terminal", "testing.h": "testing", "windows.h": "windows",
    "text.h": "text", "keytable.h": "text", "keyboard.h": "keyboard", "forms.h": "forms",
    "modern.h": "modern", "upcase.h": "app", "casement.h": "app",
}
FOLDERS = {"core", "display", "windows", "text", "keyboard", "forms", "modern", "terminal", "testing", "app"}
TRANSPARENT = {"core/cells.h", "core/scoped.h", "include/casement/types.h"}


def folder_of(path, root):
    """The folder whose code a source file is, or None for code that does not count."""
    if not path or path.startswith("??"):
        return None
    path = os.path.normpath(path)
    if not path.startswith(root + os.sep):
        return None
    rel = os.path.relpath(path, root)
    if rel in TRANSPARENT:
        return None
    parts = rel.split(os.sep)
    if parts[0] == "include" and len(parts) >= 3 and parts[1] == "casement":
        return "modern" if parts[2] == "modern" else PUBLIC.get(parts[2])
    return parts[0] if parts[0] in FOLDERS else None


# Run inside gdb: the function at each address of the file named by the environment,
# with the file its definition is in (the debug information's own, not the line
# table's, which gives the prologue of an instrumented inline function the place of
# the include that brought it in).
GDB_SCRIPT = """
import gdb, os
with open(os.environ["FOLDER_TRACE_ADDRESSES"]) as f, open(os.environ["FOLDER_TRACE_NAMES"], "w") as out:
    for line in f:
        a = int(line, 16)
        try:
            fn = gdb.block_for_pc(a).function
        except RuntimeError:
            fn = None
        if fn is None:
            out.write("%x\t??\t??\\n" % a)
        else:
            out.write("%x\t%s\t%s\\n" % (a, fn.name, fn.symtab.filename))
"""


def resolve(exe, offsets, root):
    """{offset: (function name, folder)} for the offsets, by one gdb run."""
    with tempfile.TemporaryDirectory(prefix="folder-trace-gdb-") as tmp:
        script, addresses, names = (os.path.join(tmp, n) for n in ("resolve.py", "addresses", "names"))
        with open(script, "w") as f:
            f.write(GDB_SCRIPT)
        with open(addresses, "w") as f:
            f.write("".join(f"{o:x}\n" for o in sorted(offsets)))
        env = dict(os.environ, FOLDER_TRACE_ADDRESSES=addresses, FOLDER_TRACE_NAMES=names)
        subprocess.run(["gdb", "-batch", "-nx", "-ex", f"source {script}", exe], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        table = {}
        with open(names) as f:
            for line in f:
                a, name, where = line.rstrip("\n").split("\t")
                table[int(a, 16)] = (name, folder_of(where, root))
    missing = set(offsets) - set(table)
    if missing:
        sys.exit(f"gdb named no function at {len(missing)} addresses")
    return table


def drive(exe, trace, workdir, field_keys, sample):
    """Runs the converter on a pseudo-terminal and types into its dialog."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        env = dict(os.environ, TERM="xterm-256color", LINES="25", COLUMNS="80", CASEMENT_FOLDER_TRACE=trace)
        os.execve(exe, [exe], env)
    import fcntl
    import termios
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = bytearray()

    def pump(seconds):
        end = time.time() + seconds
        while time.time() < end:
            r, _, _ = select.select([master], [], [], 0.02)
            if r:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                seen.extend(data)
        return True

    pump(0.5)
    for ch in field_keys[0]:
        os.write(master, ch.encode())
        pump(0.05)
    os.write(master, b"\r")
    pump(0.1)
    for ch in field_keys[1]:
        os.write(master, ch.encode())
        pump(0.05)
    os.write(master, b"\r")
    deadline = time.time() + 60
    while time.time() < deadline and pump(0.1):
        pass
    _, status = os.waitpid(pid, 0)
    return status


def short(name):
    """A function's name without namespaces and parameters."""
    return name.split("(")[0].rsplit("::", 1)[-1]


def walk(words, table, path_of_call, names=False):
    """Yields (path name, [folders]) for each call that path_of_call names."""
    stack = []  # (folder, name) of the counted frames
    segment = None  # [kind, depth, folders]
    for w in words:
        name, folder = table[w & ~EXIT]
        if folder is None:
            continue
        current = stack[-1][0] if stack else None
        if not (w & EXIT):
            if segment is None and stack:
                kind = path_of_call(name, stack[-1])
                if kind:
                    segment = [kind, len(stack), [current]]
            if segment is not None and folder != current:
                segment[2].append(f"{folder} ({short(name)})" if names else folder)
            stack.append((folder, name))
        elif stack:
            stack.pop()
            back = stack[-1][0] if stack else None
            if segment is not None and back is not None and back != current:
                segment[2].append(back)
            if segment is not None and len(stack) == segment[1]:
                yield segment[0], segment[2]
                segment = None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("exe", help="the instrumented converter")
    ap.add_argument("--root", default=os.getcwd(), help="the source tree (default: .)")
    ap.add_argument("--bytes", type=int, default=4096, help="size of the converted file")
    ap.add_argument("--keep", help="keep the raw trace in this file")
    ap.add_argument("--names", action="store_true", help="name the function entered at each change")
    ap.add_argument("--all", action="store_true", help="one path for every count seen, not only the commonest")
    args = ap.parse_args()
    root = os.path.realpath(args.root)
    with tempfile.TemporaryDirectory(prefix="folder-trace-") as tmp:
        line = b"the quick brown fox jumps over the lazy dog, 0123456789\n"
        with open(os.path.join(tmp, "in"), "wb") as f:
            f.write((line * (args.bytes // len(line) + 1))[: args.bytes])
        trace = args.keep or os.path.join(tmp, "trace")
        status = drive(os.path.realpath(args.exe), trace, tmp, ("in", "out"), 1)
        if not os.path.exists(os.path.join(tmp, "out")):
            sys.exit(f"the converter did not convert (wait status {status})")
        data = open(trace, "rb").read()
    words = struct.unpack(f"<{len(data) // 8}Q", data)
    table = resolve(os.path.realpath(args.exe), {w & ~EXIT for w in words}, root)

    def path_of_call(name, caller):
        base = name.split("(")[0]
        folder, caller_name = caller
        # The field editor's put (forms/editor.cpp) writes a typed character.
        if base == "casement::winputc" and folder == "forms" and "::put(" in caller_name:
            return "key"
        if base == "casement::winputbytes" and folder == "app":
            return "block"
        return None

    found = collections.defaultdict(list)
    for kind, folders in walk(words, table, path_of_call, args.names):
        found[kind].append(folders)
    for kind in ("key", "block"):
        calls = found.get(kind, [])
        if not calls:
            print(f"{kind}: no call seen")
            continue
        counts = collections.Counter(len(f) - 1 for f in calls)
        spread = ", ".join(f"{n} changes x{c}" for n, c in sorted(counts.items()))
        typical = max(counts.items(), key=lambda kv: (kv[1], -kv[0]))[0]
        print(f"{kind}: {len(calls)} calls: {spread}")
        for n in sorted(counts) if args.all else [typical]:
            example = next(f for f in calls if len(f) - 1 == n)
            print(f"  {n}: " + " -> ".join(example))


if __name__ == "__main__":
    main()
