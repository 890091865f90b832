#!/usr/bin/python3
"""The Python module's cost per call beside the same calls from C++ (bench/binding.cpp).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_binding.py build/release

Prints the median time of each case from Python (the input as a CPxImage, and as a numpy array
that is copied once) and from C++, and the difference: the binding's own cost per call.
"""
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

import pxvision as px

CASES = [("tiny", "smooth", 3, 8, 20000), ("median", "median", 5, 2048, 15),
         ("gauss", "gauss", 5, 2048, 15)]


def cpp_medians(build):
    program = os.path.join(build, "bench", "pxv_bench_binding")
    out = subprocess.run([program, "--benchmark_format=json"], check=True, capture_output=True,
                         text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median" and not b.get("error_occurred"):
            case, threads = (int(p.split(":")[1]) for p in b["run_name"].split("/")[1:3])
            medians[(case, threads)] = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
    return medians


def python_median(call, rounds, batches=5):
    times = []
    for _ in range(batches):
        start = time.perf_counter()
        for _ in range(rounds):
            call()
        times.append((time.perf_counter() - start) / rounds)
    return statistics.median(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    cpp = cpp_medians(build)
    rng = np.random.default_rng(11)
    print(f"{'case':8} {'threads':>7} {'C++':>12} {'Python':>12} {'array in':>12} {'binding':>10}")
    for index, (name, op, size, side, rounds) in enumerate(CASES):
        array = rng.integers(0, 256, (side, side), dtype=np.uint8)
        image = px.CPxImage(array)
        for threads in (1, 0):
            if (index, threads) not in cpp:
                print(f"{name:8} {threads or 'all':>7}  (no such operation in this build)")
                continue
            px.set_threads(threads)
            ours = python_median(lambda: px.filter(image, op, size), rounds)
            copied = python_median(lambda: px.filter(array, op, size), rounds)
            theirs = cpp[(index, threads)]
            print(f"{name:8} {threads or 'all':>7} {theirs * 1e6:10.2f}us {ours * 1e6:10.2f}us "
                  f"{copied * 1e6:10.2f}us {(ours - theirs) * 1e6:8.2f}us ({ours / theirs - 1:+.1%})")
    px.set_threads(0)


if __name__ == "__main__":
    main()
