#!/usr/bin/env python3
"""Turns bench/run.sh's measurements into tables, a page and two plots.

    report.py WORK_DIR OUT_DIR ROUNDS RUNS MACHINE TOOL_VERSION...

WORK_DIR holds lists.txt (lines of: name records shape bytes peak-KiB
status, where status is "ok" or "differs" when kestran gave another answer
than the floor and was not timed), one hyperfine JSON export per list and
round (NAME.ROUND.json, commands named kestran, floor, rg, cat) and, when the
LF-only list was timed, line-ends.ROUND.json, and zeros.txt (the lists' size
and status) with, when the zero-filled list was timed, zeros.ROUND.json.
Prints the tables, and writes
OUT_DIR/results.md, OUT_DIR/run-time.svg (run time against list size, clean
lists) and OUT_DIR/shapes.svg (run time per shape of a 1M list), drawn by
hand so that nothing beyond python3 is needed.
"""
import datetime
import json
import math
import os
import statistics
import sys

TOOLS = ("kestran", "floor", "rg", "cat")
COLOURS = {"kestran": "#d62728", "floor": "#7f7f7f", "rg": "#2ca02c", "cat": "#1f77b4"}
FLOOR_BOUND, START_UP_BOUND, RG_BOUND, PEAK_BOUND_KIB = 1.2, 1.1, 1.0, 4096
# The clean lists, CR LF and LF only, the shape of every real board's list.
CLEAN_SHAPES, CLEAN_FLOOR_BOUND, CLEAN_CAT_BOUND = ("clean", "lf"), 1.1, 1.3
LINE_END_BOUND = 1.05
ZEROS_BOUND = 1.2
SHAPE_NAMES = {"clean": "clean CR LF records", "lf": "LF-only records", "messy":
               "messy: lone CR, LF inside lines, 30 KB lines, NULs", "near": "near misses (503-555-XXXX)",
               "letters": "mixed-case letters, letter phone"}


def load_round(path):
    with open(path) as f:
        results = json.load(f)["results"]
    # The medians of the round in ms, by command name.
    return {r["command"]: r["median"] * 1000 for r in results}


def rounds_of(work, stem, rounds):
    return [load_round(os.path.join(work, "%s.%d.json" % (stem, n))) for n in range(1, rounds + 1)
            if os.path.exists(os.path.join(work, "%s.%d.json" % (stem, n)))]


def ratio(rounds, over, under):
    """The median over the rounds of one round's ratio of medians, and the range."""
    values = [r[over] / r[under] for r in rounds]
    return statistics.median(values), min(values), max(values)


def show_ratio(value):
    return "%.2f (%.2f–%.2f)" % value


def within(value, bound):
    return "yes" if value <= bound else "**no**"


