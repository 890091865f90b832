// CPxObject, the library's minimal dynamically creatable object base, and CPxObArray, an object
// array that owns its elements: removing elements deletes them.
//
// Elements added through the platform array's operations (Add, SetAtGrow, InsertAt) become
// owned by the array. The array cannot be copied (two arrays would own the same objects).
#pragma once

#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxObject.h"

class PX_API CPxObject : public CObject {
    DECLARE_DYNCREATE(CPxObject)
public:
    CPxObject() = default;
    ~CPxObject() override = default;

    // Run-time class information of CPxObject ("CPxObject").
    static CRuntimeClass* GetThisClass() { return RUNTIME_CLASS(CPxObject); }
};

class PX_API CPxObArray : public CObArray {
public:
    CPxObArray() = default;
    CPxObArray(const CPxObArray&) = delete;
    CPxObArray& operator=(const CPxObArray&) = delete;
    ~CPxObArray() override;

    // Deletes every non-null element, then empties the array.
    virtual void RemoveAll();
    // Deletes the non-null elements start ... start + count - 1, then removes them from the
    // array; a range outside the array raises CInvalidArgException before anything is deleted.
    virtual void RemoveAt(int start, int count = 1);
};
