// Compiled code at run time, control structures, the compiler, dictionary
// and interpreter words.
#include "FastWords.h"
#include "Words.h"

namespace f83 {

namespace {

using fast::Add;

// An open end of a control structure: an offset cell in the heap.
bool OffsetCell(Machine& m, Cell p) {
    // The address comes from the data stack, where a script can put any number, so it is tested
    // before a caller stores eight bytes through it.
    if (m.InHeap(p, 8)) return true;
    m.Fail(F83::kBadPointer);
    return false;
}

// One loop frame takes 3 cells, so callers ask for 3 to reach the current loop and 6 to reach the
// one around it.
bool Frame(Machine& m, int cells) {
    if (m.m_rsp >= cells) return true;
    m.Fail(F83::kReturnStackUnderflow);
    return false;
}

// Appends a run-time word and an offset cell; pushes the offset cell's address.
void OpenForward(Machine& m, Cell word) {
    // Room is tested before anything is appended, so no branch is compiled whose offset cell could
    // not be pushed. The appended 0 is a placeholder until Else, Then or Repeat stores the real
    // offset.
    if (!Words::Compiling(m) || !m.Room(1)) return;
    if (m.Append(word) && m.Append(0)) m.PushUnchecked(m.m_heapPtr - 8);
}

// Appends a run-time word and the offset back to dest.
bool CloseBack(Machine& m, Cell word, Cell dest) {
    if (!m.Append(word)) return false;
    // Once the word is appended, m_heapPtr is the address of the offset cell itself. Offsets are
    // measured from that cell, which is where m_ip stands when the branch runs.
    return m.Append(Machine::OffsetFrom(m.m_heapPtr, dest));
}

// Expects m_ip on the offset cell, and the caller must have tested that with InlineOffset.
void Branch(Machine& m) {
    m.m_ip = Machine::Target(m.m_ip, m.Load(m.m_ip));
}

// Callers test for two data cells, three free return cells and a readable offset first. From the
// bottom the frame is exit address, limit, index, so they are found at m_rsp - 3, - 2 and - 1.
void PushFrame(Machine& m) {
    const Cell index = m.PopUnchecked(), limit = m.PopUnchecked();
    m.m_rs[m.m_rsp++] = Machine::Target(m.m_ip, m.Load(m.m_ip));
    m.m_rs[m.m_rsp++] = limit;
    m.m_rs[m.m_rsp++] = index;
    // These cells are stored directly and not through RPush, so the high-water mark is updated
    // here.
    if (m.m_rsp > m.m_rspMax) m.m_rspMax = m.m_rsp;
    // Steps over the inline offset to the first cell of the loop body.
    m.m_ip += 8;
}

bool InlineOffset(Machine& m) {
    if (m.InHeap(m.m_ip, 8)) return true;
    m.Fail(F83::kBadPointer);
    return false;
}

// Changes only ASCII a to z, independent of the locale. buf must hold n characters and outlive the
// returned view, which has no terminator.
std::string_view Upper(const char* text, std::size_t n, char* buf) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::string_view(buf, n);
}

} // namespace

// ---------------------------------------------------------------------------
// Run time of compiled code

void Words::Nest(Machine& m, Cell w) {
    // If the return address cannot be saved, m_ip stays unchanged and the word is not entered.
    if (!m.RPush(m.m_ip)) return;
    // The walkback record has a fixed size; a call nested deeper still runs but is not recorded.
    if (m.m_wsp < kWalkbackEntries) m.m_ws[m.m_wsp++] = w;
    m.m_ip = w + kBodyOffset;
}

void Words::Exit(Machine& m, Cell) {
    if (m.m_wsp > 0) --m.m_wsp;
    if (m.m_rsp == 0) {
        m.Fail(F83::kReturnStackUnderflow);
        return;
    }
    m.m_ip = m.m_rs[--m.m_rsp];
}

