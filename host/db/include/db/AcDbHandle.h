#pragma once

#include <string>

#include "db/Adesk.h"

// A handle: the 64-bit number that names an object inside its drawing for
// good (kept in files; shown as hexadecimal text).
class AcDbHandle {
public:
    AcDbHandle() = default;
    AcDbHandle(Adesk::UInt64 value) : m_value(value) {} // NOLINT: the host converts implicitly
    // From hexadecimal text (up to 16 digits); a bad text gives the null handle.
    explicit AcDbHandle(const ACHAR* hexText);

    bool isNull() const { return m_value == 0; }
    void setNull() { m_value = 0; }
    Adesk::UInt64 value() const { return m_value; }
    Adesk::UInt32 low() const { return static_cast<Adesk::UInt32>(m_value); }
    Adesk::UInt32 high() const { return static_cast<Adesk::UInt32>(m_value >> 32); }
    void increment() { ++m_value; }
    AcDbHandle& operator++() {
        ++m_value;
        return *this;
    }
    AcDbHandle operator+(const AcDbHandle& o) const { return AcDbHandle(m_value + o.m_value); }

    // Upper-case hexadecimal text without leading zeros ("0" for null) into a
    // buffer of nBufLen characters (at least 17); false when it does not fit.
    bool getIntoAsciiBuffer(ACHAR* pBuf, size_t nBufLen) const;
    std::wstring text() const;

    bool operator==(const AcDbHandle& o) const { return m_value == o.m_value; }
    bool operator!=(const AcDbHandle& o) const { return m_value != o.m_value; }
    bool operator<(const AcDbHandle& o) const { return m_value < o.m_value; }
    bool operator>(const AcDbHandle& o) const { return m_value > o.m_value; }
    bool operator<=(const AcDbHandle& o) const { return m_value <= o.m_value; }
    bool operator>=(const AcDbHandle& o) const { return m_value >= o.m_value; }

private:
    Adesk::UInt64 m_value = 0;
};
