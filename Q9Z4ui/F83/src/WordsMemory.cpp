// Memory and heap words, defining words, arrays and the code of the kinds of
// word they make. Every address is tested over the whole range it touches.
#include "Words.h"

namespace f83 {

namespace {

bool CellAt(Machine& m, Cell p, std::size_t cells = 1) {
    if (m.InBlock(p, cells * 8)) return true;
    m.Fail(F83::kBadPointer);
    return false;
}

std::int32_t Low32(Cell v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

void ArrayReport(Machine& m, const char* message) {
    m.Report(message);
}

} // namespace

void Words::TwoVariable(Machine& m, Cell) {
    if (m.BeginEntry(Kind::kCreated, 16)) {
        m.Append(0);
        m.Append(0);
    }
}

void Words::TwoConstant(Machine& m, Cell) {
    if (!m.Need(2)) return;
    if (!m.BeginEntry(Kind::kTwoConstant, 16)) return;
    const Cell b = m.PopUnchecked(), a = m.PopUnchecked();
    m.Append(a);
    m.Append(b);
}

void Words::TwoStore(Machine& m, Cell) {
    if (!m.Need(3)) return;
    const Cell p = m.Top();
    if (!CellAt(m, p, 2)) return;
    m.Store(p, m.Top(2));
    m.Store(p + 8, m.Top(1));
    m.m_sp -= 3;
}

void Words::TwoFetch(Machine& m, Cell) {
    if (!m.Need(1) || !m.Room(1)) return;
    const Cell p = m.Top();
    if (!CellAt(m, p, 2)) return;
    m.Top() = m.Load(p);
    m.PushUnchecked(m.Load(p + 8));
}

void Words::Variable(Machine& m, Cell) {
    if (m.BeginEntry(Kind::kCreated, 8)) m.Append(0);
}

void Words::Constant(Machine& m, Cell) {
    if (!m.Need(1)) return;
    if (m.BeginEntry(Kind::kConstant, 8)) m.Append(m.PopUnchecked());
}

void Words::Store(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell p = m.Top();
    if (!CellAt(m, p)) return;
    m.Store(p, m.Top(1));
    m.m_sp -= 2;
}

void Words::Fetch(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell p = m.Top();
    if (!CellAt(m, p)) return;
    m.Top() = m.Load(p);
}

void Words::PlusStore(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell p = m.Top();
    if (!CellAt(m, p)) return;
    m.Store(p, static_cast<Cell>(static_cast<UCell>(m.Load(p)) + static_cast<UCell>(m.Top(1))));
    m.m_sp -= 2;
}

void Words::Allot(Machine& m, Cell) {
    if (!m.Need(1)) return;
    if (m.Allot(m.Top())) m.PopUnchecked();
}

void Words::Comma(Machine& m, Cell) {
    if (!m.Need(1)) return;
    if (m.Append(m.Top())) m.PopUnchecked();
}

void Words::CStore(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell p = m.Top();
    if (!m.InBlock(p, 1)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    *m.Ptr(p) = static_cast<unsigned char>(m.Top(1));
    m.m_sp -= 2;
}

void Words::CFetch(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell p = m.Top();
    if (!m.InBlock(p, 1)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    m.Top() = *m.Ptr(p);
}

void Words::CComma(Machine& m, Cell) {
    if (!m.Need(1)) return;
    if (!m.InHeap(m.m_heapPtr, 8)) {
        m.Fail(F83::kHeapOverflow);
        return;
    }
    *m.Ptr(m.m_heapPtr) = static_cast<unsigned char>(m.PopUnchecked());
    m.m_heapPtr += 1;
    m.NoteHeap();
}

void Words::CAlign(Machine& m, Cell) {
    const Cell used = m.m_heapPtr - m.HeapBase();
    m.m_heapPtr = m.HeapBase() + ((used + 7) & ~Cell{7});
    m.NoteHeap();
}

void Words::Here(Machine& m, Cell) {
    if (m.Room(1)) m.PushUnchecked(m.m_heapPtr);
}

// ( d1 ... dk k size -- ) The body holds k, size, the dimensions from dk down
// to d1 and the cleared data.
void Words::Array(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const std::int32_t size = Low32(m.Top());
    const Cell k = m.Top(1);
    if (size < 1) return ArrayReport(m, "Bad array element size");
    if (k < 1) return ArrayReport(m, "Bad array subscript count");
    if (k > m.m_sp - 2) {
        m.Fail(F83::kStackUnderflow);
        return;
    }
    const int n = static_cast<int>(k);
    UCell bytes = static_cast<UCell>(size);
    for (int j = 0; j < n; ++j) {
        const std::int32_t d = Low32(m.Top(2 + j));
        if (d < 1) return ArrayReport(m, "Bad array dimension");
        if (bytes > kHeapBytes) continue; // too big already; the room test below says so
        bytes *= static_cast<UCell>(d);
    }
    const UCell data = (bytes + 7) / 8 * 8;
    const UCell body = (static_cast<UCell>(n) + 2) * 8 + data;
    if (bytes > kHeapBytes || body > kHeapBytes || !m.InHeap(m.m_heapPtr, kBodyOffset + body)) {
        m.Fail(F83::kHeapOverflow);
        return;
    }
    m.BeginEntry(Kind::kArray, static_cast<std::size_t>(body));
    m.Append(k);
    m.Append(size);
    for (int j = 0; j < n; ++j)
        m.Append(Low32(m.Top(2 + j))); // dk first: it lies on top
    std::memset(m.Ptr(m.m_heapPtr), 0, static_cast<std::size_t>(data));
    m.m_heapPtr += static_cast<Cell>(data);
    m.NoteHeap();
    m.m_sp -= n + 2;
}

// ( a -- ) a + 9 bytes rounded down to cells: room for a characters and the
// terminator. A negative size or one the heap cannot hold is refused.
void Words::String(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell a = m.Top();
    if (a < 0 || a > static_cast<Cell>(kHeapBytes)) {
        m.Fail(F83::kHeapOverflow);
        return;
    }
    const auto body = static_cast<std::size_t>((a + 9) / 8 * 8);
    if (!m.BeginEntry(Kind::kCreated, body)) return;
    m.m_heapPtr += static_cast<Cell>(body);
    m.NoteHeap();
    m.PopUnchecked();
}

void Words::Create(Machine& m, Cell) {
    m.BeginEntry(Kind::kCreated, 0);
}

// ---------------------------------------------------------------------------
// Code of the kinds of word

void Words::DoCreated(Machine& m, Cell w) {
    if (m.Room(1)) m.PushUnchecked(w + kBodyOffset);
}

void Words::DoConstant(Machine& m, Cell w) {
    if (!m.Room(1)) return;
    if (!m.InHeap(w + kBodyOffset, 8)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    m.PushUnchecked(m.Load(w + kBodyOffset));
}

void Words::DoTwoConstant(Machine& m, Cell w) {
    if (!m.Room(2)) return;
    if (!m.InHeap(w + kBodyOffset, 16)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    m.PushUnchecked(m.Load(w + kBodyOffset));
    m.PushUnchecked(m.Load(w + kBodyOffset + 8));
}

// ( i1 ... ik -- p ) p = data + size * (i1 + d1 * (i2 + d2 * (... + d(k-1) * ik))).
void Words::DoArray(Machine& m, Cell w) {
    const Cell body = w + kBodyOffset;
    if (!m.InHeap(body, 16)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    const Cell k = m.Load(body);
    const std::int32_t size = Low32(m.Load(body + 8));
    if (k < 1 || k > kStackCells || !m.InHeap(body, static_cast<std::size_t>(k + 2) * 8)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    const int n = static_cast<int>(k);
    if (!m.Need(n)) return;
    // Dimension dj lies at body + 8 * (2 + k - j), subscript ij at Top(k - j);
    // the sum is built from the innermost term out.
    UCell offset = 0;
    for (int j = n; j >= 1; --j) {
        const std::int32_t d = Low32(m.Load(body + 8 * (2 + n - j)));
        const std::int32_t i = Low32(m.Top(n - j));
        if (i < 0 || i >= d) return m.Report("Subscript out of range");
        offset = static_cast<UCell>(i) + (j == n ? 0 : static_cast<UCell>(std::int64_t{d}) * offset);
    }
    const Cell data = body + (k + 2) * 8;
    m.m_sp -= n;
    m.PushUnchecked(
        static_cast<Cell>(static_cast<UCell>(data) + offset * static_cast<UCell>(std::int64_t{size})));
}

// Pushes the body address and runs the code stored in front of the entry.
void Words::DoDoes(Machine& m, Cell w) {
    if (!m.Room(1)) return;
    if (!m.InHeap(w - 8, 8)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    m.PushUnchecked(w + kBodyOffset);
    if (!m.RPush(m.m_ip)) return;
    if (m.m_wsp < kWalkbackEntries) m.m_ws[m.m_wsp++] = w;
    m.m_ip = m.Load(w - 8);
}

} // namespace f83
