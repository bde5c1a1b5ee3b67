/*
 * Keeps a colour as three fields side by side: a method, an index and a packed RGB value. The
 * setters for layer, block and index change method and index together, while setColorMethod and
 * setRGB leave the index as it was. The queries for layer and block therefore look at both fields.
 */
#pragma once

#include "db/AcDb.h"

// An entity colour: by layer, by block, an index of the 256-colour palette or
// a true colour.
class AcCmColor {
public:
    AcCmColor() = default;

    AcDb::ColorMethod colorMethod() const { return m_method; }
    Acad::ErrorStatus setColorMethod(AcDb::ColorMethod m) {
        m_method = m;
        return Acad::eOk;
    }
    bool isByLayer() const {
        // After setColorMethod(kByACI) on a by-layer colour the index is still 256, and that pair
        // counts as by layer too.
        return m_method == AcDb::kByLayer || (m_method == AcDb::kByACI && m_index == 256);
    }
    bool isByBlock() const {
        return m_method == AcDb::kByBlock || (m_method == AcDb::kByACI && m_index == 0);
    }
    bool isByACI() const { return m_method == AcDb::kByACI; }
    bool isByColor() const { return m_method == AcDb::kByColor; }
    bool isNone() const { return m_method == AcDb::kNone; }
    Acad::ErrorStatus setByLayer() {
        m_method = AcDb::kByLayer;
        m_index = 256;
        return Acad::eOk;
    }
    Acad::ErrorStatus setByBlock() {
        m_method = AcDb::kByBlock;
        m_index = 0;
        return Acad::eOk;
    }

    // 0 = by block, 256 = by layer, 1..255 palette; a true colour answers the
    // index it was given last (7 by default).
    Adesk::UInt16 colorIndex() const { return m_index; }
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 index) {
        // A refused index leaves the colour unchanged.
        if (index > 257) return Acad::eInvalidInput;
        m_index = index;
        m_method = index == 256 ? AcDb::kByLayer : index == 0 ? AcDb::kByBlock : AcDb::kByACI;
        return Acad::eOk;
    }
    Acad::ErrorStatus setRGB(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b) {
        m_method = AcDb::kByColor;
        // Red lands in bits 16 to 23, green in 8 to 15, blue in 0 to 7: (255, 128, 0) gives
        // 0xFF8000.
        m_rgb = (Adesk::UInt32(r) << 16) | (Adesk::UInt32(g) << 8) | b;
        return Acad::eOk;
    }
    Adesk::UInt8 red() const { return static_cast<Adesk::UInt8>(m_rgb >> 16); }
    Adesk::UInt8 green() const { return static_cast<Adesk::UInt8>(m_rgb >> 8); }
    Adesk::UInt8 blue() const { return static_cast<Adesk::UInt8>(m_rgb); }
    // 0x00RRGGBB of a true colour.
    Adesk::UInt32 rgb() const { return m_rgb; }

    bool operator==(const AcCmColor& o) const {
        // Fields the current method does not use count as well: a by-layer colour still carrying a
        // non-zero RGB value differs from a fresh one.
        return m_method == o.m_method && m_index == o.m_index && m_rgb == o.m_rgb;
    }
    bool operator!=(const AcCmColor& o) const { return !(*this == o); }

private:
    AcDb::ColorMethod m_method = AcDb::kByLayer;
    Adesk::UInt16 m_index = 256;
    Adesk::UInt32 m_rgb = 0;
};
