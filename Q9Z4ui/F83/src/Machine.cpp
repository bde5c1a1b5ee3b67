// The machine's memory, dictionary, marks, errors and output.
#include "Machine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>

#include "BuiltinTable.h"
#include "Words.h"

namespace f83 {

namespace {

// Holds the Forth machine's memory and its list of words, and carries out defining, forgetting,
// unwinding and error reporting. Init allocates one zeroed block and has Register enter the
// built-in words, oldest first, at the bottom of m_words; heap and host words are pushed above
// them, and lookup, Forget and marks all rely on that order. BeginEntry lays a heap entry that
// NameEntry later enters in the list, while DefineBody does both in one call for the host. Fail
// prints a report, clears the stacks and the pending state, and leaves its code in m_status.
struct ErrorRow {
    int status;
    const char* text;    // ErrorText
    const char* printed; // what the error report prints
};

// A null printed text makes Fail print just "Error". A status without a row, such as kOk or
// kCannotOpen, gets an empty text from ErrorText.
const ErrorRow kErrors[] = {
    {F83::kStackOverflow, "Stack overflow", "Stack overflow"},
    {F83::kStackUnderflow, "Stack underflow", "Stack underflow"},
    {F83::kReturnStackOverflow, "Return stack overflow", "Return stack overflow"},
    {F83::kReturnStackUnderflow, "Return stack underflow", "Return stack underflow"},
    {F83::kHeapOverflow, "Heap overflow", "Heap overflow"},
    {F83::kBadPointer, "Bad heap pointer", "Bad pointer"},
    {F83::kUndefinedWord, "Undefined word", nullptr},
    {F83::kForgetProtected, "Attempt to  FORGET} protected symbol", nullptr},
    {F83::kCompileOnly, "Compiler word outside definition", "Compiler word outside definition"},
    {F83::kRunawayString, "Runaway string", nullptr},
    {F83::kRunawayComment, "Runaway comment in file", nullptr},
    {F83::kBreakSignal, "Asynchronous break signal received", "Break signal"},
    {F83::kDivideByZero, "Attempt to divide by zero", "Divide by zero"},
    {F83::kStepLimit, "Step limit exceeded", "Step limit exceeded"},
    {F83::kBadFormat, "Bad format", "Bad format"},
};

// Changes only a to z, whatever the locale; accented letters of the code page stay as they are.
char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

Machine::Machine()
    : m_output([](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }) {}

Machine::~Machine() = default;

const char* Machine::ErrorText(int status) {
    for (const ErrorRow& row : kErrors)
        if (row.status == status) return row.text;
    return "";
}

bool Machine::AllocationFails() {
    if (!m_simulateOom) return false;
    // The flag clears itself, so one request fails one allocation and the next goes ahead.
    m_simulateOom = false;
    return true;
}

void Machine::OutOfMemory(std::size_t bytes) {
    // Written to stderr and not through Out, so the host's output sink does not receive it.
    std::fprintf(stderr, "\n\nOut of memory!  %u bytes requested.\n", static_cast<unsigned>(bytes));
}

bool Machine::Init() {
    // A repeated call must change nothing, since several handles may share the machine. After a
    // failure m_ready is still false, so a later call tries again.
    if (m_ready) return true;
    try {
        if (AllocationFails()) throw std::bad_alloc();
        // The trailing parentheses zero the block, so STATE starts at 0 and the temporary buffers
        // start as empty texts.
        m_block.reset(new unsigned char[kBlockBytes + kGuardBytes]());
        std::memset(m_block.get() + kBlockBytes, 0xFF, kGuardBytes);
        m_formatScratch.reset(new char[kFormatScratchBytes]);
        if (!Register()) {
            m_block.reset();
            m_formatScratch.reset();
            return false;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory(kBlockBytes);
        m_block.reset();
        m_formatScratch.reset();
        m_words.clear();
        return false;
    }
    m_blockBase = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(m_block.get()));
    // The first entry goes into the heap's second cell, the same lower bound that Allot keeps.
    m_heapPtr = HeapBase() + 8;
    m_heapMax = m_heapPtr;
    m_sp = m_rsp = m_wsp = 0;
    m_ready = true;
    return true;
}

// Registers the built-in table: one image of three cells per row, each linked
// to the next row's, the first row newest; then finds the compiler's words.
bool Machine::Register() {
    std::size_t count = 0;
    const BuiltinRow* rows = Words::Table(count);
    // The codes of the kinds and the layout of the image rest on kBuiltinRows, so a table of
    // another length is refused.
    if (count != static_cast<std::size_t>(kBuiltinRows)) return false;
    m_builtinImage = g_builtinImage;
    m_words.clear();
    m_words.reserve(count + 256);
    m_codes.clear();
    for (std::size_t i = 0; i < count; ++i)
        m_codes.push_back(rows[i].code);
    // The routines of the kinds follow those of the rows, which gives a kind the code kBuiltinRows
    // plus its number, as KindCode computes it. The order of kKindCodes must therefore match Kind.
    for (Code kind : Words::kKindCodes)
        m_codes.push_back(kind);
    m_builtinCount = static_cast<int>(count);
    m_builtinBase = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(m_builtinImage));
    m_builtinBytes = count * kBuiltinEntryCells * 8;
    auto entryOfRow = [&](std::size_t row) {
        return static_cast<Cell>(reinterpret_cast<std::uintptr_t>(m_builtinImage + row * kBuiltinEntryCells));
    };
    // Every machine lays the same image; the first does it.
    static const bool laid = [&] {
        // k counts from the oldest word. With three rows, row 2 gets link 0 and index 0, row 1
        // links to row 2 with index 1, and row 0 links to row 1 with index 2. The third cell holds
        // the row number, which is the word's code.
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t row = count - 1 - k;
            Cell* image = m_builtinImage + row * kBuiltinEntryCells;
            image[0] = row + 1 < count ? entryOfRow(row + 1) : 0;
            image[1] = static_cast<Cell>(k);
            image[2] = static_cast<Cell>(row);
        }
        return true;
    }();
    (void)laid;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t row = count - 1 - k; // oldest first
        Word w;
        w.entry = entryOfRow(row);
        // The first character of a row's name is a flag, '1' for an immediate word; the name
        // itself starts at the second.
        w.flags = rows[row].name[0] == '1' ? kImmediate : 0;
        w.name = rows[row].name + 1;
        m_words.push_back(std::move(w));
    }
    auto entry = [&](const char* name) -> Cell {
        // A missing name gives entry 0, which makes the check at the end of Register fail.
        const int i = Find(name);
        return i < 0 ? 0 : m_words[i].entry;
    };
    m_exitEntry = entry("EXIT");
    m_litEntry = entry("(LIT)");
    m_flitEntry = entry("(FLIT)");
    m_strlitEntry = entry("(STRLIT)");
    m_dotParenEntry = entry(".(");
    m_qbranchEntry = entry("?BRANCH");
    m_branchEntry = entry("BRANCH");
    m_xdoEntry = entry("(XDO)");
    m_xqdoEntry = entry("(X?DO)");
    m_xloopEntry = entry("(XLOOP)");
    m_xploopEntry = entry("(+XLOOP)");
    m_abortQuoteEntry = entry("ABORT\"");
    const int nest = Find("(NEST)");
    // Find returns an index counted from the oldest word, so it is turned back into a row: index 0
    // is row count - 1.
    m_nestCode = nest < 0 ? 0 : m_builtinImage[(count - 1 - nest) * kBuiltinEntryCells + 2];
    // The entries are addresses and cannot be 0 when found. The (NEST) word is tested by its index
    // because 0 is a valid code, that of the first row.
    return m_exitEntry && m_litEntry && m_flitEntry && m_strlitEntry && m_dotParenEntry && m_qbranchEntry &&
           m_branchEntry && m_xdoEntry && m_xqdoEntry && m_xloopEntry && m_xploopEntry && m_abortQuoteEntry &&
           nest >= 0;
}

