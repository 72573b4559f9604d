#!/usr/bin/env python3
"""The CPU time (user + system) of building the converter from two source trees, compared.

    bench/build_cpu.py BEFORE AFTER

Configures a fresh build folder for each tree, takes the commands Ninja would run to build
upcase (`ninja -t commands upcase`) and runs them one at a time, alternating between the two
trees, so that a change of load on a shared machine falls on both alike. Each command's
CPU time is read from the rusage of its finished children. Run it under `taskset -c N` to keep
it on one processor. The two build folders are removed at the end.
"""
import itertools
import resource
import shutil
import subprocess
import sys
import tempfile


def commands(source, build):
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja"], capture_output=True, check=True)
    listed = subprocess.run(["ninja", "-C", build, "-t", "commands", "upcase"], capture_output=True, text=True,
                            check=True)
    return listed.stdout.splitlines()


def cpu_of(command, folder):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, shell=True, cwd=folder, capture_output=True)
    if done.returncode != 0:
        sys.exit(f"build_cpu.py: failed in {folder}: {command}\n{done.stderr.decode(errors='replace')}")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    scratch = tempfile.mkdtemp(prefix="casement-build-cpu.")
    try:
        folders = [f"{scratch}/before", f"{scratch}/after"]
        lists = [commands(source, folder) for source, folder in zip(sys.argv[1:], folders)]
        total = [0.0, 0.0]
        for pair in itertools.zip_longest(*lists):
            for side, command in enumerate(pair):
                if command:
                    total[side] += cpu_of(command, folders[side])
        print(f"commands: {len(lists[0])} before, {len(lists[1])} after; CPU time (user + system): "
              f"{total[0]:.1f} s before, {total[1]:.1f} s after ({total[1] / total[0]:.2f} of it)")
    finally:
        shutil.rmtree(scratch)


main()
