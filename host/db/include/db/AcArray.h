/*
 * Gives a std::vector an int-indexed interface under the host's names. Edits go straight to the
 * one vector, and many return the array itself so that calls can be chained. The look-ups by
 * value, and remove with them, end in the private indexOf, where -1 means no match. Positions
 * reach the vector unchecked, so the caller keeps them inside the current length.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "db/Adesk.h"

class AcGePoint2d;
class AcGePoint3d;
class AcGeVector3d;

// The host's growable array: a thin layer over std::vector with the host's
// member names (append, length, at, find, removeAt ...).
template <class T> class AcArray {
public:
    AcArray() = default;
    explicit AcArray(int physicalLength, int /*growLength*/ = 8) {
        // Only room is reserved; length() stays 0 until elements are added. A negative count would
        // turn into a huge unsigned size, hence the clamp to 0.
        m_v.reserve(physicalLength > 0 ? physicalLength : 0);
    }
    // Braces choose this constructor for numbers: AcDbIntArray{5} holds the single element 5,
    // while AcDbIntArray(5) is empty with room for five.
    AcArray(std::initializer_list<T> init) : m_v(init) {}

    int length() const { return static_cast<int>(m_v.size()); }
    int logicalLength() const { return length(); }
    int physicalLength() const { return static_cast<int>(m_v.capacity()); }
    bool isEmpty() const { return m_v.empty(); }
    bool empty() const { return m_v.empty(); }

    int append(const T& value) {
        m_v.push_back(value);
        return length() - 1;
    }
    AcArray& append(const AcArray& other) {
        m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
        return *this;
    }
    AcArray& insertAt(int index, const T& value) {
        m_v.insert(m_v.begin() + index, value);
        return *this;
    }
    AcArray& removeAt(int index) {
        m_v.erase(m_v.begin() + index);
        return *this;
    }
    bool remove(const T& value, int start = 0) {
        int i = indexOf(value, start);
        if (i < 0) return false;
        removeAt(i);
        return true;
    }
    AcArray& removeFirst() { return removeAt(0); }
    AcArray& removeLast() {
        m_v.pop_back();
        return *this;
    }
    AcArray& removeAll() {
        m_v.clear();
        return *this;
    }
    AcArray& removeSubArray(int startIndex, int endIndex) {
        // Both indices are inclusive while erase stops before its end, hence the + 1: removing 1
        // to 3 from five elements leaves the old 0 and 4.
        m_v.erase(m_v.begin() + startIndex, m_v.begin() + endIndex + 1);
        return *this;
    }
    AcArray& setLogicalLength(int n) {
        // Growing adds value-initialised elements (0 for numbers); shrinking drops the tail but
        // keeps the capacity.
        m_v.resize(n > 0 ? n : 0);
        return *this;
    }
    AcArray& setPhysicalLength(int n) {
        m_v.reserve(n > 0 ? n : 0);
        return *this;
    }
    AcArray& reverse() {
        std::reverse(m_v.begin(), m_v.end());
        return *this;
    }
    AcArray& swap(int i, int j) {
        std::swap(m_v[i], m_v[j]);
        return *this;
    }
    AcArray& setAll(const T& value) {
        std::fill(m_v.begin(), m_v.end(), value);
        return *this;
    }

    bool contains(const T& value, int start = 0) const { return indexOf(value, start) >= 0; }
    // The host's three look-ups: index of the first match (-1 when none);
    // true and its index from start on; index from start on.
    int find(const T& value) const { return indexOf(value, 0); }
    bool find(const T& value, int& foundAt, int start = 0) const {
        int i = indexOf(value, start);
        // On a miss foundAt keeps its old value, so test the result before using it.
        if (i < 0) return false;
        foundAt = i;
        return true;
    }
    // Not the same as find(value, i) with an int variable i: that picks the overload above,
    // searches from 0 and overwrites i.
    int findFrom(const T& value, int start) const { return indexOf(value, start); }

    T& at(int i) { return m_v[i]; }
    const T& at(int i) const { return m_v[i]; }
    T& operator[](int i) { return m_v[i]; }
    const T& operator[](int i) const { return m_v[i]; }
    T& first() { return m_v.front(); }
    const T& first() const { return m_v.front(); }
    T& last() { return m_v.back(); }
    const T& last() const { return m_v.back(); }
    // Growth past the capacity moves the elements, after which this pointer no longer holds.
    T* asArrayPtr() { return m_v.data(); }
    const T* asArrayPtr() const { return m_v.data(); }

    bool operator==(const AcArray& o) const { return m_v == o.m_v; }
    bool operator!=(const AcArray& o) const { return !(m_v == o.m_v); }

    typename std::vector<T>::iterator begin() { return m_v.begin(); }
    typename std::vector<T>::iterator end() { return m_v.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_v.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_v.end(); }

    std::vector<T>& vec() { return m_v; }
    const std::vector<T>& vec() const { return m_v; }

private:
    int indexOf(const T& value, int start) const {
        for (int i = start < 0 ? 0 : start; i < length(); ++i)
            if (m_v[i] == value) return i;
        return -1;
    }
    std::vector<T> m_v;
};

using AcGePoint3dArray = AcArray<AcGePoint3d>;
using AcGePoint2dArray = AcArray<AcGePoint2d>;
using AcGeVector3dArray = AcArray<AcGeVector3d>;
using AcGeDoubleArray = AcArray<double>;
using AcGeIntArray = AcArray<int>;
using AcDbIntArray = AcArray<int>;
using AcDbVoidPtrArray = AcArray<void*>;
