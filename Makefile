# Thin wrapper over CMake presets. The two commands a newcomer needs:
#   make demo   build (Release) and run the pxv demo on its built-in sample
#   make test   build (Release) and run every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: python bmp-only docs pxv-doc demo test build asan tsan debug bench bench-report fuzz fuzz-check clean examples

build:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Only the library and pxv: no test framework needed.
demo:
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target pxv
	./build/release/tools/pxv/pxv demo

test: build
	cd build/release && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The Python module into build/release/python (PYTHONPATH=build/release/python python3).
python:
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target python
	@echo "use it with: PYTHONPATH=$(CURDIR)/build/release/python /usr/bin/python3"

debug:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	cd build/debug && ctest --output-on-failure -j $(JOBS)

asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Every test under ThreadSanitizer (TSAN_TESTS=regex narrows it, e.g. TSAN_TESTS=Thread).
tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS) -R '$(TSAN_TESTS)'

TSAN_TESTS ?= .

bench: build
	@for b in build/release/bench/pxv_bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# bench/REPORT.md from every benchmark program: the side-by-side figures beside OpenCV and a
# memcpy, with the machine and date. BENCH_SHORT=1 for the run of a few minutes.
bench-report: build
	/usr/bin/python3 bench/report.py --build build/release $(if $(BENCH_SHORT),--short)

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS on its corpus; fails on the first fault found.
FUZZ_SECONDS ?= 10
fuzz-check: fuzz
	fuzz/check.sh build/fuzz $(FUZZ_SECONDS)

# The build without libpng, libtiff and libjpeg: BMP only, and pxv says so.
bmp-only:
	cmake -S . -B build/bmp-only -DPXV_WITH_PNG=OFF -DPXV_WITH_TIFF=OFF -DPXV_WITH_JPEG=OFF \
	  -DPXV_BUILD_TESTS=OFF -DPXV_BUILD_BENCH=OFF
	cmake --build build/bmp-only -j $(JOBS) --target pxv
	./build/bmp-only/tools/pxv/pxv --version | grep -q "BMP only"
	! ./build/bmp-only/tools/pxv/pxv info tests/fixtures/images/rgb24.png 2>build/bmp-only/png.err
	grep -q "a PNG file, but this build reads BMP only" build/bmp-only/png.err
	./build/bmp-only/tools/pxv/pxv -q convert tests/fixtures/palette8_5x4.bmp build/bmp-only/rgb.bmp
	@echo "bmp-only build: BMP only, PNG refused by name"

# docs/pxv.md from the command table (a test keeps it equal to pxv's help).
pxv-doc: build
	mkdir -p docs
	./build/release/tools/pxv/pxv --reference > docs/pxv.md

# The API reference from the header contracts (build/docs/html), when doxygen is installed.
docs:
	@command -v doxygen >/dev/null || { echo "make docs needs doxygen (Debian: apt-get install doxygen)"; exit 1; }
	mkdir -p build/docs
	doxygen docs/Doxyfile
	@echo "API reference: build/docs/html/index.html"

clean:
	rm -rf build

# Installs into build/install, builds the examples against the installed package (with
# find_package and with pkg-config) and runs them and the installed pxv, which must find its
# library by itself.
examples: build
	rm -rf build/install build/examples
	cmake --install build/release --prefix build/install
	PKG_CONFIG_PATH=$(CURDIR)/build/install/lib/pkgconfig \
	  cmake -S examples -B build/examples -DCMAKE_PREFIX_PATH=$(CURDIR)/build/install
	cmake --build build/examples -j $(JOBS)
	./build/examples/threshold_parts
	LD_LIBRARY_PATH=$(CURDIR)/build/install/lib ./build/examples/threshold_parts_pkgconfig
	env -u LD_LIBRARY_PATH ./build/install/bin/pxv --version
	cd build/examples && env -u LD_LIBRARY_PATH ../install/bin/pxv demo installed-demo >/dev/null
	cmake -S examples/subdirectory -B build/examples-subdirectory
	cmake --build build/examples-subdirectory -j $(JOBS) --target threshold_parts
	./build/examples-subdirectory/threshold_parts
	@# The installed Python module (when it is built) finds the installed library by itself.
	@for m in build/install/lib/python3*/dist-packages/pxvision*.so; do [ -e "$$m" ] || continue; \
	  cd build && env -u LD_LIBRARY_PATH PYTHONPATH=$(CURDIR)/$$(dirname $$m) /usr/bin/python3 -c \
	    'import pxvision; print("installed Python module", pxvision.__version__)'; done
