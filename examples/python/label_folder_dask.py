#!/usr/bin/python3
"""Labels every image of a folder in parallel with Dask and prints one line per file.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/python/label_folder_dask.py DIR

Each file is one task: load, automatic threshold, labelling of the objects of at least
--min-size pixels. Dask runs the tasks on a pool of worker processes on this machine
(--scheduler threads works too, since pxvision releases the GIL); pointed at a cluster with
dask.distributed the same graph runs on many machines. pxvision needs no engine of its own:
a task is a plain function call.
"""
import argparse
import os
import sys

import dask
import numpy as np

import pxvision

IMAGE_EXTENSIONS = (".png", ".bmp", ".tif", ".tiff", ".jpg", ".jpeg")


@dask.delayed
def count_objects(path, min_size):
    try:
        image = pxvision.load(path)
        if image.ndim == 3 or image.dtype != np.uint8:
            image = pxvision.convert(image, "gray8", scale=True)
        binary = pxvision.threshold(image)  # the histogram's best bin
    except (OSError, ValueError) as e:  # unreadable, or no two populations to separate
        return path, None, str(e)
    _, objects = pxvision.label(binary, neighbor=8, min_size=min_size)
    areas = [o.area for o in objects]
    return path, len(objects), f"mean area {np.mean(areas):.1f}" if areas else "no objects"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--min-size", type=int, default=10)
    parser.add_argument("--scheduler", default="processes", choices=["processes", "threads"])
    args = parser.parse_args()
    paths = sorted(os.path.join(args.folder, f) for f in os.listdir(args.folder)
                   if f.lower().endswith(IMAGE_EXTENSIONS))
    if not paths:
        sys.exit(f"no images in {args.folder}")
    pxvision.set_threads(1)  # parallel across files, not inside each one
    tasks = [count_objects(p, args.min_size) for p in paths]
    for path, count, note in dask.compute(*tasks, scheduler=args.scheduler):
        print(f"{os.path.basename(path)}: {'-' if count is None else count} objects, {note}")


if __name__ == "__main__":
    main()
