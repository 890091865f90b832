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

# name, operation, size, side, calls per timed batch (the median of 31 batches is reported)
CASES = [("tiny", "smooth", 3, 8, 2000), ("median", "median", 5, 2048, 1),
         ("gauss", "gauss", 5, 2048, 4)]


def cpp_median(build, case, threads):
    """The C++ median of one case, measured just before the Python one (the machine's load
    drifts), or None when the operation is not in this build."""
    program = os.path.join(build, "bench", "pxv_bench_binding")
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=15",
                          f"--benchmark_filter=case:{case}/threads:{threads}/"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median" and not b.get("error_occurred"):
            return b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
    return None


def python_median(call, rounds, batches=31):
    times = []
    for _ in range(batches):
        start = time.perf_counter()
        for _ in range(rounds):
            call()
        times.append((time.perf_counter() - start) / rounds)
    return statistics.median(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    rng = np.random.default_rng(11)
    print(f"{'case':8} {'threads':>7} {'C++':>12} {'Python':>12} {'array in':>12} {'binding':>10}")
    for index, (name, op, size, side, rounds) in enumerate(CASES):
        array = rng.integers(0, 256, (side, side), dtype=np.uint8)
        image = px.CPxImage(array)
        for threads in (1, 0):
            theirs = cpp_median(build, index, threads)
            if theirs is None:
                print(f"{name:8} {threads or 'all':>7}  (no such operation in this build)")
                continue
            px.set_threads(threads)
            ours = python_median(lambda: px.filter(image, op, size), rounds)
            copied = python_median(lambda: px.filter(array, op, size), rounds)
            print(f"{name:8} {threads or 'all':>7} {theirs * 1e6:10.2f}us {ours * 1e6:10.2f}us "
                  f"{copied * 1e6:10.2f}us {(ours - theirs) * 1e6:8.2f}us ({ours / theirs - 1:+.1%})")
    px.set_threads(0)


if __name__ == "__main__":
    main()