void Words::Lit(Machine& m, Cell) {
    if (!m.Room(1)) return;
    Cell v = 0;
    // Reads the value that Literal appended right after the entry of this word.
    if (!m.ReadInline(v)) return;
    if (m.m_trace) m.OutInt(v);
    m.PushUnchecked(v);
}

void Words::Branch(Machine& m, Cell) {
    if (InlineOffset(m)) f83::Branch(m);
}

void Words::QBranch(Machine& m, Cell) {
    if (!m.Need(1) || !InlineOffset(m)) return;
    // The flag is used up either way. Zero takes the branch; any other value steps over the
    // eight-byte offset.
    if (m.PopUnchecked() != 0)
        m.m_ip += 8;
    else
        f83::Branch(m);
}

void Words::XDo(Machine& m, Cell) {
    if (!m.Need(2)) return;
    // Tested before PushFrame pops anything, so limit and index are still on the stack after an
    // overflow.
    if (m.m_rsp + 3 > kReturnCells) {
        m.Fail(F83::kReturnStackOverflow);
        return;
    }
    if (InlineOffset(m)) PushFrame(m);
}

void Words::XQDo(Machine& m, Cell) {
    if (!m.Need(2) || !InlineOffset(m)) return;
    // Equal limit and index mean no pass at all, so the loop is skipped without building a frame.
    // XDo has no such test: with 5 and 5 its body runs, and XLoop then compares 6 with 5 and goes
    // on.
    if (m.Top() == m.Top(1)) {
        m.m_sp -= 2;
        f83::Branch(m);
        return;
    }
    if (m.m_rsp + 3 > kReturnCells) {
        m.Fail(F83::kReturnStackOverflow);
        return;
    }
    PushFrame(m);
}

void Words::XLoop(Machine& m, Cell) {
    if (!Frame(m, 3) || !InlineOffset(m)) return;
    // The index is raised before the test, and the test is for equality. With limit 3 and index 0
    // the body sees 0, 1 and 2, and the loop ends when the index reaches 3.
    const Cell index = Add(m.m_rs[m.m_rsp - 1], 1);
    if (index == m.m_rs[m.m_rsp - 2]) {
        // Ending the loop drops the whole frame and steps over the offset back to the body.
        m.m_rsp -= 3;
        m.m_ip += 8;
    } else {
        m.m_rs[m.m_rsp - 1] = index;
        f83::Branch(m);
    }
}

void Words::XPlusLoop(Machine& m, Cell) {
    if (!m.Need(1) || !Frame(m, 3) || !InlineOffset(m)) return;
    const Cell a = m.PopUnchecked();
    const Cell index = m.m_rs[m.m_rsp - 1], limit = m.m_rs[m.m_rsp - 2];
    const Cell next = Add(index, a);
    // Ends when the step carries the index from below the limit to or past it, so the limit need
    // not be hit exactly: with limit 10, index 8 and step 3 the next index 11 ends the loop.
    if (index < limit && next >= limit) {
        m.m_rsp -= 3;
        m.m_ip += 8;
    } else {
        m.m_rs[m.m_rsp - 1] = next;
        f83::Branch(m);
    }
}

void Words::Leave(Machine& m, Cell) {
    if (!Frame(m, 3)) return;
    // The exit address lies at the bottom of the frame and must be read before the frame is
    // dropped. It leads past the closing loop word, where CloseLoop resolved it.
    m.m_ip = m.m_rs[m.m_rsp - 3];
    m.m_rsp -= 3;
}

void Words::I(Machine& m, Cell) {
    if (Frame(m, 3) && m.Room(1)) m.PushUnchecked(m.m_rs[m.m_rsp - 1]);
}

void Words::J(Machine& m, Cell) {
    // The inner frame takes the top three cells, so the outer index is the fourth from the top.
    if (Frame(m, 6) && m.Room(1)) m.PushUnchecked(m.m_rs[m.m_rsp - 4]);
}

// ---------------------------------------------------------------------------
// Control structures

void Words::If(Machine& m, Cell) {
    OpenForward(m, m.m_qbranchEntry);
}

