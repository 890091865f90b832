#include "pxvision/data/PxObArray.h"

IMPLEMENT_DYNCREATE(CPxObject, CObject)

CPxObArray::~CPxObArray() {
    CPxObArray::RemoveAll();
}

void CPxObArray::RemoveAll() {
    // Take the elements out first so that a destructor that looks at the array sees it empty.
    std::vector<CObject*> gone;
    gone.swap(m_data);
    for (CObject* p : gone) delete p;
}

void CPxObArray::RemoveAt(int start, int count) {
    if (start < 0 || count < 0 || count > GetSize() - start) AfxThrowInvalidArgException();
    std::vector<CObject*> gone(m_data.begin() + start, m_data.begin() + start + count);
    CObArray::RemoveAt(start, count);
    for (CObject* p : gone) delete p;
}
