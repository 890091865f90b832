# Shared fixtures of the Python module's tests.
import os
import shutil
import subprocess

import numpy as np
import pytest


@pytest.fixture
def rng():
    return np.random.default_rng(27)


@pytest.fixture(scope="session")
def pxv():
    """Runs the pxv tool built beside the module (skips when it is not built)."""
    tool = os.environ.get("PXV_TOOL") or shutil.which("pxv")
    if not tool or not os.path.exists(tool):
        pytest.skip("the pxv tool is not built")

    def run(*args):
        return subprocess.run([tool, "-q", *map(str, args)], check=True, capture_output=True,
                              text=True).stdout
    return run


def parts_picture(rng, shape=(64, 80), count=12):
    """A binary picture of random rectangles and rings (objects with holes)."""
    picture = np.zeros(shape, np.uint8)
    h, w = shape
    for _ in range(count):
        y, x = rng.integers(0, h - 8), rng.integers(0, w - 8)
        dy, dx = rng.integers(3, 12), rng.integers(3, 12)
        picture[y:y + dy, x:x + dx] = 255
        if dy > 5 and dx > 5:
            picture[y + 2:y + dy - 2, x + 2:x + dx - 2] = 0
    return picture
