#!/usr/bin/env python3
"""Samples the peak resident memory of compiler and linker processes until it is terminated,
then writes one line per process: peak KiB, program, what it built."""
import os
import signal
import sys
import time

WATCHED = {"cc1plus", "cc1", "ld", "ld.gold", "ld.lld", "ld.bfd", "mold", "lto1"}
SOURCE_ENDINGS = (".cpp", ".cc", ".cxx", ".c", ".hxx", ".h")


def describe(argv):
    """The source a compiler reads, or the file a linker writes."""
    for i, arg in enumerate(argv):
        if arg == "-o" and i + 1 < len(argv) and not argv[0].endswith("cc1plus"):
            return argv[i + 1]
    # cc1plus names its source first; "-include" brings in the precompiled header before it, and
    # "-dumpbase-ext .cpp" follows it.
    sources = [a for a in argv[1:] if a.endswith(SOURCE_ENDINGS) and not a.startswith(("-", "."))]
    plain = [a for a in sources if not a.endswith((".hxx", ".h"))]
    if plain or sources:
        return (plain or sources)[0]
    return " ".join(argv[:3])


def main():
    out_path = sys.argv[1]
    peaks = {}  # pid -> [peak KiB, program, what]
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while running:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/comm") as f:
                    comm = f.read().strip()
                if comm not in WATCHED:
                    continue
                with open(f"/proc/{entry}/status") as f:
                    hwm = next((int(line.split()[1]) for line in f if line.startswith("VmHWM:")), 0)
                pid = int(entry)
                if pid not in peaks:
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
                    peaks[pid] = [0, comm, describe(argv)]
                peaks[pid][0] = max(peaks[pid][0], hwm)
            except (OSError, StopIteration, ValueError):
                continue
        time.sleep(0.05)
    with open(out_path, "w") as f:
        for peak, comm, what in peaks.values():
            f.write(f"{peak}\t{comm}\t{what}\n")


if __name__ == "__main__":
    main()