void Words::Else(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
    const Cell orig = m.Top();
    if (!m.Append(m.m_branchEntry) || !m.Append(0)) return;
    // Stored after the branch is appended, so the false case of If lands behind that branch, at
    // the start of the else part.
    m.Store(orig, Machine::OffsetFrom(orig, m.m_heapPtr));
    // The new branch cell takes the place of the one just resolved, so Then closes either form in
    // the same way.
    m.Top() = m.m_heapPtr - 8;
}

void Words::Then(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
    const Cell orig = m.PopUnchecked();
    // Compiles nothing: the open branch is made to lead to the next free heap cell, where the code
    // that follows will go.
    m.Store(orig, Machine::OffsetFrom(orig, m.m_heapPtr));
}

void Words::Begin(Machine& m, Cell) {
    if (Compiling(m) && m.Room(1)) m.PushUnchecked(m.m_heapPtr);
}

void Words::Until(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1)) return;
    // The address is popped only when both cells were appended.
    if (CloseBack(m, m.m_qbranchEntry, m.Top())) m.PopUnchecked();
}

void Words::Again(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1)) return;
    if (CloseBack(m, m.m_branchEntry, m.Top())) m.PopUnchecked();
}

void Words::While(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1)) return;
    // Leaves its offset cell above the address from Begin, which is the order Repeat expects.
    OpenForward(m, m.m_qbranchEntry);
}

void Words::Repeat(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(2) || !OffsetCell(m, m.Top())) return;
    const Cell orig = m.Top(), dest = m.Top(1);
    if (!CloseBack(m, m.m_branchEntry, dest)) return;
    // The branch back is already appended, so a false flag at While continues behind it.
    m.Store(orig, Machine::OffsetFrom(orig, m.m_heapPtr));
    m.m_sp -= 2;
}

void Words::Do(Machine& m, Cell) {
    if (!Compiling(m) || !m.Room(1)) return;
    // Pushes the address of the loop body, one cell beyond the offset cell. CloseLoop relies on
    // this and finds the offset at eight bytes less.
    if (m.Append(m.m_xdoEntry) && m.Append(0)) m.PushUnchecked(m.m_heapPtr);
}

void Words::QDo(Machine& m, Cell) {
    if (!Compiling(m) || !m.Room(1)) return;
    if (m.Append(m.m_xqdoEntry) && m.Append(0)) m.PushUnchecked(m.m_heapPtr);
}

namespace {

void CloseLoop(Machine& m, Cell word) {
    if (!Words::Compiling(m) || !m.Need(1) || !OffsetCell(m, Machine::Offset(m.Top(), -8))) return;
    const Cell loop = m.Top();
    if (!CloseBack(m, word, loop)) return;
    // Fills the offset left open by Do or QDo with the way past the loop. XDo saves it as the exit
    // address for Leave, and XQDo also uses it to skip an empty loop.
    m.Store(loop - 8, Machine::OffsetFrom(loop - 8, m.m_heapPtr));
    m.PopUnchecked();
}

} // namespace

void Words::Loop(Machine& m, Cell) {
    CloseLoop(m, m.m_xloopEntry);
}
void Words::PlusLoop(Machine& m, Cell) {
    CloseLoop(m, m.m_xploopEntry);
}

// ---------------------------------------------------------------------------
// Interpreter words

void Words::Quit(Machine& m, Cell) {
    // Clears the return and walkback stacks and stops compiled code by setting m_ip to 0; the data
    // stack is kept.
    m.m_rsp = 0;
    m.m_wsp = 0;
    m.m_ip = 0;
}

void Words::AbortWord(Machine& m, Cell w) {
    m.m_sp = 0;
    Quit(m, w);
}

