# Every capability against the same call of the C++ library through the pxv tool: the module
# must hand the library the same pixels and settings and return what it computed.
import re

import numpy as np
import pytest

import pxvision as px
from conftest import parts_picture


@pytest.fixture
def grey(rng, tmp_path):
    a = rng.integers(0, 256, (48, 61), dtype=np.uint8)
    a[10:30, 15:40] //= 3  # two populations, so the histogram has a best bin
    path = tmp_path / "grey.png"
    px.save(str(path), a)
    return a, path


@pytest.mark.parametrize("pxv_args,call", [
    (["filter", "sobel", 3, 2], lambda a: px.filter(a, "sobel", 3, 2)),
    (["filter", "gauss", 5], lambda a: px.filter(a, "gauss", 5)),
    (["filter", "kirsch"], lambda a: px.filter(a, "kirsch")),
    (["filter", "sharpen", 3, "--aoi", "5,6,20,10"], lambda a: px.filter(a, "sharpen", 3, aoi=(5, 6, 20, 10))),
    (["threshold", 60, 200], lambda a: px.threshold(a, 60, 200)),
    (["threshold", "--auto", "--tiles", 3], lambda a: px.threshold(a, tiles=3)),
    (["rotate", 90], lambda a: px.rotate(a, 90)),
    (["rotate", 33.5], lambda a: px.rotate(a, 33.5)),
    (["resize", 30, 70, "--bilinear"], lambda a: px.resize(a, 30, 70, bilinear=True)),
    (["resize", 100, 20], lambda a: px.resize(a, 100, 20)),
    (["convert", "--to", "rgb24"], lambda a: px.convert(a, "rgb24")),
    (["filter", "median", 5], lambda a: px.filter(a, "median", 5)),
    (["morph", "erode", 4, "--aoi", "3,4,30,20"], lambda a: px.morph(a, "erode", 4, aoi=(3, 4, 30, 20))),
    (["morph", "close", 5], lambda a: px.morph(a, "close", 5)),
    (["morph", "thin"], lambda a: px.morph(a, "thin")),
    (["pick", "20,20", "--tolerance", 40, "--neighbor", 8], lambda a: px.pick(a, (20, 20), 40, neighbor=8)),
    (["pick", "3,3", "--global"], lambda a: px.pick(a, (3, 3), contiguous=False)),
    (["pattern", "plane5"], lambda a: px.pattern(a, "plane5")),
    (["pattern", "plane8"], lambda a: px.pattern(a, "plane8")),
])
def test_image_results_equal_the_tools(pxv, grey, tmp_path, pxv_args, call):
    a, path = grey
    out = tmp_path / "out.png"
    pxv(pxv_args[0], path, out, *pxv_args[1:])
    assert np.array_equal(call(a), px.load(str(out)))


def test_colour_to_grey_equals_the_tool(pxv, rng, tmp_path):
    rgb = rng.integers(0, 256, (20, 30, 3), dtype=np.uint8)
    px.save(str(tmp_path / "rgb.png"), rgb)
    pxv("convert", tmp_path / "rgb.png", tmp_path / "g.png", "--to", "gray8")
    assert np.array_equal(px.convert(rgb, "gray8"), px.load(str(tmp_path / "g.png")))


def rows_of(text, pattern):
    return [tuple(int(v) for v in m) for m in re.findall(pattern, text)]


def test_label_lists_the_tools_objects_and_a_consistent_label_image(pxv, rng, tmp_path):
    picture = parts_picture(rng)
    px.save(str(tmp_path / "b.png"), picture)
    text = pxv("label", tmp_path / "b.png", "--neighbor", 4, "--min-size", 5, "--background")
    expected = rows_of(text, r"(\d+)  (?:object|background)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(\d+)")
    labels, components = px.label(picture, neighbor=4, min_size=5, background=True)
    got = [(c.label, c.rect[0], c.rect[1], c.rect[0] + c.rect[2], c.rect[1] + c.rect[3], c.area)
           for c in components]
    assert got == expected
    for c in components:  # the label image agrees with the list
        assert np.count_nonzero(labels == c.label) == c.area


