#!/usr/bin/env python3
"""Sums up one measured run of the test command: time, slowest build steps, cost per folder,
peak memory of compiles and links, the tests' own time."""
import collections
import os
import re
import sys


def folder_of(output):
    """The project folder a build step belongs to, from the path of what it writes."""
    parts = output.split("/")
    if parts[0] == "CMakeFiles" and len(parts) > 1:
        name = parts[1].split(".dir")[0]
        return f"(top) {name}"
    if parts[0] in ("bin", "lib"):
        return "(links)"
    return "/".join(parts[:2]) if parts[0] in ("autotests", "platform", "suites") else parts[0]


def main():
    time_path, ninja_log, memory_path, log_path = sys.argv[1:5]
    wall, user, system = (float(x) for x in open(time_path).read().split()[-3:])
    print(f"wall {wall / 60:.1f} min; CPU user {user / 60:.1f} min + system {system / 60:.1f} min"
          f" = {(user + system) / 60:.1f} min")

    if os.path.exists(ninja_log):
        # One line per output: a step with several outputs (moc's stamp and source) counts once.
        steps = {}
        seen = set()
        for line in open(ninja_log):
            if line.startswith("#"):
                continue
            start, end, _, output, command_hash = line.rstrip("\n").split("\t")
            if (start, end, command_hash) in seen:
                continue
            seen.add((start, end, command_hash))
            steps[output] = (int(end) - int(start)) / 1000.0
        total = sum(steps.values())
        print(f"build steps: {len(steps)}, {total:,.0f} job-seconds")
        print("slowest build steps (s):")
        for output, secs in sorted(steps.items(), key=lambda kv: -kv[1])[:10]:
            print(f"  {secs:7.1f}  {output}")
        per_folder = collections.Counter()
        for output, secs in steps.items():
            per_folder[folder_of(output)] += secs
        print("job-seconds per folder:")
        for folder, secs in per_folder.most_common(14):
            print(f"  {secs:8.0f}  {100 * secs / total:4.1f} %  {folder}")

    if os.path.exists(memory_path):
        rows = [line.rstrip("\n").split("\t") for line in open(memory_path) if line.strip()]
        rows = [(int(kb), comm, what) for kb, comm, what in rows]
        compiles = sorted((r for r in rows if r[1] in ("cc1plus", "cc1")), reverse=True)
        links = sorted((r for r in rows if r[1] not in ("cc1plus", "cc1")), reverse=True)
        for title, group in (("compiles", compiles), ("links", links)):
            if not group:
                continue
            over = sum(1 for r in group if r[0] > 600 * 1024)
            print(f"peak memory of {len(group)} {title}: highest {group[0][0] / 1024:.0f} MiB,"
                  f" {over} above 600 MiB; the highest:")
            for kb, comm, what in group[:5]:
                print(f"  {kb / 1024:6.0f} MiB  {comm}  {what}")

    log = open(log_path, errors="replace").read()
    for pattern in (r"\d+% tests passed.*", r"Total Test time \(real\) = .*"):
        found = re.findall(pattern, log)
        if found:
            print(found[-1])


if __name__ == "__main__":
    main()
