// The Forth machine: memory, stacks, dictionary, text interpreter, inner
// interpreter, marks and error reports. Built-in words live in Words*.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "f83/F83.h"

namespace f83 {

using Cell = std::int64_t;
using UCell = std::uint64_t;

inline constexpr int kStackCells = 100;
inline constexpr int kReturnCells = 100;
inline constexpr int kWalkbackEntries = 100;
inline constexpr int kTempBuffers = 4;
inline constexpr int kTempBufferBytes = 256 / 8 * 8 + 8;
inline constexpr std::size_t kTempBytes = kTempBuffers * kTempBufferBytes;
inline constexpr int kHeapCells = 10000;
inline constexpr std::size_t kHeapBytes = kHeapCells * 8;
inline constexpr std::size_t kBlockBytes = kTempBytes + kHeapBytes;
// Bytes after the heap that no word can reach: all ones, so that a cell read
// across the heap's end is never an entry and the inner interpreter need not
// test the instruction pointer before each fetch.
inline constexpr std::size_t kGuardBytes = 8;
// Where STRFORM and FSTRFORM rebuild a format: any text of the block, grown
// by a length modifier, with its terminator.
inline constexpr std::size_t kFormatScratchBytes = kBlockBytes + 8;
inline constexpr int kTokenBytes = 128;
inline constexpr int kLineChars = 131;
inline constexpr int kMaxHostNesting = 32;

// An entry is three cells: link, name, code; the body follows.
inline constexpr Cell kLinkField = 0;
inline constexpr Cell kNameField = 8;
inline constexpr Cell kCodeField = 16;
inline constexpr Cell kBodyOffset = 24;
// Built-in entries have no body; each takes four cells, so that a code number
// is the entry's offset shifted, not divided.
inline constexpr int kBuiltinEntryShift = 5;
inline constexpr int kBuiltinEntryCells = 4;

inline constexpr std::uint8_t kImmediate = 1;

class Machine;
using Code = void (*)(Machine&, Cell entry);

// Kinds of word beyond the built-in routines; their code numbers follow the
// table's rows.
enum class Kind { kCreated, kConstant, kTwoConstant, kArray, kDoes, kCount };

// The dictionary as the machine keeps it. The three-cell images in memory
// carry the same link and code, but the machine never follows a link or a
// name read back from memory, so a script that stores into an entry cannot
// send a lookup astray.
struct Word {
    Cell entry = 0;
    std::string name;
    std::uint8_t flags = 0;
    bool does = false;                 // made by a DOES> word: a code cell lies in front
    std::unique_ptr<Cell[]> hostImage; // entry of a host word (outside the heap)
};

struct Mark {
    int sp = 0, rsp = 0, wsp = 0;
    Cell heapPtr = 0;
    std::size_t words = 0;
    std::array<Cell, kStackCells> ds{};
    std::array<Cell, kReturnCells> rs{};
    std::array<Cell, kWalkbackEntries> ws{};
};

enum class TokenKind { kEnd, kWord, kInteger, kReal, kText };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::string_view text; // in the token buffer
    Cell value = 0;        // integer or real bits
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Allocates memory and registers the built-in words; false when that fails.
    bool Init();
    bool IsReady() const { return m_ready; }
    // Makes the next allocation of Init or of a name fail (tests).
    void SimulateOutOfMemory(bool on) { m_simulateOom = on; }

    // Host interface (see F83).
    int LoadFile(const wchar_t* path);
    // Where the last failed load stopped (the innermost file and its line).
    const std::wstring& LoadErrorFile() const { return m_loadErrorFile; }
    int LoadErrorLine() const { return m_loadErrorLine; }
    int Evaluate(std::string_view line);
    bool FindWord(std::string_view name);
    int Execute();
    int DefinePrimitive(std::string_view name, F83::Primitive routine);
    Cell DefineBody(std::string_view name, Kind kind, std::size_t bytes);
    int PushHost(Cell value);
    bool PopHost(Cell& value);
    bool PopHostText(std::string& text);
    Cell NextTempBuffer();
    Cell* StackBottom() { return m_ds.data(); }
    Cell* StackPointer() { return m_ds.data() + m_sp; }
    Cell* StackLimit() { return m_ds.data() + kStackCells; }
    char* TokenBuffer() { return m_token; }
    void TakeMark(Mark& mark) const;
    void Unwind(const Mark& mark);
    void Break() { m_break = true; }
    void SetOutput(F83::OutputSink sink) { m_output = std::move(sink); }
    void SetStepLimit(std::uint64_t steps) { m_stepLimit = steps; }
    void SetCommandProcessor(F83::CommandProcessor p) { m_system = std::move(p); }