def svg_lines(rows, path):
    """Log-log lines of median run time against records, one per tool."""
    width, height, left, right, top, bottom = 640, 400, 70, 120, 30, 50
    xs = [r["records"] for r in rows]
    ys = [r["times"][t] for r in rows for t in TOOLS]
    x0, x1 = math.log10(min(xs)), math.log10(max(xs))
    y0, y1 = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))
    if y0 == y1:
        y1 += 1
    if x0 == x1:
        x1 += 1

    def px(x):
        return left + (math.log10(x) - x0) / (x1 - x0) * (width - left - right)

    def py(y):
        return height - bottom - (math.log10(y) - y0) / (y1 - y0) * (height - top - bottom)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="12">' % (width, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="18" font-size="14">Median time of a run against list size (clean CR LF lists)</text>'
           % left]
    for exponent in range(y0, y1 + 1):
        for step in (1, 2, 5):
            value = step * 10 ** exponent
            if value > 10 ** y1:
                break
            y = py(value)
            out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, width - right, y, y))
            out.append('<text x="%d" y="%.1f" text-anchor="end">%g ms</text>' % (left - 6, y + 4, value))
    for r in rows:
        x = px(r["records"])
        out.append('<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="#ddd"/>' % (x, x, top, height - bottom))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, height - bottom + 18, r["name"]))
    out.append('<text x="%d" y="%d" text-anchor="middle">records in the list</text>' % (
        (left + width - right) / 2, height - bottom + 38))
    for index, tool in enumerate(TOOLS):
        points = " ".join("%.1f,%.1f" % (px(r["records"]), py(r["times"][tool])) for r in rows)
        colour = COLOURS[tool]
        out.append('<polyline fill="none" stroke="%s" stroke-width="2" points="%s"/>' % (colour, points))
        for r in rows:
            out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (px(r["records"]), py(r["times"][tool]),
                                                                          colour))
        y = top + 20 + 18 * index
        out.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="%s" stroke-width="2"/>' %
                   (width - right + 12, width - right + 32, y, y, colour))
        out.append('<text x="%d" y="%d">%s</text>' % (width - right + 38, y + 4, tool))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def svg_bars(rows, path):
    """Horizontal bars of median run time per 1M list shape, one per tool."""
    bar, gap, left, right, top = 11, 14, 250, 60, 40
    width = 720
    height = top + len(rows) * (len(TOOLS) * bar + gap) + 40
    longest = max(r["times"][t] for r in rows for t in TOOLS)
    step = next(s for s in (1, 2, 5, 10, 20, 50, 100) if longest / s <= 8)
    scale_end = step * math.ceil(longest / step)

    def px(ms):
        return left + ms / scale_end * (width - left - right)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="12">' % (width, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="10" y="18" font-size="14">Median time of a run per shape of list (1M records)</text>']
    bottom = height - 30
    for tick in range(0, int(scale_end) + 1, step):
        out.append('<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="#ddd"/>' % (px(tick), px(tick), top - 6, bottom))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%d ms</text>' % (px(tick), bottom + 16, tick))
    y = top
    for r in rows:
        out.append('<text x="%d" y="%d" text-anchor="end">%s</text>' % (left - 8, y + len(TOOLS) * bar / 2 + 4,
                                                                          r["label"]))
        for tool in TOOLS:
            ms = r["times"][tool]
            out.append('<rect x="%d" y="%d" width="%.1f" height="%d" fill="%s"/>' % (left, y, px(ms) - left, bar - 2,
                                                                                    COLOURS[tool]))
            out.append('<text x="%.1f" y="%d" font-size="10">%s %.1f</text>' % (px(ms) + 4, y + bar - 3, tool, ms))
            y += bar
        y += gap
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def zeros_of(work, rounds):
    """The table of the zero-filled list beside the clean one of its size."""
    path = os.path.join(work, "zeros.txt")
    status = open(path).read().split() if os.path.exists(path) else []
    zeros = rounds_of(work, "zeros", rounds)
    if len(status) != 2 or status[1] != "ok" or not zeros:
        return "Zero-filled list beside the clean one: not timed, kestran gave another answer than the floor."
    kestran = ratio(zeros, "kestran zeros", "kestran clean")
    floor = ratio(zeros, "floor zeros", "floor clean")
    median = {c: statistics.median(r[c] for r in zeros) for c in zeros[0]}
    return "\n".join([
        "| 2M records, %.1f MB | clean | 64 MiB of zeros | zeros / clean | bound |" % (int(status[0]) / 1e6),
        "|---|---:|---:|---:|---|",
        "| kestran | %.2f ms | %.2f ms | %s | ≤ %.1f: %s |" % (median["kestran clean"], median["kestran zeros"],
                                                         show_ratio(kestran), ZEROS_BOUND,
                                                         within(kestran[0], ZEROS_BOUND)),
        "| floor | %.2f ms | %.2f ms | %s | |" % (median["floor clean"], median["floor zeros"], show_ratio(floor))])


