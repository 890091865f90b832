// Drawing helpers shared by CPxImage's drawing and CPxDib (not part of the public interface).
#pragma once

#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxTypes.h"

class CBitmap;
class CDC;

namespace px::detail {

// bitmap := a device-dependent copy of the bitmap (info, bits) for the surface: the platform's
// device-dependent bitmap is built (colour table as RGB values), its description and bits
// read into a buffer, a new bitmap of the same description given the bits, and the
// intermediate bitmap released. 0 when the bitmap cannot be built or the buffer allocated.
PX_API int CopyDIBToBitmap(CBitmap& bitmap, CDC* dc, const BITMAPINFO* info, const void* bits);

}  // namespace px::detail