// Typed while compiling: appends itself and takes the next text inline. Run
// from compiled code: prints the text and the walkback and aborts, without a
// status, so the rest of the line is still evaluated. Typed while
// interpreting it is a compiler word outside a definition.
void Words::AbortQuote(Machine& m, Cell) {
    if (m.m_ip == 0) {
        if (Compiling(m) && m.Append(m.m_abortQuoteEntry)) m.m_stringPending = true;
        return;
    }
    Cell text = 0, cells = 0;
    if (!m.InlineText(text, cells)) return;
    m.Out(reinterpret_cast<const char*>(m.Ptr(text)));
    m.Walkback();
    m.Abort();
    m.SetState(0);
    m.ClearPending();
}

void Words::DotQuote(Machine& m, Cell) {
    // Compiles the entry of DotParen, which does the printing when the definition runs.
    if (Compiling(m) && m.Append(m.m_dotParenEntry)) m.m_stringPending = true;
}

// Run from compiled code: prints the inline text. Typed while interpreting:
// the next text token is printed; while compiling it acts as ." does.
void Words::DotParen(Machine& m, Cell) {
    if (m.m_ip != 0) {
        Cell text = 0, cells = 0;
        if (!m.InlineText(text, cells)) return;
        m.Out(reinterpret_cast<const char*>(m.Ptr(text)));
        // The text lies in the code as whole cells and has to be stepped over, or its characters
        // would be run as entries.
        m.m_ip += cells * 8;
        return;
    }
    if (m.State() == 0) {
        m.m_stringPending = true;
    } else if (m.Append(m.m_dotParenEntry)) {
        m.m_stringPending = true;
    }
}

// ---------------------------------------------------------------------------
// Defining and compiling words

void Words::Colon(Machine& m, Cell) {
    // The entry does not get the code field of a compiled definition until SemiColon stores it.
    if (m.BeginEntry(Kind::kCreated, 0)) m.SetState(-1);
}

void Words::SemiColon(Machine& m, Cell) {
    // The exit entry is appended first; if that fails, STATE and the open definition stay as they
    // are.
    if (!Compiling(m) || !m.Append(m.m_exitEntry)) return;
    m.SetState(0);
    // A zero m_defining means that no definition is open. The heap test covers the header up to
    // the body, which includes the code field written here.
    if (m.m_defining && m.InHeap(m.m_defining, kBodyOffset)) m.Store(m.m_defining + kCodeField, m.m_nestCode);
    m.m_defining = 0;
}

// Flags the dictionary's own record of the word; a built-in's table text is
// never written.
void Words::Immediate(Machine& m, Cell) {
    m.m_words.back().flags |= kImmediate;
}

void Words::LeftBracket(Machine& m, Cell) {
    if (Compiling(m)) m.SetState(0);
}

void Words::RightBracket(Machine& m, Cell) {
    m.SetState(-1);
}

// Removes nothing here; it only raises a flag.
void Words::ForgetWord(Machine& m, Cell) {
    m.m_forgetPending = true;
}

// Moves the entry being defined up one cell, stores the code after DOES> in
// the freed cell in front of it, and returns from the defining word.
void Words::Does(Machine& m, Cell) {
    if (!m.m_defining) return;
    if (m.m_rsp == 0) {
        m.Fail(F83::kReturnStackUnderflow);
        return;
    }
    const Cell entry = m.m_defining;
    if (!m.InHeap(entry, kBodyOffset) || entry > m.m_heapPtr) {
        m.Fail(F83::kBadPointer);
        return;
    }
    // The move lengthens the used heap by one cell, so that cell is tested before any byte is
    // moved.
    if (!m.InHeap(m.m_heapPtr, 8)) {
        m.Fail(F83::kHeapOverflow);
        return;
    }
    // Source and target overlap, being only eight bytes apart, so memcpy would not do. An entry
    // with 40 bytes up to m_heapPtr ends 48 bytes after its old address, and its first eight bytes
    // become free.
    std::memmove(m.Ptr(entry + 8), m.Ptr(entry), static_cast<std::size_t>(m.m_heapPtr - entry));
    m.m_heapPtr += 8;
    m.NoteHeap();
    // m_ip now stands at the code after DOES>. It must be stored before the return below replaces
    // it.
    m.Store(entry, m.m_ip);
    const Cell moved = entry + 8;
    m.Store(moved + kCodeField, m.CodeOf(Kind::kDoes));
    m.m_defining = moved;
    m.m_definingDoes = true;
    // Searched by the old address, which the dictionary record still holds.
    const int index = m.FindEntry(entry);
    if (index >= m.m_builtinCount && !m.m_words[index].hostImage) {
        m.m_words[index].entry = moved;
        m.m_words[index].does = true;
        // A later entry exists, so the links are renewed from there on, since this entry's address
        // has changed.
        if (static_cast<std::size_t>(index) + 1 < m.m_words.size())
            m.Relink(static_cast<std::size_t>(index) + 1);
    }
    if (m.m_wsp > 0) --m.m_wsp;
    // Returns as Exit does, so the code after DOES> is not run while the new word is being
    // defined.
    m.m_ip = m.m_rs[--m.m_rsp];
}

