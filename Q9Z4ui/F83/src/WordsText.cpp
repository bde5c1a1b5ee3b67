// Texts, output and system words. A text must end inside the machine's
// memory block, and a text written must fit there with its terminator.
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "PrintfFormat.h"
#include "Words.h"

namespace f83 {

namespace {

// On success length holds the size of the text without its terminator. On failure the error is
// already recorded, so a caller has only to return.
bool Text(Machine& m, Cell s, std::size_t& length) {
    if (m.TextAt(s, length)) return true;
    m.Fail(F83::kBadPointer);
    return false;
}

// Tests the whole range about to be written; callers count the terminator in bytes.
bool Room(Machine& m, Cell t, std::size_t bytes) {
    if (m.InBlock(t, bytes)) return true;
    m.Fail(F83::kBadPointer);
    return false;
}

// Turns a machine address into a host pointer without any test, so callers run Text on the address
// first.
const char* Chars(Machine& m, Cell s) {
    return reinterpret_cast<const char*>(m.Ptr(s));
}

// ( v s t -- ) formats v with the format text s into t.
void Form(Machine& m, FormatKind kind) {
    if (!m.Need(3)) return;
    const Cell t = m.Top(), s = m.Top(1), v = m.Top(2);
    std::size_t formatLength = 0;
    if (!Text(m, s, formatLength)) return;
    // The format is rebuilt in the machine's scratch, so the result can be
    // written straight into the target even where it overlaps the format.
    CheckedFormat format;
    if (!CheckFormat(std::string_view(Chars(m, s), formatLength), kind, m.m_formatScratch.get(),
                     kFormatScratchBytes, format)) {
        m.Fail(F83::kBadFormat);
        return;
    }
    // The cell is handed to PrintValue both as an integer and as the double with the same bits.
    const double real = std::bit_cast<double>(v);
    // The first pass has no buffer and only measures: a result of 5 characters gives n = 5, and
    // the target must then hold 6 bytes. Nothing is written until that room has been tested.
    const int n = PrintValue(format, v, real, nullptr, 0);
    if (n < 0) {
        m.Fail(F83::kBadFormat);
        return;
    }
    if (!Room(m, t, static_cast<std::size_t>(n) + 1)) return;
    PrintValue(format, v, real, reinterpret_cast<char*>(m.Ptr(t)), static_cast<std::size_t>(n) + 1);
    // The operands are dropped only once the text is written; each failure above returns with them
    // still in place.
    m.m_sp -= 3;
}

} // namespace

void Words::StrLit(Machine& m, Cell) {
    if (!m.Room(1)) return;
    Cell text = 0, cells = 0;
    if (!m.InlineText(text, cells)) return;
    if (m.m_trace) {
        m.Out("\"");
        m.Out(Chars(m, text));
        m.Out("\" ");
    }
    // Steps over the text lying in the code, which is counted in cells of 8 bytes, so that
    // execution goes on behind it. The address pushed is that of the text in place, not of a copy.
    m.m_ip += cells * 8;
    m.PushUnchecked(text);
}

void Words::StrCpy(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell t = m.Top(), s = m.Top(1);
    std::size_t ls = 0;
    if (!Text(m, s, ls) || !Room(m, t, ls + 1)) return;
    // Source and target may overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(m.Ptr(t), m.Ptr(s), ls + 1);
    m.m_sp -= 2;
}

void Words::StrCat(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell t = m.Top(), s = m.Top(1);
    std::size_t ls = 0, lt = 0;
    // Both lengths are taken before anything is written, so a text can be appended to itself: "ab"
    // becomes "abab" and needs 2 + 2 + 1 bytes from t on.
    if (!Text(m, s, ls) || !Text(m, t, lt) || !Room(m, t, lt + ls + 1)) return;
    std::memmove(m.Ptr(t) + lt, m.Ptr(s), ls);
    m.Ptr(t)[lt + ls] = 0;
    m.m_sp -= 2;
}

void Words::StrLen(Machine& m, Cell) {
    if (!m.Need(1)) return;
    std::size_t length = 0;
    if (Text(m, m.Top(), length)) m.Top() = static_cast<Cell>(length);
}

void Words::StrCmp(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell t = m.Top(), s = m.Top(1);
    std::size_t ls = 0, lt = 0;
    if (!Text(m, s, ls) || !Text(m, t, lt)) return;
    const int c = std::strcmp(Chars(m, s), Chars(m, t)); // compares as unsigned bytes
    m.PopUnchecked();
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    m.Top() = c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void Words::StrChar(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell t = m.Top(), s = m.Top(1);
    std::size_t ls = 0, lt = 0;
    if (!Text(m, s, ls) || !Text(m, t, lt)) return;
    // Only the first character of t is looked for. If t is empty that is the terminator, which
    // strchr finds at the end of s.
    const char* found = std::strchr(Chars(m, s), *Chars(m, t));
    m.PopUnchecked();
    // The host pointer is turned back into a machine address: for "hello" at 1000 and "l" the
    // result is 1002. Zero means not found.
    m.Top() = found ? s + (found - Chars(m, s)) : 0;
}

// ( s start len t -- ) at most len characters of s from start; len is a
// 32-bit number, negative meaning "to the end"; start must lie within s.
void Words::SubStr(Machine& m, Cell) {
    if (!m.Need(4)) return;
    const Cell t = m.Top(), s = m.Top(3), start = m.Top(2);
    const auto len = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.Top(1)));
    std::size_t ls = 0;
    if (!Text(m, s, ls)) return;
    // The sign is tested before the conversion to unsigned. A start equal to the length is allowed
    // and gives an empty text.
    if (start < 0 || static_cast<UCell>(start) > ls) {
        m.Fail(F83::kBadPointer);
        return;
    }
    const std::size_t rest = ls - static_cast<std::size_t>(start);
    // With "abcdef", start 2 and len 3, rest is 4 and n is 3, giving "cde"; a len of 9 would be
    // cut to 4.
    const std::size_t n = len < 0 ? rest : std::min(rest, static_cast<std::size_t>(len));
    if (!Room(m, t, n + 1)) return;
    // The target may lie inside s, so the bytes are moved before the terminator is set.
    std::memmove(m.Ptr(t), m.Ptr(s + start), n);
    m.Ptr(t)[n] = 0;
    m.m_sp -= 4;
}

