# Images and numpy: views without a copy, arrays with one copy, areas of interest, files and
# the exceptions of bad input.
import os

import numpy as np
import pytest

import pxvision as px

FORMATS = [  # dtype, channels (0: a 2-D array), colour model
    (np.uint8, 0, "PXCM_GRAY8"), (np.uint8, 3, "PXCM_RGB24"), (np.uint8, 4, "PXCM_RGBA32"),
    (np.uint16, 0, "PXCM_GRAY16"), (np.uint16, 3, "PXCM_RGB48"), (np.uint16, 4, "PXCM_RGBA64"),
    (np.float32, 0, "PXCM_FLOAT32"), (np.float32, 3, "PXCM_FLOAT96"),
    (np.float32, 4, "PXCM_FLOAT128"), (np.float64, 0, "PXCM_DOUBLE64"), (np.int32, 0, "PXCM_INT32"),
]


def random_array(rng, dtype, channels, shape=(7, 5)):
    full = shape + ((channels,) if channels else ())
    if np.issubdtype(dtype, np.integer):
        return rng.integers(0, np.iinfo(dtype).max, full, dtype=dtype, endpoint=True)
    return rng.standard_normal(full).astype(dtype)


@pytest.mark.parametrize("dtype,channels,model", FORMATS)
def test_round_trip_copies_once_and_views_without_copy(rng, dtype, channels, model):
    # 5 columns: rows of 1- and 3-byte pixels are padded, so the view must use the stride.
    a = random_array(rng, dtype, channels)
    image = px.CPxImage(a)
    assert image.model == model and image.shape == a.shape[:2]
    view = image.array
    assert view.dtype == a.dtype and view.shape == a.shape
    assert np.array_equal(view, a)
    assert not np.shares_memory(view, a)            # the image holds its own copy
    assert view.strides[0] == -image.GetDataWidthBytes()  # top-down over bottom-up rows
    again = np.asarray(image)
    assert np.shares_memory(view, again)            # every view is the same pixels
    view[0, 0] = view[-1, -1]
    assert np.array_equal(again[0, 0], a[-1, -1])


def test_non_contiguous_and_bool_arrays_convert():
    a = np.arange(60, dtype=np.uint8).reshape(6, 10)
    assert np.array_equal(px.CPxImage(a[::2, ::3]).array, a[::2, ::3])
    assert np.array_equal(px.CPxImage(np.asfortranarray(a)).array, a)
    mask = a % 3 == 0
    assert np.array_equal(px.CPxImage(mask).array, np.where(mask, 255, 0))


def test_result_view_passed_back_is_used_without_copy():
    image = px.CPxImage(np.full((4, 6), 7, np.uint8))
    smooth = px.filter(image.array, "smooth", 3)
    assert isinstance(smooth.base, px.CPxImage)
    # A view of a whole image is that image: its own area of interest applies.
    source = px.CPxImage(np.arange(48, dtype=np.uint8).reshape(6, 8))
    source.SetAOI((1, 1, 3, 2))
    only = px.filter(source.array, "smooth", 3)
    assert np.array_equal(only[1:3, 1:4], px.filter(source.array, "smooth", 3, aoi=None)[1:3, 1:4])
    outside = np.ones(only.shape, bool)
    outside[1:3, 1:4] = False
    assert np.array_equal(only[outside], source.array[outside])
    # A part of a view is copied as an array of its own (the whole of it is filtered).
    part = px.filter(source.array[2:5], "smooth", 3)
    assert part.shape == (3, 8) and np.array_equal(part, px.filter(source.array[2:5].copy(), "smooth", 3))


def test_areas_of_interest_in_three_forms_give_the_same_result(rng):
    a = rng.integers(0, 256, (24, 32), dtype=np.uint8)
    everywhere = px.filter(a, "smooth", 3)
    rects = [(2, 3, 10, 6), (14, 10, 12, 9)]
    mask = np.zeros(a.shape, bool)
    for x, y, w, h in rects:
        mask[y:y + h, x:x + w] = True
    for aoi in (rects, mask, mask.astype(np.uint8) * 255):
        out = px.filter(a, "smooth", 3, aoi=aoi)
        assert np.array_equal(out[mask], everywhere[mask])
        assert np.array_equal(out[~mask], a[~mask])
    one = px.filter(a, "smooth", 3, aoi=rects[0])
    assert np.array_equal(one[3:9, 2:12], everywhere[3:9, 2:12])
    assert np.array_equal(one[9:], a[9:])


