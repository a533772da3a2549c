#!/usr/bin/env python3
"""Turns Google Benchmark JSON files (--benchmark_out=FILE, with or without
--benchmark_repetitions) into a Markdown table of medians and ratios.

Names are case/size[/variant]/who (any registered arguments after that are
dropped); each row is one case/size[/variant].
Who is ours, a peer (allegro, sdl), sdl-nokey (SDL_SoftStretch, which draws
every pixel: no colour key, so not the same work; shown, not counted) or
copy (a plain row copy of the output bytes, the reference rate).  The ratio
is our median over the fastest counted peer's (below 1 means we are faster).
Names without a "who" field (BM_DemoFrame, ...) get a row of their own with
only our column filled.

Every run of every file given is pooled: the median is over all of them, and
the spread is the lowest and highest of the per-file medians (one file a
process, so the spread shows how much one process differs from the next).

    bench_draw --benchmark_repetitions=5 --benchmark_out=draw.json && python3 bench/table.py draw.json

With --before FILE... a second set (the same benchmarks built from an older
tree) is pooled the same way and the table gains its medians and our
after/before ratio instead of the peers:

    python3 bench/table.py after1.json after2.json --before before1.json before2.json

With --versus A B, two "who" fields of the same cases side by side and
their ratio (bench_extended's soft against x87):

    python3 bench/table.py --versus soft x87 extended.json
"""
import json
import statistics
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
PEERS = ["allegro", "sdl"]
SHOWN = ["sdl-nokey", "copy"]
WHO = {"ours", "copy", "soft", "x87"} | set(PEERS) | set(SHOWN)


def fmt(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f us" % (ns / 1e3)
    return ("%.0f ns" if ns >= 10 else "%.2f ns") % ns


def split(run_name):
    # case/size[/variant]/who, then whatever arguments the benchmark was
    # registered with (line/10/ours/10).
    fields = run_name.split("/")
    for k in range(len(fields) - 1, 1, -1):
        if fields[k] in WHO:
            return "/".join(fields[:k]), fields[k]
    return run_name, "ours"


def load(paths):
    """{(case, who): ([every run in ns], [median of each file])}, and the
    cases in the order first seen."""
    runs = {}
    order = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        here = {}
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            case, who = split(b["run_name"])
            if case not in order:
                order.append(case)
            # A benchmark that times several operations a round says what
            # one takes (per_op, in seconds); the others, what a round takes.
            t = b["per_op"] * 1e9 if "per_op" in b else b["real_time"] * UNITS[b["time_unit"]]
            here.setdefault((case, who), []).append(t)
        for key, times in here.items():
            every, medians = runs.setdefault(key, ([], []))
            every.extend(times)
            medians.append(statistics.median(times))
    return runs, order


def cell(runs, key):
    if key not in runs:
        return "-", None
    every, medians = runs[key]
    m = statistics.median(every)
    text = fmt(m)
    if len(medians) > 1:
        text += " (%s-%s)" % (fmt(min(medians)), fmt(max(medians)))
    return text, m


def main(argv):
    if argv[:1] == ["--versus"] and len(argv) > 3:
        # --versus A B FILE...: each case's A and B (bench_extended's soft
        # and x87) and A over B.
        a_who, b_who = argv[1], argv[2]
        runs, order = load(argv[3:])
        print("| case | %s | %s | %s / %s |" % (a_who, b_who, a_who, b_who))
        print("|---|---|---|---|")
        for case in order:
            a_text, a = cell(runs, (case, a_who))
            b_text, b = cell(runs, (case, b_who))
            ratio = "%.2f" % (a / b) if a is not None and b else "-"
            print("| %s | %s | %s | %s |" % (case, a_text, b_text, ratio))
        return
    if "--before" in argv:
        k = argv.index("--before")
        after_paths, before_paths = argv[:k], argv[k + 1:]
    else:
        after_paths, before_paths = argv, []
    if not after_paths:
        sys.exit(__doc__)
    runs, order = load(after_paths)
    if before_paths:
        before, _ = load(before_paths)
        print("| case | before | after | after / before |")
        print("|---|---|---|---|")
        for case in order:
            b_text, b = cell(before, (case, "ours"))
            a_text, a = cell(runs, (case, "ours"))
            ratio = "%.2f" % (a / b) if a is not None and b else "-"
            print("| %s | %s | %s | %s |" % (case, b_text, a_text, ratio))
        return
    print("| case | ours | allegro | sdl | sdl-nokey (not counted) | copy | ours / fastest peer |")
    print("|---|---|---|---|---|---|---|")
    for case in order:
        cells = []
        values = {}
        for who in ["ours"] + PEERS + SHOWN:
            text, value = cell(runs, (case, who))
            cells.append(text)
            values[who] = value
        present = [values[p] for p in PEERS if values[p] is not None]
        ratio = "%.2f" % (values["ours"] / min(present)) if present and values["ours"] is not None else "-"
        print("| %s | %s | %s |" % (case, " | ".join(cells), ratio))


if __name__ == "__main__":
    main(sys.argv[1:])