bool Machine::TextAt(Cell s, std::size_t& length) const {
    if (!InBlock(s, 1)) return false;
    const unsigned char* p = Ptr(s);
    // The search stops at the end of the block, so a text that has no null byte before it is
    // refused.
    const std::size_t room = kBlockBytes - static_cast<std::size_t>(s - m_blockBase);
    const void* end = std::memchr(p, 0, room);
    if (!end) return false;
    length = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p);
    return true;
}

Cell Machine::NextTempBuffer() {
    // The buffers lie side by side from the start of the block and are handed out in a ring, the
    // first again after the last.
    const Cell p = m_blockBase + static_cast<Cell>(m_nextTemp) * kTempBufferBytes;
    m_nextTemp = (m_nextTemp + 1) % kTempBuffers;
    return p;
}

bool Machine::Append(Cell v) {
    // Room is tested before the write, so a refused cell leaves the heap and its pointer as they
    // were.
    if (!InHeap(m_heapPtr, 8)) {
        Fail(F83::kHeapOverflow);
        return false;
    }
    Store(m_heapPtr, v);
    m_heapPtr += 8;
    NoteHeap();
    return true;
}

// An inline text: a byte with its cell count, the text, a null byte, filled
// up to a whole cell.
bool Machine::AppendInline(std::string_view text) {
    // Two bytes are added for the count and the null, then rounded up: 6 characters fill one cell,
    // 7 take two.
    const std::size_t cells = (text.size() + 9) / 8;
    // The count must fit in one byte, so the longest text is 2038 characters: 2047 / 8 gives 255
    // cells, while 2039 characters would need 256.
    if (cells > 255 || !InHeap(m_heapPtr, cells * 8)) {
        Fail(F83::kHeapOverflow);
        return false;
    }
    unsigned char* p = Ptr(m_heapPtr);
    // Clearing the cells first supplies both the closing null and the filling.
    std::memset(p, 0, cells * 8);
    p[0] = static_cast<unsigned char>(cells);
    std::memcpy(p + 1, text.data(), text.size());
    m_heapPtr += static_cast<Cell>(cells * 8);
    NoteHeap();
    return true;
}

