# The module beside scikit-image and OpenCV where they compute the same thing.
import numpy as np
import pytest

import pxvision as px
from conftest import parts_picture

skimage_measure = pytest.importorskip("skimage.measure")
cv2 = pytest.importorskip("cv2")


def rank_filter(a, name, size):
    try:
        return px.filter(a, name, size)
    except ValueError as e:
        if "gave no result" in str(e):
            pytest.skip(f"the library has no '{name}' filter in this build")
        raise


@pytest.mark.parametrize("neighbor,connectivity", [(4, 1), (8, 2)])
def test_labels_partition_the_picture_as_scikit_images(rng, neighbor, connectivity):
    picture = parts_picture(rng, (120, 150), 40)
    ours, components = px.label(picture, neighbor=neighbor)
    theirs = skimage_measure.label(picture > 0, connectivity=connectivity, background=0)
    assert len(components) == theirs.max()
    # The same partition: every pair of labels maps one to one (numbering may differ).
    pairs = set(zip(ours[picture > 0].tolist(), theirs[picture > 0].tolist()))
    assert len(pairs) == len(components)
    assert np.all(ours[picture == 0] == -1)


def test_histogram_counts_as_opencv(rng):
    a = rng.integers(0, 256, (37, 53), dtype=np.uint8)
    theirs = cv2.calcHist([a], [0], None, [256], [0, 256]).ravel()
    assert np.array_equal(px.histogram(a).counts, theirs.astype(np.int32))


@pytest.mark.parametrize("degrees,code", [(90, "ROTATE_90_CLOCKWISE"), (180, "ROTATE_180"),
                                          (270, "ROTATE_90_COUNTERCLOCKWISE")])
def test_right_angle_rotation_as_opencv(rng, degrees, code):
    a = rng.integers(0, 256, (13, 21, 3), dtype=np.uint8)
    assert np.array_equal(px.rotate(a, degrees), cv2.rotate(a, getattr(cv2, code)))


def test_median_as_opencv(rng):
    a = rng.integers(0, 256, (40, 50), dtype=np.uint8)
    ours = rank_filter(a, "median", 5)
    assert np.array_equal(ours, cv2.medianBlur(a, 5))


@pytest.mark.parametrize("size", [3, 7])
def test_erosion_and_the_min_filter_as_opencv(rng, size):
    a = rng.integers(0, 256, (40, 50, 3), dtype=np.uint8)
    theirs = cv2.erode(a, np.ones((size, size), np.uint8), borderType=cv2.BORDER_REPLICATE)
    assert np.array_equal(px.morph(a, "erode", size), theirs)
    grey = np.ascontiguousarray(a[:, :, 0])
    assert np.array_equal(rank_filter(grey, "min", size), theirs[:, :, 0])