// Takes the next token of the current input line itself.
void Words::Tick(Machine& m, Cell) {
    const Token t = m.NextToken();
    if (m.m_status != 0) return;
    switch (t.kind) {
    case TokenKind::kEnd:
        // In compiled code a missing name aborts; when typed, a flag records that the name is
        // still owed.
        if (m.m_ip != 0) {
            m.Out("\nWord requested by ` not on same input line.\n");
            m.Abort();
        } else {
            m.m_tickPending = true;
        }
        return;
    case TokenKind::kWord: {
        char buf[kTokenBytes];
        const std::string_view name = Upper(t.text.data(), t.text.size(), buf);
        const int i = m.Find(name);
        // An unknown name only prints a message: nothing is pushed and no status is set.
        if (i < 0) {
            m.Out(" '");
            m.Out(name);
            m.Out("' undefined ");
        } else {
            m.Push(m.m_words[i].entry);
        }
        return;
    }
    default:
        m.Out("\nWord not specified when expected.\n");
        m.Abort();
        return;
    }
}

void Words::BracketTick(Machine& m, Cell) {
    if (Compiling(m)) m.m_compileTick = true;
}

// Only the entries of the dictionary may be run.
void Words::Execute(Machine& m, Cell) {
    if (!m.Need(1)) return;
    const Cell w = m.Top();
    if (!m.IsEntry(w)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    // Popped before the call, so the word finds its own arguments on top.
    m.PopUnchecked();
    m.m_current = w;
    if (m.m_trace) {
        m.Out("\nTrace: ");
        m.Out(m.NameOf(w));
        m.Out(" ");
    }
    m.Call(w);
}

void Words::BracketCompile(Machine& m, Cell) {
    if (Compiling(m)) m.m_compileNext = true;
}

void Words::Literal(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1)) return;
    // The value stays on the stack unless both the entry and the value were appended.
    if (m.Append(m.m_litEntry) && m.Append(m.Top())) m.PopUnchecked();
}

void Words::Compile(Machine& m, Cell) {
    if (!Compiling(m)) return;
    Cell v = 0;
    // Copies the cell that follows in the running definition to the end of the heap.
    if (m.ReadInline(v)) m.Append(v);
}

void Words::MarkBack(Machine& m, Cell) {
    if (Compiling(m) && m.Room(1)) m.PushUnchecked(m.m_heapPtr);
}

void Words::ResolveBack(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1)) return;
    // The offset is worked out before Append moves m_heapPtr, so it is measured from its own cell,
    // as in CloseBack.
    if (m.Append(Machine::OffsetFrom(m.m_heapPtr, m.Top()))) m.PopUnchecked();
}

void Words::MarkForward(Machine& m, Cell) {
    if (!Compiling(m) || !m.Room(1)) return;
    if (m.Append(0)) m.PushUnchecked(m.m_heapPtr - 8);
}

void Words::ResolveForward(Machine& m, Cell) {
    if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
    const Cell p = m.PopUnchecked();
    m.Store(p, Machine::OffsetFrom(p, m.m_heapPtr));
}

