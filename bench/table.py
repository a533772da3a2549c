#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file (--benchmark_out=FILE with
--benchmark_repetitions) into a Markdown table of medians and ratios.

Names are case/size/who; each row is one case/size, the ratio is our median
over the fastest peer's (below 1 means we are faster).

    bench_draw --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \\
        --benchmark_out=draw.json && python3 bench/table.py draw.json
"""
import json
import sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def fmt(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f us" % (ns / 1e3)
    return "%.0f ns" % ns


def main(path):
    with open(path) as f:
        data = json.load(f)
    rows = {}
    order = []
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/")
        case, who = "/".join(name[:2]), name[2]
        if case not in rows:
            rows[case] = {}
            order.append(case)
        rows[case][who] = b["real_time"] * UNITS[b["time_unit"]]
    peers = ["allegro", "sdl"]
    print("| case | ours | allegro | sdl | ours / fastest peer |")
    print("|---|---|---|---|---|")
    for case in order:
        r = rows[case]
        cells = [fmt(r[w]) if w in r else "-" for w in ["ours"] + peers]
        present = [r[p] for p in peers if p in r]
        ratio = "%.2f" % (r["ours"] / min(present)) if present and "ours" in r else "-"
        print("| %s | %s | %s |" % (case, " | ".join(cells), ratio))


if __name__ == "__main__":
    main(sys.argv[1])