bool Machine::InlineText(Cell& text, Cell& cells) {
    if (!InHeap(m_ip, 1)) {
        Fail(F83::kBadPointer);
        return false;
    }
    cells = *Ptr(m_ip);
    // The count comes from memory a script can write, so it is checked before use, and a null must
    // lie within the counted cells. For a count of 2 the 15 bytes after the count byte are
    // searched.
    if (cells < 1 || !InHeap(m_ip, static_cast<std::size_t>(cells) * 8) ||
        !std::memchr(Ptr(m_ip) + 1, 0, static_cast<std::size_t>(cells) * 8 - 1)) {
        Fail(F83::kBadPointer);
        return false;
    }
    // m_ip stays on the count byte; the caller gets the number of cells to step over.
    text = m_ip + 1;
    return true;
}

// Moves the heap pointer by bytes rounded up to a cell; it may neither leave
// the heap nor go below the heap's second cell (the first is STATE).
bool Machine::Allot(Cell bytes) {
    // Rounding goes towards the higher address: 5 gives 8, -9 gives -8 and -5 gives 0. The
    // unsigned arithmetic keeps extreme values from overflowing a signed cell.
    const Cell rounded = static_cast<Cell>((static_cast<UCell>(bytes) + 7u) & ~UCell{7});
    const Cell target = static_cast<Cell>(static_cast<UCell>(m_heapPtr) + static_cast<UCell>(rounded));
    const bool forward = bytes >= 0;
    // The comparison with m_heapPtr catches a sum that wrapped round and so landed on the wrong
    // side.
    if (forward ? (target < m_heapPtr || target > HeapEnd())
                : (target > m_heapPtr || target < HeapBase() + 8)) {
        Fail(forward ? F83::kHeapOverflow : F83::kBadPointer);
        return false;
    }
    m_heapPtr = target;
    NoteHeap();
    return true;
}

// ---------------------------------------------------------------------------
// Dictionary

int Machine::Find(std::string_view upperName) const {
    // Searches from the newest word down, so a redefinition hides the older word. Letter case must
    // match exactly.
    for (int i = static_cast<int>(m_words.size()) - 1; i >= 0; --i)
        if (m_words[i].name == upperName) return i;
    return -1;
}

int Machine::FindEntry(Cell entry) const {
    for (int i = static_cast<int>(m_words.size()) - 1; i >= 0; --i)
        if (m_words[i].entry == entry) return i;
    return -1;
}