def main():
    work, out_dir = sys.argv[1:3]
    rounds, runs = int(sys.argv[3]), int(sys.argv[4])
    machine, versions = sys.argv[5], sys.argv[6:]
    lists = []
    with open(os.path.join(work, "lists.txt")) as f:
        for line in f:
            name, records, shape, size, peak, status = line.split()
            entry = {"name": name, "records": int(records), "shape": shape, "bytes": int(size), "peak": int(peak),
                     "ok": status == "ok"}
            if entry["ok"]:
                entry["rounds"] = rounds_of(work, name, rounds)
                entry["times"] = {t: statistics.median(r[t] for r in entry["rounds"]) for t in TOOLS}
            lists.append(entry)

    lines = ["| list | kestran / floor | bound | kestran / cat | bound | kestran / rg | bound | peak RSS (≤ 4 MiB) |",
             "|---|---:|---|---:|---|---:|---|---:|"]
    for r in lists:
        big = r["records"] == 1000000
        start_up = r["records"] <= 10
        label = "%s, %s" % (r["name"], SHAPE_NAMES[r["shape"]] if big else "clean CR LF records")
        if not r["ok"]:
            lines.append("| %s | not timed: kestran gave another answer than the floor | | | | | | |" % label)
            continue
        to_floor, to_rg = ratio(r["rounds"], "kestran", "floor"), ratio(r["rounds"], "kestran", "rg")
        to_cat = ratio(r["rounds"], "kestran", "cat")
        clean = big and r["shape"] in CLEAN_SHAPES
        floor_bound = START_UP_BOUND if start_up else CLEAN_FLOOR_BOUND if clean else FLOOR_BOUND
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %d KiB %s |" % (
            label, show_ratio(to_floor),
            ("≤ %.1f: %s" % (floor_bound, within(to_floor[0], floor_bound))) if big or start_up else "—",
            show_ratio(to_cat),
            ("≤ %.1f: %s" % (CLEAN_CAT_BOUND, within(to_cat[0], CLEAN_CAT_BOUND))) if clean else "—",
            show_ratio(to_rg), ("≤ %.1f: %s" % (RG_BOUND, within(to_rg[0], RG_BOUND))) if big else "—",
            r["peak"], "" if r["peak"] <= PEAK_BOUND_KIB else "**over**"))
    ratios = "\n".join(lines)

    lines = ["| list | records | size | kestran | floor | rg | cat |", "|---|---:|---:|---:|---:|---:|---:|"]
    for r in lists:
        if r["ok"]:
            lines.append("| %s | %s | %.1f MB | %s |" % (r["name"], format(r["records"], ","), r["bytes"] / 1e6,
                                                         " | ".join("%.2f" % r["times"][t] for t in TOOLS)))
    times = "\n".join(lines)

    line_ends = rounds_of(work, "line-ends", rounds)
    if line_ends:
        kestran = ratio(line_ends, "kestran LF", "kestran CR LF")
        floor = ratio(line_ends, "floor LF", "floor CR LF")
        median = {c: statistics.median(r[c] for r in line_ends) for c in line_ends[0]}
        lf_table = "\n".join([
            "| 1M records | CR LF | LF only | LF / CR LF | bound |", "|---|---:|---:|---:|---|",
            "| kestran | %.2f ms | %.2f ms | %s | ≤ %.2f: %s |" % (median["kestran CR LF"], median["kestran LF"],
                                                              show_ratio(kestran), LINE_END_BOUND,
                                                              within(kestran[0], LINE_END_BOUND)),
            "| floor | %.2f ms | %.2f ms | %s | |" % (median["floor CR LF"], median["floor LF"], show_ratio(floor))])
    else:
        lf_table = "LF only beside CR LF: not timed, kestran gave another answer than the floor on the LF-only list."

    zeros_table = zeros_of(work, rounds)

    print(ratios + "\n\nMedian times in ms (the median over the rounds of each round's median):\n\n" + times +
          "\n\n" + lf_table + "\n\n" + zeros_table)

    clean = [r for r in lists if r["ok"] and r["shape"] == "clean"]
    if len(clean) > 1:
        svg_lines(clean, os.path.join(out_dir, "run-time.svg"))
    shapes = [dict(r, label=SHAPE_NAMES[r["shape"]].split(":")[0]) for r in lists
              if r["ok"] and r["records"] == 1000000]
    if shapes:
        svg_bars(shapes, os.path.join(out_dir, "shapes.svg"))
    with open(os.path.join(out_dir, "results.md"), "w") as f:
        f.write("# Latest bench/run.sh results\n\n")
        f.write("Written by bench/run.sh on %s UTC.\n\n" % datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"))
        f.write("Machine: %s. Tools: %s.\n\n" % (machine, "; ".join(versions)))
        f.write("%d rounds of %d timed runs per command; a ratio is that of the medians of one round, given as the "
                "median of the rounds (lowest–highest).\n\n" % (rounds, runs))
        f.write(ratios + "\n\nMedian times in ms:\n\n" + times + "\n\n" + lf_table + "\n\n" + zeros_table + "\n\n")
        f.write("![Run time against list size](run-time.svg)\n\n![Run time per shape of list](shapes.svg)\n")


if __name__ == "__main__":
    main()
