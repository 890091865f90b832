/*
 * Answers two questions about the loaded library with fixed text: its version number and a summary
 * of its contents. Both functions return string literals, so the pointers stay valid while the
 * library is loaded, and callers must neither free them nor write to them. No state is read or
 * changed, so the order of calls does not matter.
 */
#include "pxvision/PxVersion.h"

#ifndef PXV_VERSION_STRING
// Used only when the build defines no version. A build that does must pass it with its quotes,
// since the macro is returned directly as a const char*.
#define PXV_VERSION_STRING "0.0.0"
#endif

const char* PXF_GetVersionString() { return PXV_VERSION_STRING; }

const char* PXF_GetBuildContents() {
    // The adjacent literals join into one string. No build condition selects entries, so a new
    // subsystem needs its text added by hand; continuation lines start with twelve spaces to stay
    // in the text column.
    return "  platform  types, geometry, strings, arrays, maps, objects and archives, files and memory\n"
           "            files, message boxes; threads, events, critical sections, thread message\n"
           "            queues, user-interface threads, windows, views and documents; headless\n"
           "            dialog, bar and button; y-x banded regions (five combine modes, rectangle\n"
           "            buffers with scaling, polygons); software drawing surface\n"
           "  image     colour models, image container and byte masks, bitmap files, area of\n"
           "            interest with region/mask conversions; typed images and colour values;\n"
           "            grey/RGB/RGBA/HSI conversions and overlay; label equivalence table; copies,\n"
           "            canvases, channel split/merge, model change, inversion, border erasing,\n"
           "            rotation, nearest and bilinear resizing; row-parallel execution on a shared\n"
           "            worker pool (px::ParallelRows, px::SetThreadCount)\n"
           "  geometry  float/double points, sizes and rectangles; plane geometry and hit-test\n"
           "            regions; matrices; point queue and point utilities; convex hull; region\n"
           "            resize/inflate/deflate/frame/fill and region serialisation\n"
           "  frame     processing base with source/destination binding and area of interest;\n"
           "            staged progress with a Cancel window on its own thread; worker threads;\n"
           "            high-resolution stopwatch\n"
           "  analysis  histogram curves, peak and valley search, automatic best-bin threshold;\n"
           "            basic and refined (sigma-band) statistics\n"
           "  detect    k-means clustering (diagonal or grid seeds, boxes of bounds); texture\n"
           "            pattern search on a worker thread (5 x 5 spread, 8 x 8 block classes)\n"
           "  data      typed values and data tables, sorting, object arrays, GUIDs, file-backed\n"
           "            block stack, file utilities, undo/redo; packed SIMD values (SSE2 or plain)\n";
}