// A laid entry's name cell holds its index in the dictionary; a script may
// have overwritten it, so a miss still walks.
bool Machine::IsEntry(Cell entry) const {
    Cell code = 0;
    // After the unsigned subtraction an address below the image becomes a huge number, so one
    // comparison tests both ends.
    if (static_cast<UCell>(entry) - static_cast<UCell>(m_builtinBase) < m_builtinBytes)
        return CodeOfEntry(entry, code);
    if (InHeap(entry, kBodyOffset)) {
        const Cell hint = Load(entry + kNameField);
        if (hint >= 0 && static_cast<UCell>(hint) < m_words.size() && m_words[hint].entry == entry)
            return true;
    }
    return FindEntry(entry) >= 0;
}

std::string_view Machine::NameOf(Cell entry) const {
    const int i = FindEntry(entry);
    // The view points into the word's own name and must not be kept after m_words changes.
    return i < 0 ? std::string_view("?") : std::string_view(m_words[i].name);
}

// Host entries lie outside the heap, each in an allocation of its own.
bool Machine::HostEntryCode(Cell w, Cell& code) const {
    // Stops above the built-in words, which have no host image; the test comes before the
    // decrement, so the first index seen is the newest word's.
    for (std::size_t i = m_words.size(); i-- > static_cast<std::size_t>(m_builtinCount);) {
        const Word& word = m_words[i];
        if (word.hostImage && word.entry == w) {
            code = word.hostImage[2];
            return true;
        }
    }
    return false;
}

// Lays an entry of three cells at the heap pointer; the next word token names
// it (NameEntry).
bool Machine::BeginEntry(Kind kind, std::size_t bodyBytes) {
    // The size is tested by itself first so that adding kBodyOffset cannot wrap. The body only has
    // to fit: the pointer moves over the three header cells, and the caller takes the body's room.
    if (bodyBytes > kHeapBytes || !InHeap(m_heapPtr, kBodyOffset + bodyBytes)) {
        Fail(F83::kHeapOverflow);
        return false;
    }
    // Link and name stay 0 until NameEntry knows the word's index and calls Relink.
    Store(m_heapPtr + kLinkField, 0);
    Store(m_heapPtr + kNameField, 0);
    Store(m_heapPtr + kCodeField, CodeOf(kind));
    m_defining = m_heapPtr;
    m_definingDoes = false;
    m_heapPtr += kBodyOffset;
    NoteHeap();
    m_namePending = true;
    return true;
}

bool Machine::NameEntry(std::string_view name, bool warn) {
    if (!m_defining || !InHeap(m_defining, kBodyOffset)) return false;
    // The message is only a notice: the new word is still entered and hides the older one, which
    // comes back when the new one is forgotten.
    if (warn && Find(name) >= 0) {
        Out("\n");
        Out(name);
        Out(" isn't unique.");
    }
    try {
        if (AllocationFails()) throw std::bad_alloc();
        Word w;
        w.entry = m_defining;
        w.name.assign(name);
        // Forget needs this mark to give back the extra cell in front of the entry.
        w.does = m_definingDoes;
        m_words.push_back(std::move(w));
    } catch (const std::bad_alloc&) {
        OutOfMemory(name.size() + 2);
        Fail(F83::kHeapOverflow);
        return false;
    }
    Relink(m_words.size() - 1);
    return true;
}

// Writes the link and name cells of the image of m_words[index] (heap entries).
void Machine::Relink(std::size_t index) {
    const Word& w = m_words[index];
    // The link goes to the word just before in m_words, whether that one is built in, in the heap
    // or from the host.
    const Cell link = index > 0 ? m_words[index - 1].entry : 0;
    if (w.hostImage) {
        w.hostImage[0] = link;
        w.hostImage[1] = static_cast<Cell>(index);
    } else if (InHeap(w.entry, kBodyOffset)) {
        Store(w.entry + kLinkField, link);
        Store(w.entry + kNameField, static_cast<Cell>(index));
    }
}

void Machine::RemoveNewest() {
    Word& w = m_words.back();
    if (w.hostImage) {
        const Cell code = w.hostImage[2] - kHostCodeBase;
        // The slot is emptied, not erased, because the codes of other host words are indexes into
        // this vector. Only empty slots at the end are dropped, and DefinePrimitive then uses
        // their numbers again.
        if (code >= 0 && static_cast<std::size_t>(code) < m_hostRoutines.size())
            m_hostRoutines[code] = nullptr;
        while (!m_hostRoutines.empty() && !m_hostRoutines.back())
            m_hostRoutines.pop_back();
    }
    m_words.pop_back();
}

