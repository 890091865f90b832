// Export control for the pxvision shared library. The library builds with hidden visibility;
// every public class and function is marked PX_API.
#pragma once

#if defined(_WIN32)
#if defined(PX_BUILDING_LIBRARY)
#define PX_API __declspec(dllexport)
#else
#define PX_API __declspec(dllimport)
#endif
#else
#define PX_API __attribute__((visibility("default")))
#endif