// ---------------------------------------------------------------------------
// Dictionary words

namespace {

// Adds a fixed distance to the top item without looking at memory, so the number need not be a
// valid address.
template <Cell kDelta> void Move(Machine& m) {
    if (m.Need(1)) m.Top() = Add(m.Top(), kDelta);
}

} // namespace

void Words::ToBody(Machine& m, Cell) {
    Move<kBodyOffset>(m);
}
void Words::FromBody(Machine& m, Cell) {
    Move<-kBodyOffset>(m);
}
void Words::ToName(Machine& m, Cell) {
    Move<kNameField>(m);
}
void Words::FromName(Machine& m, Cell) {
    Move<-kNameField>(m);
}
void Words::ToLink(Machine& m, Cell) {
    // The link field is at the entry address itself, so the number stays as it is, but an empty
    // stack is still reported.
    Move<0>(m);
}
void Words::FromLink(Machine& m, Cell) {
    Move<0>(m);
}
void Words::NameToLink(Machine& m, Cell) {
    Move<-8>(m);
}
void Words::LinkToName(Machine& m, Cell) {
    Move<8>(m);
}

void Words::StateWord(Machine& m, Cell) {
    // Pushes the address of the STATE cell at the start of the heap, not its value.
    if (m.Room(1)) m.PushUnchecked(m.HeapBase());
}

void Words::FindWord(Machine& m, Cell) {
    if (!m.Need(1) || !m.Room(1)) return;
    std::size_t length = 0;
    if (!m.TextAt(m.Top(), length)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    int i = -1;
    // A text that does not fit the buffer is reported as not found, without being copied.
    if (length < kTokenBytes) {
        char buf[kTokenBytes];
        i = m.Find(Upper(reinterpret_cast<const char*>(m.Ptr(m.Top())), length, buf));
    }
    if (i < 0) {
        // The text address stays below the 0. When a word is found, its entry replaces the
        // address, with 1 above it for an immediate word and -1 for any other.
        m.PushUnchecked(0);
        return;
    }
    m.Top() = m.m_words[i].entry;
    m.PushUnchecked((m.m_words[i].flags & kImmediate) ? 1 : -1);
}

// ( p t -- ) the name of the word whose name field is p, into t.
void Words::NameToString(Machine& m, Cell) {
    if (!m.Need(2)) return;
    const Cell t = m.Top(), p = m.Top(1);
    const int i = m.InBlock(p, 8) ? m.FindEntry(Machine::Offset(p, -kNameField)) : -1;
    if (i < 0) {
        m.Fail(F83::kBadPointer);
        return;
    }
    const std::string& name = m.m_words[i].name;
    // The terminator is copied too, so a name of 5 characters needs 6 bytes at t.
    if (!m.InBlock(t, name.size() + 1)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    std::memcpy(m.Ptr(t), name.c_str(), name.size() + 1);
    m.m_sp -= 2;
}

// ( s p -- ) a new name for the word whose name field is p, its flags kept.
void Words::StringToName(Machine& m, Cell) {
    if (!m.Need(2)) return;
    // The name field is on top here, while NameToString has it below the text address.
    const Cell p = m.Top(), s = m.Top(1);
    const int i = m.FindEntry(Machine::Offset(p, -kNameField));
    std::size_t length = 0;
    if (i < 0 || !m.TextAt(s, length)) {
        m.Fail(F83::kBadPointer);
        return;
    }
    try {
        if (m.AllocationFails()) throw std::bad_alloc();
        // Growing the string can throw, and in that case the old name and both stack items are
        // kept.
        m.m_words[i].name.assign(reinterpret_cast<const char*>(m.Ptr(s)), length);
    } catch (const std::bad_alloc&) {
        m.OutOfMemory(length + 2);
        m.Fail(F83::kHeapOverflow);
        return;
    }
    m.m_sp -= 2;
}

} // namespace f83