// Removes the word and everything newer. The heap pointer goes back to the
// oldest removed entry that lies in the heap (one cell lower for a word made
// by DOES>); host entries lie outside the heap and leave it where it is.
void Machine::Forget(std::string_view upperName) {
    const int index = Find(upperName);
    if (index < 0) {
        Undefined(upperName);
        return;
    }
    // Built-in words fill the lowest indexes, so one comparison protects them. This refusal sets
    // the status without Fail, so the stacks keep their contents.
    if (index < m_builtinCount) {
        Out("\nForget protected.\n");
        m_status = F83::kForgetProtected;
        return;
    }
    // Words go newest first, so the last address noted is the oldest one's. If heap word A, host
    // word H and heap word B are removed, B sets the address, H leaves it and A sets it again. It
    // stays 0 when only host words go.
    Cell heap = 0;
    while (static_cast<int>(m_words.size()) > index) {
        const Word& w = m_words.back();
        if (!w.hostImage && InHeap(w.entry, kBodyOffset)) heap = w.does ? w.entry - 8 : w.entry;
        RemoveNewest();
    }
    if (heap) m_heapPtr = heap;
    // A definition begun above the new heap pointer no longer exists; with m_defining at 0,
    // NameEntry refuses to name it.
    if (m_defining >= m_heapPtr) m_defining = 0;
}

int Machine::DefinePrimitive(std::string_view name, F83::Primitive routine) {
    try {
        if (AllocationFails()) throw std::bad_alloc();
        Word w;
        w.name.assign(name);
        w.hostImage.reset(new Cell[3]());
        // The code is the slot the routine is about to take, so this must come before the
        // push_back.
        w.hostImage[2] = kHostCodeBase + static_cast<Cell>(m_hostRoutines.size());
        w.entry = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(w.hostImage.get()));
        m_hostRoutines.push_back(std::move(routine));
        try {
            m_words.push_back(std::move(w));
        } catch (...) {
            // Without this a failed push of the word would leave a routine in the table that no
            // word refers to.
            m_hostRoutines.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory(name.size() + 2 + 3 * sizeof(Cell));
        Fail(F83::kHeapOverflow);
        return F83::kHeapOverflow;
    }
    Relink(m_words.size() - 1);
    return 0;
}

// A word for the host with a body of the given size, cleared, at a cell
// boundary so that the host may use the body address as a pointer.
Cell Machine::DefineBody(std::string_view name, Kind kind, std::size_t bytes) {
    // Rounds up relative to the heap base: a pointer 13 bytes above it moves to 16. A script may
    // have left the pointer off a cell boundary.
    const Cell aligned = HeapBase() + ((m_heapPtr - HeapBase() + 7) & ~Cell{7});
    const std::size_t body = (bytes + 7) / 8 * 8;
    if (bytes > kHeapBytes || !InHeap(aligned, kBodyOffset + body)) {
        Fail(F83::kHeapOverflow);
        return 0;
    }
    // The host may define a word while a script's definition is still open, so the state of that
    // definition is put aside and brought back on both ways out.
    const Cell savedHeap = m_heapPtr;
    const Cell savedDefining = m_defining;
    const bool savedPending = m_namePending, savedDoes = m_definingDoes;
    m_heapPtr = aligned;
    // The result needs no test, since the room was checked just above for the same address and
    // size.
    BeginEntry(kind, body);
    // The heap may still hold the contents of forgotten words here.
    std::memset(Ptr(m_heapPtr), 0, body);
    const Cell bodyAddress = m_heapPtr;
    m_heapPtr += static_cast<Cell>(body);
    NoteHeap();
    // The name is cut to kTokenBytes - 1 bytes and put in upper case, unlike that of
    // DefinePrimitive, which is kept as given.
    std::string upper(name.substr(0, kTokenBytes - 1));
    for (char& c : upper)
        c = ToUpper(c);
    if (!NameEntry(upper, false)) {
        // Moving the pointer back gives up the nameless entry, and its room is used by the next
        // definition.
        m_heapPtr = savedHeap;
        m_defining = savedDefining;
        m_namePending = savedPending;
        m_definingDoes = savedDoes;
        return 0;
    }
    m_defining = savedDefining;
    m_namePending = savedPending;
    m_definingDoes = savedDoes;
    return bodyAddress;
}

