#!/usr/bin/env python3
"""Turns bench/run.sh's measurements into a table, a page and a plot.

    report.py WORK_DIR OUT_DIR MACHINE TOOL_VERSION...

WORK_DIR holds one hyperfine JSON export per list (NAME.json) and rss.txt
(lines of: name records bytes peak-KiB). Prints the table, and writes
OUT_DIR/results.md and OUT_DIR/run-time.svg (run time against list size,
drawn by hand so that nothing beyond python3 is needed).
"""
import datetime
import json
import math
import os
import sys

TOOLS = ("kestran", "cat", "grep", "rg")
COLOURS = {"kestran": "#d62728", "cat": "#7f7f7f", "grep": "#1f77b4", "rg": "#2ca02c"}


def load(work, name):
    with open(os.path.join(work, name + ".json")) as f:
        results = json.load(f)["results"]
    # Each command is known by its program's name: (median, mean, stddev) in ms.
    return {os.path.basename(r["command"].split()[0]): (r["median"] * 1000, r["mean"] * 1000, r["stddev"] * 1000)
            for r in results}


def ms(times):
    return "%.2f (%.2f ± %.2f)" % times


def svg_plot(rows, path):
    """Log-log lines of median run time against records, one per tool."""
    width, height, left, right, top, bottom = 640, 400, 70, 120, 30, 50
    xs = [r["records"] for r in rows]
    ys = [r["times"][t][0] for r in rows for t in TOOLS]
    x0, x1 = math.log10(min(xs)), math.log10(max(xs))
    y0, y1 = math.floor(math.log10(min(ys))), math.ceil(math.log10(max(ys)))
    if y0 == y1:
        y1 += 1

    def px(x):
        return left + (math.log10(x) - x0) / (x1 - x0) * (width - left - right)

    def py(y):
        return height - bottom - (math.log10(y) - y0) / (y1 - y0) * (height - top - bottom)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="12">' % (width, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="18" font-size="14">Median time of a run against list size</text>' % left]
    for exponent in range(y0, y1 + 1):
        for step in (1, 2, 5):
            value = step * 10 ** exponent
            if value > 10 ** y1:
                break
            y = py(value)
            out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (left, width - right, y, y))
            out.append('<text x="%d" y="%.1f" text-anchor="end">%g ms</text>' % (left - 6, y + 4, value))
    for x in xs:
        out.append('<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="#ddd"/>' % (px(x), px(x), top, height - bottom))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s records</text>' % (px(x), height - bottom + 18,
                                                                                   format(x, ",")))
    for index, tool in enumerate(TOOLS):
        points = " ".join("%.1f,%.1f" % (px(r["records"]), py(r["times"][tool][0])) for r in rows)
        colour = COLOURS[tool]
        out.append('<polyline fill="none" stroke="%s" stroke-width="2" points="%s"/>' % (colour, points))
        for r in rows:
            out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (px(r["records"]), py(r["times"][tool][0]),
                                                                          colour))
        y = top + 20 + 18 * index
        out.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="%s" stroke-width="2"/>' %
                   (width - right + 12, width - right + 32, y, y, colour))
        out.append('<text x="%d" y="%d">%s</text>' % (width - right + 38, y + 4, tool))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    work, out_dir, machine = sys.argv[1:4]
    versions = sys.argv[4:]
    lists = []
    with open(os.path.join(work, "rss.txt")) as f:
        for line in f:
            name, records, size, peak = line.split()
            lists.append({"name": name, "records": int(records), "bytes": int(size), "peak": int(peak),
                          "times": load(work, name)})

    lines = []
    tiny = [r for r in lists if r["name"] == "tiny"]
    big = [r for r in lists if r["name"] != "tiny"]
    lines.append("| list | records | size | kestran | cat | grep | rg | kestran/cat | kestran/grep | "
                 "kestran/rg | kestran peak RSS |")
    lines.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in big:
        t = r["times"]
        k = t["kestran"][0]
        lines.append("| %s | %s | %.1f MB | %s | %s | %s | %s | %.2f | %.2f | %.2f | %d KiB |" % (
            r["name"], format(r["records"], ","), r["bytes"] / 1e6, ms(t["kestran"]), ms(t["cat"]), ms(t["grep"]),
            ms(t["rg"]), k / t["cat"][0], k / t["grep"][0], k / t["rg"][0], r["peak"]))
    lines.append("")
    for r in tiny:
        t = r["times"]
        lines.append("Tiny list (%d records): kestran %s ms, /bin/true %s ms, ratio of the medians %.2f; "
                     "peak RSS %d KiB." % (
            r["records"], ms(t["kestran"]), ms(t["true"]), t["kestran"][0] / t["true"][0], r["peak"]))
    by_name = {r["name"]: r for r in lists}
    if "10k" in by_name and "1M" in by_name:
        lines.append("Peak RSS, 1M records less 10k records: %d KiB." % (by_name["1M"]["peak"] - by_name["10k"]["peak"]))
    table = "\n".join(lines)
    print(table)

    clean = [r for r in big if not r["name"].endswith("messy")]
    svg_plot(clean, os.path.join(out_dir, "run-time.svg"))
    with open(os.path.join(out_dir, "results.md"), "w") as f:
        f.write("# Latest bench/run.sh results\n\n")
        f.write("Written by bench/run.sh on %s UTC.\n\n" % datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"))
        f.write("Machine: %s. Tools: %s.\n\n" % (machine, "; ".join(versions)))
        f.write("Times in ms: median of the runs (mean ± standard deviation); ratios of the medians, which a "
                "busy machine's stray slow runs do not move.\n\n")
        f.write(table + "\n\n![Run time against list size](run-time.svg)\n")


if __name__ == "__main__":
    main()
