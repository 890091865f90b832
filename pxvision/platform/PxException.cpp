/*
 * Throws CInvalidArgException with one fixed text for a bad index or argument.
 */
#include "pxvision/platform/PxException.h"

void AfxThrowInvalidArgException() { throw CInvalidArgException("index or argument out of range"); }