// ---------------------------------------------------------------------------
// Marks

void Machine::TakeMark(Mark& mark) const {
    mark.sp = m_sp;
    mark.rsp = m_rsp;
    mark.wsp = m_wsp;
    mark.heapPtr = m_heapPtr;
    mark.words = m_words.size();
    mark.ds = m_ds;
    mark.rs = m_rs;
    mark.ws = m_ws;
}

// Restores the stacks (their contents too, so that a failed file leaves the
// stacks exactly as it found them) and the heap pointer, and removes the
// words made since, never a built-in one.
void Machine::Unwind(const Mark& mark) {
    m_sp = mark.sp;
    m_rsp = mark.rsp;
    m_wsp = mark.wsp;
    m_ds = mark.ds;
    m_rs = mark.rs;
    m_ws = mark.ws;
    // Only the pointer goes back. A mark does not copy the heap, so values stored since then in
    // older words stay changed.
    m_heapPtr = mark.heapPtr;
    const std::size_t keep = std::max(mark.words, static_cast<std::size_t>(m_builtinCount));
    while (m_words.size() > keep)
        RemoveNewest();
    // As in Forget, a definition begun after the mark is dropped along with its memory.
    if (m_defining >= m_heapPtr) m_defining = 0;
}

// ---------------------------------------------------------------------------
// Errors

void Machine::Fail(int status) {
    const char* printed = nullptr;
    for (const ErrorRow& row : kErrors)
        if (row.status == status) printed = row.printed;
    Report(printed ? printed : "Error");
    m_status = status;
}

void Machine::Report(std::string_view message) {
    Out("\n");
    Out(message);
    Out(".\n");
    // The walkback must come before Abort, which sets the depth it reads to 0.
    Walkback();
    Abort();
    SetState(0);
    ClearPending();
}

void Machine::Walkback() {
    if (m_walkback && (m_current != 0 || m_wsp > 0)) {
        Out("Walkback:\n");
        if (m_current != 0) {
            Out("   ");
            Out(NameOf(m_current));
            Out("\n");
        }
        // Prints the callers from the innermost outwards and empties the walkback stack on the
        // way.
        while (m_wsp > 0) {
            Out("   ");
            Out(NameOf(m_ws[--m_wsp]));
            Out("\n");
        }
    }
}

void Machine::Abort() {
    // Only the depths are reset; the old cells stay in place until new pushes overwrite them.
    m_sp = 0;
    m_rsp = 0;
    m_wsp = 0;
    m_ip = 0;
}

void Machine::ClearPending() {
    // Otherwise the first token after an error could be taken as the name of the definition that
    // was broken off.
    m_tickPending = m_compileTick = m_compileNext = m_stringPending = m_namePending = m_forgetPending = false;
    m_comment = false;
}

void Machine::Undefined(std::string_view upperName) {
    Out(" '");
    Out(upperName);
    Out("' undefined ");
    // Leaves compilation but, unlike Fail, keeps the stacks and prints no walkback.
    SetState(0);
    m_status = F83::kUndefinedWord;
}

// ---------------------------------------------------------------------------
// Output

void Machine::Out(std::string_view text) {
    // With an empty sink the output is dropped.
    if (m_output) m_output(text);
}

void Machine::OutInt(Cell v) {
    char buf[16];
    // Prints the low 32 bits as a signed number, so the cell 4294967295 appears as -1. The longest
    // result, -2147483648, has 11 characters, and one byte is held back for the blank.
    auto r =
        std::to_chars(buf, buf + sizeof buf - 1, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    *r.ptr++ = ' ';
    Out(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void Machine::OutReal(double x) {
    char buf[64];
    // Six significant digits in the shorter of fixed and exponent form, whatever the locale:
    // 3.14159265 prints as 3.14159 and 100000000 as 1e+08.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::general, 6);
    *r.ptr++ = ' ';
    Out(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

} // namespace f83