    static const char* ErrorText(int status);

    // Memory: the temporary string buffers and the heap are one block.
    Cell BlockBase() const { return m_blockBase; }
    Cell HeapBase() const { return m_blockBase + static_cast<Cell>(kTempBytes); }
    Cell HeapEnd() const { return m_blockBase + static_cast<Cell>(kBlockBytes); }
    bool InBlock(Cell p, std::size_t n) const {
        return n <= kBlockBytes && static_cast<UCell>(p) - static_cast<UCell>(m_blockBase) <= kBlockBytes - n;
    }
    bool InHeap(Cell p, std::size_t n) const {
        return n <= kHeapBytes && static_cast<UCell>(p) - static_cast<UCell>(HeapBase()) <= kHeapBytes - n;
    }
    unsigned char* Ptr(Cell p) const { return m_block.get() + (p - m_blockBase); }
    Cell Load(Cell p) const {
        Cell v;
        std::memcpy(&v, Ptr(p), sizeof v);
        return v;
    }
    void Store(Cell p, Cell v) { std::memcpy(Ptr(p), &v, sizeof v); }
    // A text in the block: its length when its terminator lies in the block too.
    bool TextAt(Cell s, std::size_t& length) const;

    Cell State() const { return Load(HeapBase()); }
    void SetState(Cell v) { Store(HeapBase(), v); }

    // Stacks.
    bool Need(int n) {
        if (m_sp >= n) return true;
        Fail(F83::kStackUnderflow);
        return false;
    }
    bool Room(int n) {
        if (m_sp + n <= kStackCells) return true;
        Fail(F83::kStackOverflow);
        return false;
    }
    Cell& Top(int i = 0) { return m_ds[m_sp - 1 - i]; }
    void PushUnchecked(Cell v) {
        m_ds[m_sp++] = v;
        if (m_sp > m_spMax) m_spMax = m_sp;
    }
    bool Push(Cell v) {
        if (!Room(1)) return false;
        PushUnchecked(v);
        return true;
    }
    Cell PopUnchecked() { return m_ds[--m_sp]; }
    bool RPush(Cell v) {
        if (m_rsp >= kReturnCells) {
            Fail(F83::kReturnStackOverflow);
            return false;
        }
        m_rs[m_rsp++] = v;
        if (m_rsp > m_rspMax) m_rspMax = m_rsp;
        return true;
    }

    // Heap appends; each tests the room and reports "Heap overflow".
    bool Append(Cell v);
    bool AppendInline(std::string_view text);
    bool Allot(Cell bytes);
    void NoteHeap() {
        if (m_heapPtr > m_heapMax) m_heapMax = m_heapPtr;
    }

    // Reads the inline cell at the instruction pointer and steps past it.
    bool ReadInline(Cell& v) {
        if (!InHeap(m_ip, 8)) {
            Fail(F83::kBadPointer);
            return false;
        }
        v = Load(m_ip);
        m_ip += 8;
        return true;
    }
    // The inline text at the instruction pointer: its address and cell count.
    bool InlineText(Cell& text, Cell& cells);
    // Target of the offset cell at p.
    static Cell Target(Cell p, Cell offset) {
        return static_cast<Cell>(static_cast<UCell>(p) + static_cast<UCell>(offset) * 8u);
    }
    static Cell OffsetFrom(Cell p, Cell target) {
        return static_cast<Cell>(static_cast<UCell>(target) - static_cast<UCell>(p)) / 8;
    }
    // p + d for addresses taken from scripts, wrapping instead of overflowing.
    static Cell Offset(Cell p, Cell d) {
        return static_cast<Cell>(static_cast<UCell>(p) + static_cast<UCell>(d));
    }

    // Dictionary.
    int Find(std::string_view upperName) const; // index into m_words, or -1
    int FindEntry(Cell entry) const;            // index of the word at entry, or -1
    bool IsEntry(Cell entry) const;             // FindEntry(entry) >= 0, mostly without a walk
    std::string_view NameOf(Cell entry) const;
    bool BeginEntry(Kind kind, std::size_t bodyBytes);       // lays an entry; the name comes later
    bool NameEntry(std::string_view name, bool warn = true); // links the entry being defined
    void Forget(std::string_view upperName);
    Cell CodeOf(Kind kind) const { return m_builtinCount + static_cast<Cell>(kind); }

