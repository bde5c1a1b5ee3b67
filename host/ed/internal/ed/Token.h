// One answer to a prompt: typed text from the command line, or a typed
// value handed over by acedCommandS / acedCmdS.
#pragma once

#include <cstdint>
#include <string>

#include "ge/AcGePoint3d.h"

namespace ed {

struct Token {
    enum class Kind {
        Text,      // typed text (never empty: an empty answer is Enter)
        Enter,     // empty answer
        Cancel,    // Esc
        Sample,    // cursor position during a drag (text holds the point)
        Point,     // a point value (UCS)
        Real,      // a real value
        Int,       // a short or long value
        EName,     // an entity name
        SelSet,    // a selection set name
        ListBegin, // "(" of an (entity point) pick
        ListEnd,
        TanPick, // a point picked with the tangent snap (point holds it, UCS)
        End,     // the input is exhausted
    };
    Kind kind = Kind::Enter;
    std::wstring text;
    AcGePoint3d point;
    double real = 0;
    long long ival = 0;
    std::int64_t name[2] = {0, 0};

    static Token ofText(std::wstring t) {
        Token k;
        if (t.empty()) return k;
        k.kind = Kind::Text;
        k.text = std::move(t);
        return k;
    }
    static Token of(Kind kind) {
        Token k;
        k.kind = kind;
        return k;
    }
    bool isText() const { return kind == Kind::Text; }
};

// The text a value token stands for when a prompt reads it as typed text.
std::wstring tokenText(const Token& t);

// An object snap override typed before a point ("_end", "cen" ...): its
// three-letter mode ("END", "CEN", "NON" ...), or "" when the word is none.
std::wstring snapOverride(const Token& t);

} // namespace ed
