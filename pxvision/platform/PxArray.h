// Dynamic arrays and the hash map with the framework's member names.
//
// CArray<T, ARG> holds its elements in a std::vector. Every indexed access (GetAt, SetAt,
// ElementAt, operator[], RemoveAt, InsertAt past the end+1 is allowed and grows) checks the
// index and raises CInvalidArgException when it is out of range; a negative size does too.
// The pointer arrays (CPtrArray, CObArray, CTypedPtrArray) never own what they point to.
#pragma once

#include <utility>
#include <vector>

#include "pxvision/platform/PxException.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxTypes.h"

class CObject;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray(CArray&&) noexcept = default;
    CArray& operator=(const CArray&) = default;
    CArray& operator=(CArray&&) noexcept = default;
    virtual ~CArray() = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    // Resizes to newSize elements; new elements are value-initialised. growBy is accepted for
    // the framework's signature; growth is amortised by the vector.
    void SetSize(int newSize, int growBy = -1) {
        (void)growBy;
        if (newSize < 0) AfxThrowInvalidArgException();
        m_data.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(int i) const { return m_data[checked(i)]; }
    TYPE& GetAt(int i) { return m_data[checked(i)]; }
    void SetAt(int i, ARG_TYPE v) { m_data[checked(i)] = v; }
    TYPE& ElementAt(int i) { return m_data[checked(i)]; }
    const TYPE& ElementAt(int i) const { return m_data[checked(i)]; }
    TYPE& operator[](int i) { return m_data[checked(i)]; }
    const TYPE& operator[](int i) const { return m_data[checked(i)]; }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    // Sets element i, growing the array first when i is past the end.
    void SetAtGrow(int i, ARG_TYPE v) {
        if (i < 0) AfxThrowInvalidArgException();
        if (i >= GetSize()) m_data.resize(static_cast<size_t>(i) + 1);
        m_data[static_cast<size_t>(i)] = v;
    }
    // Appends and returns the new element's index.
    int Add(ARG_TYPE v) {
        m_data.push_back(v);
        return GetSize() - 1;
    }
    // Appends a copy of the other array's elements; returns the index of the first one.
    int Append(const CArray& src) {
        const int first = GetSize();
        if (&src == this) {
            const std::vector<TYPE> copy(src.m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return first;
    }
    void Copy(const CArray& src) {
        if (&src != this) m_data = src.m_data;
    }
    // Inserts count copies of v before index i; an index past the end grows the array first.
    void InsertAt(int i, ARG_TYPE v, int count = 1) {
        if (i < 0 || count < 0) AfxThrowInvalidArgException();
        const TYPE copy(v);
        if (i >= GetSize()) {
            m_data.resize(static_cast<size_t>(i));
        }
        m_data.insert(m_data.begin() + i, static_cast<size_t>(count), copy);
    }
    void InsertAt(int start, const CArray* src) {
        if (start < 0 || !src) AfxThrowInvalidArgException();
        if (start > GetSize()) m_data.resize(static_cast<size_t>(start));
        const std::vector<TYPE> copy(src->m_data);
        m_data.insert(m_data.begin() + start, copy.begin(), copy.end());
    }
    // Removes count elements from index i; the whole range must lie inside the array.
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || count < 0 || count > GetSize() - i) AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

    // Range access for the library's own loops.
    typename std::vector<TYPE>::iterator begin() { return m_data.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_data.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_data.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_data.end(); }

protected:
    size_t checked(int i) const {
        if (i < 0 || i >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(i);
    }
    std::vector<TYPE> m_data;
};

class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CStringArray : public CArray<CString, const CString&> {
public:
    int Add(const char* s) { return CArray::Add(CString(s)); }
    int Add(const CString& s) { return CArray::Add(s); }
};

// A pointer array whose elements read and write as TYPE (a pointer type).
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    using Base = BASE_CLASS;
    using Elem = typename std::remove_reference<decltype(std::declval<BASE_CLASS&>()[0])>::type;
    static_assert(sizeof(Elem) == sizeof(TYPE), "typed pointer array over a pointer array");

    TYPE GetAt(int i) const { return static_cast<TYPE>(Base::GetAt(i)); }
    TYPE& ElementAt(int i) { return reinterpret_cast<TYPE&>(Base::ElementAt(i)); }
    void SetAt(int i, TYPE v) { Base::SetAt(i, v); }
    void SetAtGrow(int i, TYPE v) { Base::SetAtGrow(i, v); }
    int Add(TYPE v) { return Base::Add(v); }
    void InsertAt(int i, TYPE v, int count = 1) { Base::InsertAt(i, v, count); }
    TYPE& operator[](int i) { return ElementAt(i); }
    TYPE operator[](int i) const { return GetAt(i); }
};

// Hash map with chained buckets, as the framework's: InitHashTable sets the bucket count
// (default 17), iteration visits buckets in order and, inside a bucket, the newest key first.
// The block size of the constructor is accepted for the signature.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    explicit CMap(int blockSize = 10) { (void)blockSize; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    virtual ~CMap() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_hashSize; }

    // Sets the bucket count; only allowed while the map is empty (otherwise ignored).
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
        (void)allocNow;
        if (m_count != 0 || hashSize == 0) return;
        m_buckets.assign(hashSize, nullptr);
        m_hashSize = hashSize;
    }

    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        const Node* n = find(key);
        if (!n) return FALSE;
        value = n->value;
        return TRUE;
    }
    // The value for key, inserted value-initialised when absent.
    VALUE& operator[](ARG_KEY key) {
        if (Node* n = find(key)) return n->value;
        if (m_buckets.empty()) m_buckets.assign(m_hashSize, nullptr);
        const UINT b = bucketOf(key);
        Node* n = new Node{key, VALUE(), m_buckets[b]};
        m_buckets[b] = n;
        ++m_count;
        return n->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_buckets.empty()) return FALSE;
        Node** link = &m_buckets[bucketOf(key)];
        for (Node* n = *link; n; link = &n->next, n = n->next) {
            if (n->key == key) {
                *link = n->next;
                delete n;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (Node*& head : m_buckets) {
            while (head) {
                Node* next = head->next;
                delete head;
                head = next;
            }
        }
        m_count = 0;
    }

    // Iteration: pos = GetStartPosition(); while (pos) GetNextAssoc(pos, key, value);
    POSITION GetStartPosition() const { return m_count ? firstFrom(0) : nullptr; }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        const Node* n = static_cast<const Node*>(pos);
        if (!n) AfxThrowInvalidArgException();
        key = n->key;
        value = n->value;
        pos = n->next ? static_cast<POSITION>(n->next) : firstFrom(bucketOf(n->key) + 1);
    }

private:
    struct Node {
        KEY key;
        VALUE value;
        Node* next;
    };
    UINT bucketOf(ARG_KEY key) const {
        // The framework's integer hash: the key shifted right by four, modulo the bucket count.
        return static_cast<UINT>((static_cast<uintptr_t>(key) >> 4) % m_hashSize);
    }
    Node* find(ARG_KEY key) const {
        if (m_buckets.empty()) return nullptr;
        for (Node* n = m_buckets[bucketOf(key)]; n; n = n->next) {
            if (n->key == key) return n;
        }
        return nullptr;
    }
    POSITION firstFrom(UINT b) const {
        for (; b < m_buckets.size(); ++b) {
            if (m_buckets[b]) return static_cast<POSITION>(m_buckets[b]);
        }
        return nullptr;
    }
    std::vector<Node*> m_buckets;
    UINT m_hashSize = 17;
    int m_count = 0;
};
