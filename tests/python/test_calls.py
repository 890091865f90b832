# How long calls run: progress callback, Ctrl-C as the stop request, the GIL released, and the
# same bytes whatever the thread setting.
import os
import signal
import threading
import time

import numpy as np
import pytest

import pxvision as px
from conftest import parts_picture


@pytest.fixture
def threads():
    yield
    px.set_threads(0)


def big_picture(rng, side=2048):
    return rng.integers(0, 256, (side, side), dtype=np.uint8)


def test_progress_rises_to_one_for_row_and_staged_operators(rng):
    seen = []
    px.filter(big_picture(rng, 512), "gauss", 9, progress=seen.append)
    assert seen[-1] == 1.0 and seen == sorted(seen)
    staged = []
    px.label(parts_picture(rng), progress=staged.append)
    assert staged[-1] == 1.0 and all(0.0 <= f <= 1.0 for f in staged)


def test_an_exception_of_the_callback_stops_the_call_and_propagates(rng, threads):
    px.set_threads(1)
    calls = []

    def fail(fraction):
        calls.append(fraction)
        raise RuntimeError("enough")
    with pytest.raises(RuntimeError, match="enough"):
        px.filter(big_picture(rng), "gauss", 17, progress=fail)
    assert len(calls) == 1  # not called again once stopped


def test_ctrl_c_stops_a_long_call_with_keyboard_interrupt(rng, threads):
    px.set_threads(1)
    image = px.CPxImage(big_picture(rng, 4096))
    start = time.perf_counter()
    px.filter(image, "gauss", 17, aoi=(0, 0, 4096, 1024))  # a quarter of the full call
    quarter = time.perf_counter() - start
    timer = threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        px.filter(image, "gauss", 17)
    timer.join()
    # The call ended at its next row after the stop, long before its rows were done.
    assert time.perf_counter() - start < 0.1 + quarter
    assert 0 < image.GetRowTotal()


def test_the_gil_is_released_while_an_operation_runs(rng, threads):
    px.set_threads(1)
    image = px.CPxImage(big_picture(rng))
    worker = threading.Thread(target=px.filter, args=(image, "gauss", 17))
    worker.start()
    positions = set()
    while worker.is_alive():  # Python keeps running here while the library works there
        positions.add(image.GetRowPos())
        time.sleep(0.001)
    worker.join()
    assert len([p for p in positions if 0 < p < 2048]) >= 2


def test_two_threads_run_two_operations_at_once(rng, threads):
    px.set_threads(1)
    images = [px.CPxImage(big_picture(rng)) for _ in range(2)]
    workers = [threading.Thread(target=px.filter, args=(i, "gauss", 17)) for i in images]
    for w in workers:
        w.start()
    both = False
    while any(w.is_alive() for w in workers):
        rows = [i.GetRowPos() for i in images]
        both |= all(0 < r < 2048 for r in rows)
        time.sleep(0.001)
    assert both


def test_results_are_the_same_with_one_and_many_threads(rng, threads):
    a = big_picture(rng, 700)
    picture = parts_picture(rng, (300, 400), 80)
    results = []
    for n in (1, 6):
        px.set_threads(n)
        assert px.get_threads() == n
        results.append((px.filter(a, "gauss", 7), px.threshold(a, 30, 90),
                        px.label(picture)[0], [l.rho for l in px.hough(picture)]))
    for one, many in zip(*results):
        assert np.array_equal(one, many)


def test_a_forked_child_runs_watched_calls_of_its_own(rng):
    a = big_picture(rng, 256)
    expected = px.filter(a, "smooth", 3, progress=lambda f: None)  # leaves an idle runner
    pid = os.fork()
    if pid == 0:  # the child: its parent's runner thread does not exist here
        signal.alarm(20)
        ok = np.array_equal(px.filter(a, "smooth", 3, progress=lambda f: None), expected)
        os._exit(0 if ok else 1)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def test_staged_calls_from_several_threads_while_one_holds_the_progress(rng):
    pictures = [parts_picture(rng, (400, 500), 300) for _ in range(3)]
    expected = [px.label(p)[0] for p in pictures]
    errors, results = [], {}

    def others(k):
        try:
            for _ in range(5):
                results[k] = px.label(pictures[k])[0]
        except Exception as e:  # reported below
            errors.append(e)
    workers = [threading.Thread(target=others, args=(k,)) for k in (1, 2)]
    for w in workers:
        w.start()
    for _ in range(5):
        assert np.array_equal(px.label(pictures[0], progress=lambda f: None)[0], expected[0])
    for w in workers:
        w.join()
    assert not errors
    assert all(np.array_equal(results[k], expected[k]) for k in (1, 2))


def test_a_staged_call_inside_a_staged_calls_callback_is_refused(rng):
    picture = parts_picture(rng, (300, 300), 100)
    inner = []

    def nested(fraction):
        if fraction < 1.0 and not inner:
            inner.append(1)
            px.label(picture)
    with pytest.raises(RuntimeError, match="inside the progress callback"):
        px.segment(np.tile(picture, (24, 24)), progress=nested)  # long enough for a report


def test_calls_with_areas_on_one_image_from_several_threads(rng):
    a = big_picture(rng, 600)
    image = px.CPxImage(a)
    areas = [(0, 0, 300, 600), (300, 0, 300, 600), [(10, 10, 50, 50), (400, 400, 100, 100)]]
    expected = [px.filter(a, "median", 5, aoi=area) for area in areas]
    results, errors = {}, []

    def run(k):
        try:
            for _ in range(4):
                results[k] = px.filter(image, "median", 5, aoi=areas[k])
        except Exception as e:  # reported below
            errors.append(e)
    workers = [threading.Thread(target=run, args=(k,)) for k in range(3)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert not errors
    assert all(np.array_equal(results[k], expected[k]) for k in range(3))
    assert image.GetAOIRect() == (0, 0, 600, 600)