void Words::StrForm(Machine& m, Cell) {
    Form(m, FormatKind::kInteger);
}
void Words::FStrForm(Machine& m, Cell) {
    Form(m, FormatKind::kReal);
}

// ( s -- p a ) as strtol with base 0, as a 32-bit number.
void Words::StrInt(Machine& m, Cell) {
    // One cell goes in and two come out, so room for one more is needed.
    if (!m.Need(1) || !m.Room(1)) return;
    const Cell s = m.Top();
    std::size_t length = 0;
    if (!Text(m, s, length)) return;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(Chars(m, s), &end, 0);
    // Values out of range are clamped, not wrapped: "4294967297" gives 2147483647.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    // The address of the first character not used. If no number was found, strtoll sets end to the
    // start, so this is s itself and the value is 0.
    m.Top() = s + (end - Chars(m, s));
    m.PushUnchecked(static_cast<Cell>(v));
}

// ( s -- p x ) as strtod.
void Words::StrReal(Machine& m, Cell) {
    if (!m.Need(1) || !m.Room(1)) return;
    const Cell s = m.Top();
    std::size_t length = 0;
    if (!Text(m, s, length)) return;
    char* end = nullptr;
    double x = 0;
    {
        // strtod takes its decimal point from the current locale; the scope object lives just for
        // this one call.
        CLocaleScope cLocale;
        x = std::strtod(Chars(m, s), &end);
    }
    m.Top() = s + (end - Chars(m, s));
    m.PushUnchecked(std::bit_cast<Cell>(x));
}

// ---------------------------------------------------------------------------
// Output

void Words::Dot(Machine& m, Cell) {
    if (m.Need(1)) m.OutInt(m.PopUnchecked());
}

void Words::Question(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell p = m.Top();
    // All 8 bytes are tested before the address is popped and the cell loaded.
    if (!m.InBlock(p, 8)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    m.PopUnchecked();
    m.OutInt(m.Load(p));
}

void Words::Cr(Machine& m, Cell) {
    m.Out("\n");
}

void Words::DotS(Machine& m, Cell) {
    m.Out("Stack: ");
    if (m.m_sp == 0) m.Out("Empty.");
    // Prints from the bottom up, top last, and leaves the stack as it is.
    for (int i = 0; i < m.m_sp; ++i)
        m.OutInt(m.m_ds[i]);
}

void Words::Type(Machine& m, Cell) {
    if (!m.Need(1)) return;
    std::size_t length = 0;
    if (!Text(m, m.Top(), length)) return;
    const Cell s = m.PopUnchecked();
    m.Out(std::string_view(Chars(m, s), length));
}

void Words::WordsList(Machine& m, Cell) {
    int shown = 0;
    // Walks back from the newest entry and stops after 20. The index is unsigned, so it is
    // compared with zero before it is lowered.
    for (std::size_t i = m.m_words.size(); i-- > 0 && shown < 20; ++shown) {
        m.Out("\n");
        m.Out(m.m_words[i].name);
    }
    m.Out("\n");
}

// ---------------------------------------------------------------------------
// System words

void Words::System(Machine& m, Cell) {
    if (!m.Need(1)) return;
    std::size_t length = 0;
    if (!Text(m, m.Top(), length)) return;
    // The text ends inside the block, so it is passed where it lies.
    const char* command = Chars(m, m.Top());
    // Pushes out buffered output first, so that it appears ahead of what the command prints.
    std::fflush(stdout);
    // A handler set in m_system takes the place of std::system. Either result replaces the address
    // of the command on the stack.
    m.Top() = m.m_system ? m.m_system(command) : std::system(command);
}

void Words::Trace(Machine& m, Cell) {
    if (m.Need(1)) m.m_trace = m.PopUnchecked() != 0;
}

void Words::WalkbackSwitch(Machine& m, Cell) {
    if (m.Need(1)) m.m_walkback = m.PopUnchecked() != 0;
}

void Words::MemStat(Machine& m, Cell) {
    m.Out("\n             Memory Usage Summary\n\n");
    m.Out("                 Current   Maximum    Items     Percent\n");
    m.Out("  Memory Area     usage     used    allocated   in use \n");
    auto line = [&](const char* area, long now, long most, long size) {
        char buf[128];
        // The percentage is an integer division and drops the fraction: 1 cell of 300 shows as 0.
        const int n = std::snprintf(buf, sizeof buf, "   %-12s %6ld    %6ld    %6ld       %3ld\n", area, now,
                                    most, size, now * 100 / size);
        // snprintf returns the length the full line would have had, so it is cut to what the
        // buffer really holds.
        if (n > 0) m.Out(std::string_view(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1)));
    };
    line("Stack", m.m_sp, m.m_spMax, kStackCells);
    line("Return stack", m.m_rsp, m.m_rspMax, kReturnCells);
    // Heap pointers count bytes while the table counts cells, so a started cell counts as used: 9
    // bytes give 2.
    line("Heap", static_cast<long>((m.m_heapPtr - m.HeapBase() + 7) / 8),
         static_cast<long>((m.m_heapMax - m.HeapBase() + 7) / 8), kHeapCells);
}

} // namespace f83