def test_area_of_interest_of_a_call_leaves_the_callers_image_alone():
    image = px.CPxImage(np.zeros((10, 10), np.uint8))
    image.SetAOI((0, 0, 5, 5))
    px.filter(image, "smooth", 3, aoi=(2, 2, 6, 6))
    px.threshold(image, 0, aoi=[(1, 1, 2, 2)])
    assert image.GetAOIRect() == (0, 0, 5, 5)
    mask = image.GetAOIMask()
    assert mask.dtype == bool and mask.sum() == 25


@pytest.mark.parametrize("call,message", [
    (lambda: px.CPxImage(np.zeros((4, 4, 3), np.float64)), "no image holds"),
    (lambda: px.CPxImage(np.zeros(5, np.uint8)), "2 or 3 dimensions"),
    (lambda: px.CPxImage(np.zeros((0, 4), np.uint8)), "at least one row"),
    (lambda: px.filter(np.zeros((4, 4), np.uint8), "blur"), "unknown filter operation 'blur'"),
    (lambda: px.filter([[1, 2]], "smooth"), "must be a numpy array or a CPxImage, not list"),
    (lambda: px.filter(np.zeros((4, 4), np.uint8), "smooth", aoi=(10, 10, 2, 2)), "outside"),
    (lambda: px.filter(np.zeros((4, 4), np.uint8), "smooth", aoi=(0, 0, 0, 2)), "positive"),
    (lambda: px.filter(np.zeros((4, 4), np.uint8), "smooth", aoi=np.ones((3, 4), bool)), "shape"),
    (lambda: px.filter(np.zeros((4, 4), np.uint8), "smooth", aoi=np.zeros((4, 4), bool)), "no pixel"),
    (lambda: px.label(np.zeros((4, 4), np.uint8), neighbor=6), "neighbor is 4 or 8"),
    (lambda: px.label(np.zeros((4, 4, 3), np.uint8)), "one channel"),
    (lambda: px.convert(np.zeros((4, 4), np.float32), "rgb24"), "no conversion"),
    (lambda: px.hough(np.zeros((4, 4), np.uint16)), "8-bit grey"),
    (lambda: px.kmeans(np.array([[1.0, np.nan]]), 1), "not finite"),
    (lambda: px.save("x.gif", np.zeros((4, 4), np.uint8)), "extension"),
    (lambda: px.save("x.png", np.zeros((4, 4), np.float32)), ""),
])
def test_bad_arguments_raise_value_error_with_the_reason(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_file_errors_raise_os_error_and_limits_memory_error(tmp_path):
    with pytest.raises(OSError, match="nowhere.png"):
        px.load(str(tmp_path / "nowhere.png"))
    garbage = tmp_path / "garbage.bmp"
    garbage.write_bytes(b"BM" + bytes(100))
    with pytest.raises(OSError):
        px.load(str(garbage))
    # A bitmap header announcing 100000 x 100000 pixels: refused before any allocation.
    header = bytearray(54)
    header[0:2] = b"BM"
    header[10:14] = (54).to_bytes(4, "little")
    header[14:18] = (40).to_bytes(4, "little")
    header[18:22] = header[22:26] = (100000).to_bytes(4, "little")
    header[26:28] = (1).to_bytes(2, "little")
    header[28:30] = (24).to_bytes(2, "little")
    huge = tmp_path / "huge.bmp"
    huge.write_bytes(bytes(header))
    with pytest.raises(MemoryError):
        px.load(str(huge))
    # An array of 10^10 pixels (a broadcast view: no memory behind it) is refused by size.
    with pytest.raises(MemoryError, match="100000 x 100000 PXCM_GRAY8 image does not fit"):
        px.filter(np.broadcast_to(np.uint8(0), (100000, 100000)), "smooth")


@pytest.mark.parametrize("ext", ["png", "bmp", "tif"])
@pytest.mark.parametrize("dtype,channels", [(np.uint8, 0), (np.uint8, 3), (np.uint16, 0)])
def test_files_round_trip(tmp_path, rng, ext, dtype, channels):
    if ext == "bmp" and dtype == np.uint16:
        pytest.skip("a bitmap file holds 16-bit grey as 5-5-5 colour")
    a = random_array(rng, dtype, channels, (9, 11))
    path = str(tmp_path / ("image." + ext))
    px.save(path, a)
    assert np.array_equal(px.load(path), a)
