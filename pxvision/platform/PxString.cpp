/*
 * Implements the text operations of CString on the single std::string member m_str. Editing calls
 * change that string in place, while Left, Right and Mid return new strings. Searches give a
 * zero-based index or -1, and positions and lengths are held to the string's bounds before they
 * reach std::string. GetBuffer and GetBufferSetLength expose the storage for direct writing, and
 * ReleaseBuffer then sets the final length. Format and AppendFormat both go through FormatV.
 */
#include "pxvision/platform/PxString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

// Only ever grows the string. The added characters are zeros, so ReleaseBuffer finds the end of
// shorter text written over them.
char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_str.resize(static_cast<size_t>(minLength));
    return &m_str[0];
}

char* CString::GetBufferSetLength(int length) {
    m_str.resize(static_cast<size_t>(length > 0 ? length : 0));
    return &m_str[0];
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        newLength = static_cast<int>(strnlen(m_str.data(), m_str.size()));
    }
    // The cap keeps a length beyond the buffer from extending the string.
    m_str.resize(std::min(static_cast<size_t>(newLength), m_str.size()));
}

void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    // The measuring pass consumes its argument list, so it runs on a copy and leaves args for the
    // writing pass.
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
        return;
    }
    // Formatting into a separate buffer leaves m_str intact until the end, so an argument may
    // point into this string's own text. The extra byte holds the terminator.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, args);
    m_str.assign(buf.data(), static_cast<size_t>(n));
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    // If formatting fails, tail is empty and this string stays as it was.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_str += tail.m_str;
}

// strcmp promises only the sign of its result, so this reduces it to -1, 0 or 1.
static int sign(int v) { return (v > 0) - (v < 0); }

int CString::Compare(const char* other) const { return sign(strcmp(m_str.c_str(), other ? other : "")); }

int CString::CompareNoCase(const char* other) const {
    return sign(strcasecmp(m_str.c_str(), other ? other : ""));
}

CString CString::Left(int count) const {
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::max(0, std::min(count, GetLength()));
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = std::max(0, std::min(first, GetLength()));
    // Uses the already clamped first: on "hello", Mid(3, 10) has 2 characters left and gives "lo".
    count = std::max(0, std::min(count, GetLength() - first));
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    const size_t p = m_str.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
    // Unlike the character search, start may equal the length, where an empty sub still matches.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const size_t p = m_str.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
    const size_t p = m_str.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* chars) const {
    if (!chars) return -1;
    const size_t p = m_str.find_first_of(chars);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char oldCh, char newCh) {
    int n = 0;
    for (char& c : m_str) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const char* oldText, const char* newText) {
    // An empty oldText would match without advancing pos, and the loop would never end.
    if (!oldText || !*oldText) return 0;
    const std::string from(oldText), to(newText ? newText : "");
    int n = 0;
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = m_str.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(m_str, pos, hit - pos);
        out += to;
        // Resumes after the match in the original text, so inserted text is never searched again:
        // "aaa" with "aa" replaced by "b" gives "ba" and returns 1.
        pos = hit + from.size();
        ++n;
    }
    if (n) {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(char ch) {
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, char ch) {
    index = std::max(0, std::min(index, GetLength()));
    m_str.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    index = std::max(0, std::min(index, GetLength()));
    if (text) m_str.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0) {
        // erase stops at the end of the string, so count may exceed what remains.
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

CString& CString::MakeUpper() {
    // The cast matters because toupper is undefined for negative char values other than EOF.
    for (char& c : m_str) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_str) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

static bool isSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

CString& CString::TrimLeft() {
    m_str.erase(m_str.begin(), std::find_if_not(m_str.begin(), m_str.end(), isSpace));
    return *this;
}

CString& CString::TrimRight() {
    // base() points just past the last non-space character, or to the beginning when all are
    // spaces, which empties the string.
    m_str.erase(std::find_if_not(m_str.rbegin(), m_str.rend(), isSpace).base(), m_str.end());
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(char ch) {
    const size_t p = m_str.find_first_not_of(ch);
    m_str.erase(0, p == std::string::npos ? m_str.size() : p);
    return *this;
}

CString& CString::TrimRight(char ch) {
    const size_t p = m_str.find_last_not_of(ch);
    m_str.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}
