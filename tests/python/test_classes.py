# The library's classes under their own names give what the functions give.
import numpy as np
import pytest

import pxvision as px
from conftest import parts_picture


def test_image_filter_and_morphology_objects(rng):
    a = rng.integers(0, 256, (30, 40), dtype=np.uint8)
    src, dst = px.CPxImage(a), px.CPxImage()
    f = px.CPxImageFilter(dst, src)
    assert f.FilterDirect(px.PXIP_MEDIAN, 3) == 1 and f.GetResult() == 1
    assert np.array_equal(dst.array, px.filter(a, "median", 3))
    assert f.FilterDirect(99999) == 1 and f.GetResult() == 0  # unknown operation: result 0
    morph_dst = px.CPxImage(a)
    m = px.CPxIPMorphology(morph_dst, src)
    assert m.Dilate(5) == 1 and m.Dilate(0) == 0
    assert np.array_equal(morph_dst.array, px.morph(a, "dilate", 5))


def test_label_object_and_histogram_object(rng):
    picture = parts_picture(rng)
    source = px.CPxBImage(picture)
    label = px.CPxLabel()
    total = label.Create(source, px.NEIGHBOR_8, 3, 1, 255)
    labels, components = px.label(picture, neighbor=8, min_size=3, background=True)
    assert total == len(components) and label.GetObjectCount() == sum(not c.background for c in components)
    for c in components:
        x, y, w, h = c.rect
        assert label.GetMER(c.label) == (x, y, x + w, y + h)
        assert label.GetPixelCount(c.label) == c.area
    assert np.array_equal(label.GetIndexImage(), labels)
    grey = rng.integers(0, 256, (30, 40), dtype=np.uint8)
    grey[:, :20] //= 4
    h = px.CPxHistogram()
    h.SetImage(px.CPxImage(grey))
    assert h.GetLength() == 256 and h.GetAt(0) == np.count_nonzero(grey == 0)
    with pytest.raises(IndexError):
        h.GetAt(256)
    ours = px.histogram(grey)
    assert h.FindBestBinPos() == ours.best_bin
    assert (h.GetBestBinPosPrevMaxima(), h.GetBestBinPosNextMaxima()) == ours.best_bin_peaks


def test_every_function_has_a_docstring():
    for name in dir(px):
        item = getattr(px, name)
        if callable(item) and not name.startswith("_"):
            assert item.__doc__ and len(item.__doc__) > 20, name
