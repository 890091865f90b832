// Umbrella header: every public header of pxvision.
#pragma once

#include "pxvision/PxVersion.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxException.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxMessageBox.h"
#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"
