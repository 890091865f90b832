#!/usr/bin/python3
"""Runs every benchmark program (build/<preset>/bench/pxv_bench_*) with JSON output and writes
bench/REPORT.md: one table of the side-by-side figures, operator by operator, with the machine
and the date it was measured on.

A row is every benchmark that reports a `ratio` counter (pxvision time / OpenCV time, timed in
the same loop). Operator, size and format come from the benchmark's label
("op=...;size=WxH;format=...", set by pxbench::SideBySide with a pxbench::Figure); benchmarks
without one are named from their program, name and arguments (op:N is looked up in the
program's `enum Op`). The memcpy column is our time over a memcpy of the source's bytes timed in
the same loop (counter memcpy_ratio); without it, over the program's own memcpy benchmark with
the same thread count (marked *).

    bench/report.py [--build build/release] [--out bench/REPORT.md] [--short] [--filter REGEX]
"""
import argparse
import datetime
import glob
import json
import os
import platform
import re
import subprocess
import sys
import tempfile

SHORT_MIN_TIME = 0.02  # seconds per benchmark in the short run
FULL_MIN_TIME = 0.1


def processor_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def git_commit(root):
    try:
        out = subprocess.run(["git", "-C", root, "log", "-1", "--format=%h %cI"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return out or "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def run_program(path, min_time, name_filter):
    """The program's JSON results (written to a file: some programs also print to stdout)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = [path, "--benchmark_out=" + out.name, "--benchmark_out_format=json",
               "--benchmark_min_time=%g" % min_time]
        if name_filter:
            cmd.append("--benchmark_filter=" + name_filter)
        proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            data = json.load(open(out.name))
        except ValueError:
            data = None
    if proc.returncode != 0 or data is None:
        sys.stderr.write("%s failed (%d): %s\n" % (path, proc.returncode, proc.stderr[-500:]))
        return None
    return data


def name_args(name):
    """BM_X/threads:8/op:2/real_time -> ("X", {"threads": "8", "op": "2"}, [positional])."""
    parts = name.split("/")
    base = re.sub(r"^BM_", "", parts[0])
    args, positional = {}, []
    for p in parts[1:]:
        if p in ("real_time", "process_time") or p.startswith(("min_time:", "iterations:")):
            continue
        if ":" in p:
            k, v = p.split(":", 1)
            args[k] = v
        else:
            positional.append(p)
    return base, args, positional


def op_names(source):
    """Value -> name of the `enum Op { kA = 0, kB, ... }` in a benchmark's source, if any."""
    m = re.search(r"enum\s+(?:class\s+)?Op\s*(?::\s*\w+\s*)?\{([^}]*)\}", source)
    if not m:
        return {}
    names, value = {}, -1
    for item in m.group(1).split(","):
        item = re.sub(r"//.*", "", item).strip()
        if not item:
            continue
        if "=" in item:
            key, val = [t.strip() for t in item.split("=", 1)]
            try:
                value = int(val, 0)
            except ValueError:
                value += 1
        else:
            key, value = item, value + 1
        names[str(value)] = re.sub(r"^k", "", key)
    return names


def default_side(source):
    m = re.search(r"constexpr\s+int\s+kSide\s*=\s*(\d+)\s*;", source)
    return m.group(1) if m else ""


FORMAT_OF_CHANNELS = {"1": "PXCM_GRAY8", "3": "PXCM_RGB24"}


def describe(program, bench, source):
    """(operator, size, format) of a benchmark entry."""
    label = bench.get("label", "")
    fields = dict(kv.split("=", 1) for kv in label.split(";") if "=" in kv)
    if "op" in fields:
        return fields["op"], fields.get("size", ""), fields.get("format", "")
    base, args, positional = name_args(bench["name"])
    ops = op_names(source)
    words = [base.replace("SideBySide", "").strip("_") or program]
    for k, v in args.items():
        if k in ("threads", "side", "ch"):
            continue
        words.append(ops.get(v, v) if k == "op" else "%s:%s" % (k, v))
    words += positional
    side = args.get("side") or default_side(source)
    size = "%sx%s" % (side, side) if side else ""
    return " ".join(w for w in words if w), size, FORMAT_OF_CHANNELS.get(args.get("ch"), "")


def ms_per_iteration(bench):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench.get("time_unit", "ns")]
    return bench["real_time"] * scale


def our_ms(bench):
    if "ms" in bench:
        return bench["ms"]
    r = bench["ratio"]  # the loop timed both: split its time by the ratio
    return ms_per_iteration(bench) * r / (1.0 + r)


def memcpy_ratio(bench, memcpys):
    """(ratio, from_same_loop) or (None, False)."""
    if "memcpy_ratio" in bench:
        return bench["memcpy_ratio"], True
    _, args, _ = name_args(bench["name"])
    best = None
    for m in memcpys:
        _, margs, _ = name_args(m["name"])
        if margs.get("threads", "1") != args.get("threads", "1"):
            continue
        if any(k in margs and k in args and margs[k] != args[k] for k in ("side", "ch")):
            continue
        best = m
        break
    if best is None:
        return None, False
    return our_ms(bench) / ms_per_iteration(best), False


def collect(build, min_time, name_filter, root):
    rows, silent = [], []
    context = None
    for path in sorted(glob.glob(os.path.join(build, "bench", "pxv_bench_*"))):
        if not os.access(path, os.X_OK) or os.path.isdir(path):
            continue
        program = os.path.basename(path)[len("pxv_bench_"):]
        sys.stderr.write("running %s\n" % program)
        data = run_program(path, min_time, name_filter)
        if data is None:
            silent.append(program + " (failed)")
            continue
        context = context or data.get("context")
        try:
            with open(os.path.join(root, "bench", program + ".cpp")) as f:
                source = f.read()
        except OSError:
            source = ""
        benches = [b for b in data.get("benchmarks", []) if b.get("run_type") != "aggregate"]
        memcpys = [b for b in benches if "Memcpy" in b["name"] and "ratio" not in b]
        found = 0
        for b in benches:
            if "ratio" not in b and not b.get("error_occurred"):
                continue
            if b.get("error_occurred") and "SideBySide" not in b["name"] and "Ratio" not in b["name"]:
                continue
            found += 1
            op, size, fmt = describe(program, b, source)
            threads = name_args(b["name"])[1].get("threads", "1")
            row = {"program": program, "op": op, "size": size, "format": fmt,
                   "threads": int(threads) if threads.isdigit() else threads}
            if b.get("error_occurred"):
                row["error"] = b.get("error_message", "failed")
            else:
                row["mpix"] = b.get("Mpix")
                row["ratio"] = b["ratio"]
                row["memcpy"], row["same_loop"] = memcpy_ratio(b, memcpys)
            rows.append(row)
        if not found:
            silent.append(program)
    return rows, silent, context


def size_key(size):
    m = re.match(r"(\d+)x(\d+)", size)
    return (int(m.group(1)) * int(m.group(2))) if m else 0


def fmt_num(v, digits):
    return "" if v is None else ("%.*f" % (digits, v))


def write_report(rows, silent, context, out, min_time, root, short):
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    load = context.get("load_avg") if context else None
    lines = [
        "# Benchmarks beside OpenCV",
        "",
        "Generated by `make bench-report` (bench/report.py); do not edit by hand.",
        "",
        "- Machine: %s, %d cores (%s)" % (processor_model(), os.cpu_count() or 0,
                                         platform.machine()),
        "- Date: %s; commit %s" % (now, git_commit(root)),
        "- Run: %s, at least %g s per benchmark; load average at start %s" % (
            "short" if short else "full", min_time,
            ", ".join("%.1f" % x for x in load) if load else "unknown"),
        "",
        "× OpenCV is pxvision time / OpenCV time for the same work, both libraries on the same",
        "thread count, timed alternately in one loop (at most 1.0: pxvision is as fast or faster).",
        "× memcpy is pxvision time / the time of a memcpy of the source's bytes on the same thread",
        "count, timed in the same loop (* : from the program's separate memcpy benchmark). Both",
        "ratios are measured in one run and hold under the machine's load; Mpix/s (pxvision's",
        "pixels per second, of the output where the operator changes the size) moves with it.",
        "",
        "| Operator | Size | Format | Threads | Mpix/s | × OpenCV | × memcpy |",
        "|---|---|---|---:|---:|---:|---:|",
    ]
    order = {}
    for r in rows:
        order.setdefault((r["program"], r["op"]), len(order))
    rows.sort(key=lambda r: (order[(r["program"], r["op"])], size_key(r["size"]), r["format"],
                             str(r["threads"]).zfill(4)))
    for r in rows:
        name = "%s: %s" % (r["program"], r["op"])
        if "error" in r:
            lines.append("| %s | %s | %s | %s | | failed: %s | |" % (
                name, r["size"], r["format"], r["threads"], r["error"].replace("|", "/")))
            continue
        mem = fmt_num(r["memcpy"], 2) + ("" if r["same_loop"] or r["memcpy"] is None else " *")
        lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            name, r["size"], r["format"], r["threads"], fmt_num(r["mpix"], 0),
            fmt_num(r["ratio"], 2), mem))
    behind = [r for r in rows if "error" not in r and r["threads"] == 1 and r["ratio"] > 1.0]
    if behind:
        lines += ["", "Behind OpenCV on one thread (× OpenCV above 1.0):", ""]
        lines += ["- %s: %s %s %s, %.2f ×" % (r["program"], r["op"], r["size"], r["format"],
                                              r["ratio"]) for r in behind]
    failed = [r for r in rows if "error" in r]
    if failed:
        lines += ["", "Figures whose check failed (the two libraries did not compute the same "
                  "thing): %d." % len(failed)]
    if silent:
        lines += ["", "Programs without a side-by-side figure: " + ", ".join(silent) + "."]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build", "release"))
    ap.add_argument("--out", default=os.path.join(root, "bench", "REPORT.md"))
    ap.add_argument("--short", action="store_true", help="a few minutes: shorter timings")
    ap.add_argument("--filter", default="", help="benchmark name regex passed to every program")
    a = ap.parse_args()
    min_time = SHORT_MIN_TIME if a.short else FULL_MIN_TIME
    rows, silent, context = collect(a.build, min_time, a.filter, root)
    if not rows and not silent:
        sys.exit("no benchmark programs under %s/bench (is Google Benchmark installed?)" % a.build)
    write_report(rows, silent, context, a.out, min_time, root, a.short)
    print("wrote %s (%d figures)" % (a.out, len(rows)))


if __name__ == "__main__":
    main()
