# The Dask example labels a folder of pictures in worker processes as a single call would.
import os
import subprocess
import sys

import numpy as np
import pytest

import pxvision as px
from conftest import parts_picture

pytest.importorskip("dask")
EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python",
                       "label_folder_dask.py")


def test_dask_example_counts_the_objects_of_every_file(rng, tmp_path):
    expected = {}
    for i in range(3):
        picture = np.where(parts_picture(rng, (60, 70), 6 + 3 * i) > 0, 220, 30).astype(np.uint8)
        px.save(str(tmp_path / f"p{i}.png"), picture)
        expected[f"p{i}.png"] = len(px.label(px.threshold(picture), min_size=10)[1])
    out = subprocess.run([sys.executable, EXAMPLE, str(tmp_path)], check=True,
                         capture_output=True, text=True, env=dict(os.environ)).stdout
    got = {line.split(":")[0]: int(line.split()[1]) for line in out.splitlines()}
    assert got == expected