def test_segment_gives_the_tools_tree(pxv, rng, tmp_path):
    picture = parts_picture(rng)
    px.save(str(tmp_path / "b.png"), picture)
    text = pxv("segment", tmp_path / "b.png", "--min-size", 4, "--fill-holes")
    expected = rows_of(text, r"(?m)^\s*(\d+)  (?:object \d+|background|segment)\s+(?:\d+\s+){4}(\d+)\s+(-?\d+)")
    tree = px.segment(picture, min_size=4, fill_holes=True)
    assert [(s.id, s.area, s.parent) for s in tree] == expected
    for s in tree:
        for child in s.children:
            assert tree[child].parent == s.id
        assert len(s.boundary) > 0


def test_histogram_best_bin_and_peaks_equal_the_tools(pxv, grey):
    a, path = grey
    text = pxv("histogram", path)
    h = px.histogram(a)
    assert np.array_equal(h.counts, np.bincount(a.ravel(), minlength=256))
    best = re.search(r"best bin\s+(\d+), between peaks at (\d+) and (\d+)", text)
    assert (h.best_bin, *h.best_bin_peaks) == tuple(int(v) for v in best.groups())
    peaks = re.search(r"peaks\s+(\d+)", text)
    assert len(h.peaks) == int(peaks.group(1))


def test_hough_finds_the_tools_lines(pxv, tmp_path):
    edges = np.zeros((60, 80), np.uint8)
    edges[20, 5:75] = 255
    np.fill_diagonal(edges[:, 10:], 255)
    px.save(str(tmp_path / "e.png"), edges)
    text = pxv("hough", tmp_path / "e.png")
    expected = [tuple(float(v) for v in m) for m in re.findall(
        r"rho\s+(-?[\d.]+) \(column \d+\)\s+\((-?[\d.]+), (-?[\d.]+)\) - \((-?[\d.]+), (-?[\d.]+)\)", text)]
    lines = px.hough(edges)
    assert len(lines) == len(expected) >= 2
    for line, (rho, x0, y0, x1, y1) in zip(lines, expected):
        assert line.rho == pytest.approx(rho, abs=0.006)
        assert line.start == pytest.approx((x0, y0), abs=0.06)
        assert line.end == pytest.approx((x1, y1), abs=0.06)


def test_profile_finds_the_tools_steps(pxv, tmp_path):
    bars = np.full((30, 90), 40, np.uint8)
    bars[:, 30:60] = 200
    px.save(str(tmp_path / "bars.png"), bars)
    text = pxv("profile", tmp_path / "bars.png", "5,15", "85,15")
    expected = [float(v) for v in re.findall(r"at sample\s+(-?[\d.]+)", text)]
    p = px.profile(bars, (5, 15), (85, 15))
    assert p.accepted and len(p.values) == int(re.search(r"profile\s+(\d+) samples", text).group(1))
    assert [s.position for s in p.steps] == pytest.approx(expected, abs=0.006)
    assert [s.kind for s in p.steps] == ["rise", "fall"]


def test_kmeans_classes_equal_the_tools(pxv, rng, tmp_path):
    data = np.vstack([rng.normal(c, 0.3, (15, 2)) for c in (0, 5, 10)])
    np.savetxt(tmp_path / "d.csv", data, delimiter=",", fmt="%.6f")
    text = pxv("kmeans", tmp_path / "d.csv", 3)
    data = np.loadtxt(tmp_path / "d.csv", delimiter=",")  # the same rounded values
    km = px.kmeans(data, 3)
    members = [[int(v) - 1 for v in m.split()] for m in re.findall(r"members ([\d ]+)", text)]
    assert km.sizes == [len(m) for m in members]
    for c, rows in enumerate(members):
        assert list(np.flatnonzero(km.labels == c)) == rows
    assert np.allclose(km.centres, [data[m].mean(axis=0) for m in members])