    // The code number of an entry: a built-in's is its row; a heap entry's is
    // read from its code cell (and tested before use); false for an address
    // that is no entry.
    bool CodeOfEntry(Cell w, Cell& code) const {
        const UCell offset = static_cast<UCell>(w) - static_cast<UCell>(m_builtinBase);
        if (offset < m_builtinBytes) {
            if (offset & ((UCell{1} << kBuiltinEntryShift) - 1)) return false;
            code = static_cast<Cell>(offset >> kBuiltinEntryShift);
            return true;
        }
        if (InHeap(w, kBodyOffset)) {
            code = Load(w + kCodeField);
            return true;
        }
        return HostEntryCode(w, code);
    }
    bool HostEntryCode(Cell w, Cell& code) const;

    // Running words.
    void Run(Cell w);
    void Call(Cell w);
    void InnerLoop();
    void RunFast();
    bool Step();
    void Dispatch(Cell code, Cell w);

    // Errors.
    void Fail(int status);
    void Report(std::string_view message);
    void Walkback();
    void Abort();
    void ClearPending();
    void Undefined(std::string_view upperName);

    // Output.
    void Out(std::string_view text);
    void OutInt(Cell v);    // "%ld " of the low 32 bits
    void OutReal(double x); // "%g "

    // Text interpreter.
    Token NextToken();
    void Interpret(const Token& t);
    int EvaluateLine(std::string_view line);

    // The machine's state lies open: the built-in words work on it directly.
    bool Register();
    bool AllocationFails();
    void OutOfMemory(std::size_t bytes);
    void RemoveNewest();
    void Relink(std::size_t index);
    bool EnterHost();
    void LeaveHost();

    bool m_ready = false;
    bool m_simulateOom = false;

    std::unique_ptr<unsigned char[]> m_block;
    std::unique_ptr<char[]> m_formatScratch;
    Cell m_blockBase = 0;
    Cell m_heapPtr = 0;
    Cell m_heapMax = 0;
    int m_nextTemp = 0;

    std::array<Cell, kStackCells> m_ds{};
    int m_sp = 0;
    std::intptr_t m_spMax = 0; // as wide as the fast loop's stack pointers
    std::array<Cell, kReturnCells> m_rs{};
    int m_rsp = 0;
    std::intptr_t m_rspMax = 0;
    std::array<Cell, kWalkbackEntries> m_ws{};
    int m_wsp = 0;

    // Dictionary: m_words[0] is the oldest; the built-ins come first.
    std::vector<Word> m_words;
    int m_builtinCount = 0;
    Cell* m_builtinImage = nullptr; // g_builtinImage
    Cell m_builtinBase = 0;
    UCell m_builtinBytes = 0;
    std::vector<Code> m_codes;
    std::vector<F83::Primitive> m_hostRoutines;
    static constexpr Cell kHostCodeBase = 1 << 16;

    // Registers.
    Cell m_ip = 0;
    Cell m_current = 0;
    Cell m_defining = 0;
    bool m_definingDoes = false;
    bool m_namePending = false, m_forgetPending = false, m_tickPending = false;
    bool m_compileTick = false, m_compileNext = false, m_stringPending = false;
    bool m_comment = false;
    int m_status = 0;
    bool m_break = false;
    bool m_trace = false;
    bool m_walkback = true;
    std::uint64_t m_stepLimit = F83::kDefaultStepLimit;
    std::uint64_t m_stepsLeft = F83::kDefaultStepLimit;
    int m_hostDepth = 0;
    int m_loadDepth = 0;
    std::wstring m_loadErrorFile;
    int m_loadErrorLine = 0;

    // Input.
    std::string_view m_in;
    std::size_t m_pos = 0;
    char m_token[kTokenBytes] = {};

    // Entries the compiler appends.
    Cell m_exitEntry = 0, m_litEntry = 0, m_flitEntry = 0, m_strlitEntry = 0, m_dotParenEntry = 0;
    Cell m_qbranchEntry = 0, m_branchEntry = 0, m_xdoEntry = 0, m_xqdoEntry = 0, m_xloopEntry = 0;
    Cell m_xploopEntry = 0, m_abortQuoteEntry = 0;
    Cell m_nestCode = 0;

    F83::OutputSink m_output;
    F83::CommandProcessor m_system;
};

} // namespace f83