def test_match_finds_the_tools_shift(pxv, rng, tmp_path):
    a = px.filter(rng.integers(0, 256, (96, 128), dtype=np.uint8), "gauss", 5)  # texture
    b = np.roll(a, (3, -5), axis=(0, 1))
    px.save(str(tmp_path / "a.png"), a)
    px.save(str(tmp_path / "b.png"), b)
    text = pxv("match", tmp_path / "a.png", tmp_path / "b.png", "--two-level", "--range", 16)
    dx, dy = (int(v) for v in re.search(r"shift (-?\d+) (-?\d+)", text).groups())
    shift = px.match(a, b, two_level=True, range=16)
    assert (shift.dx, shift.dy) == (dx, dy) == (5, -3)
    assert shift.blocks == int(re.search(r"blocks (\d+)", text).group(1))


def test_split_objects_equals_the_tool(pxv, rng, tmp_path):
    picture = parts_picture(rng, (60, 80), 25)
    px.save(str(tmp_path / "b.png"), picture)
    pxv("split-objects", tmp_path / "b.png", tmp_path / "s.png", 2)
    split, labels = px.split_objects(picture, 2)
    assert np.array_equal(split, px.load(str(tmp_path / "s.png")))
    assert labels.max() >= 0 and np.all((labels >= 0) <= (split > 0))


def test_focus_and_shading_equal_the_tools(pxv, grey, rng, tmp_path):
    a, path = grey
    text = pxv("focus", path, "--grid", 4)
    expected = {name: float(v) for name, v in re.findall(r"(?m)^(\S+)\s+(\S+)$", text)}
    assert px.focus(a, grid=4) == pytest.approx(expected, rel=1e-6)
    background = rng.integers(0, 256, a.shape, dtype=np.uint8)
    px.save(str(tmp_path / "bk.png"), background)
    pxv("shading", path, tmp_path / "bk.png", tmp_path / "flat.png", "--aoi", "4,4,40,30")
    assert np.array_equal(px.shading(a, background, aoi=(4, 4, 40, 30)),
                          px.load(str(tmp_path / "flat.png")))


def test_fit_line_equals_the_tool(pxv, rng, tmp_path):
    x = np.arange(40, dtype=np.float32)
    points = np.column_stack([x, 0.5 * x + 3 + rng.normal(0, 0.2, 40)]).astype(np.float32)
    points[::9, 1] += 30  # outliers
    np.savetxt(tmp_path / "p.txt", points, fmt="%.6f")
    text = pxv("fitline", tmp_path / "p.txt", "--size", 500)
    start = [float(v) for v in re.search(r"start (\S+) (\S+)", text).groups()]
    end = [float(v) for v in re.search(r"end (\S+) (\S+)", text).groups()]
    fitted = px.fit_line(np.loadtxt(tmp_path / "p.txt"), size=500)
    assert fitted[0] == pytest.approx(start, rel=1e-5) and fitted[1] == pytest.approx(end, rel=1e-5)
    assert px.fit_line(np.zeros((1, 2))) is None


@pytest.mark.parametrize("pxv_args,call", [
    (["circle", "40,38", 5, 35, 15], lambda d: px.gauge_circle(d, (40, 38), 5, 35, 15)),
    (["arc", "40,38", 35, 5, 10, 120, 20, "--width", 3],
     lambda d: px.gauge_arc(d, (40, 38), 35, 5, 10, 120, 20, width=3)),
    (["box", "10,20", "70,20", "70,60", 4], lambda d: px.gauge_box(d, (10, 20), (70, 20), (70, 60), 4)),
])
def test_gauges_find_the_tools_edge_points(pxv, tmp_path, pxv_args, call):
    yy, xx = np.mgrid[0:80, 0:84]
    disc = np.where((xx - 40.3) ** 2 + (yy - 38.6) ** 2 < 22.5 ** 2, 210, 40).astype(np.uint8)
    px.save(str(tmp_path / "disc.png"), disc)
    text = pxv("gauge", tmp_path / "disc.png", *pxv_args)
    expected = [(float(x), float(y)) for x, y in re.findall(r"(?m)^\s+\d+\s+(-?[\d.]+)\s+(-?[\d.]+)", text)]
    points = call(disc)
    assert len(points) == len(expected) > 3
    assert points == pytest.approx(np.array(expected), abs=0.006)
