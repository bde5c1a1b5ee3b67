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

#include "F83.h"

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
inline constexpr int kTokenBytes = 128;
inline constexpr int kLineChars = 131;
inline constexpr int kMaxHostNesting = 32;

// An entry is three cells: link, name, code; the body follows.
inline constexpr Cell kLinkField = 0;
inline constexpr Cell kNameField = 8;
inline constexpr Cell kCodeField = 16;
inline constexpr Cell kBodyOffset = 24;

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
  bool does = false;                   // made by a DOES> word: a code cell lies in front
  std::unique_ptr<Cell[]> hostImage;   // entry of a host word (outside the heap)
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
  std::string_view text;   // in the token buffer
  Cell value = 0;          // integer or real bits
};

class Machine {
public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Allocates memory and registers the built-in words; false when that fails.
  bool Init();
  bool IsReady() const { return ready_; }
  // Makes the next allocation of Init or of a name fail (tests).
  void SimulateOutOfMemory(bool on) { simulateOom_ = on; }

  // Host interface (see F83).
  int LoadFile(const wchar_t* path);
  int Evaluate(std::string_view line);
  bool FindWord(std::string_view name);
  int Execute();
  int DefinePrimitive(std::string_view name, F83::Primitive routine);
  Cell DefineBody(std::string_view name, Kind kind, std::size_t bytes);
  int PushHost(Cell value);
  bool PopHost(Cell& value);
  bool PopHostText(std::string& text);
  Cell NextTempBuffer();
  Cell* StackBottom() { return ds_.data(); }
  Cell* StackPointer() { return ds_.data() + sp_; }
  Cell* StackLimit() { return ds_.data() + kStackCells; }
  char* TokenBuffer() { return token_; }
  void TakeMark(Mark& mark) const;
  void Unwind(const Mark& mark);
  void Break() { break_ = true; }
  void SetOutput(F83::OutputSink sink) { output_ = std::move(sink); }
  void SetStepLimit(std::uint64_t steps) { stepLimit_ = steps; }
  void SetCommandProcessor(F83::CommandProcessor p) { system_ = std::move(p); }

  static const char* ErrorText(int status);

  // Memory: the temporary string buffers and the heap are one block.
  Cell BlockBase() const { return blockBase_; }
  Cell HeapBase() const { return blockBase_ + static_cast<Cell>(kTempBytes); }
  Cell HeapEnd() const { return blockBase_ + static_cast<Cell>(kBlockBytes); }
  bool InBlock(Cell p, std::size_t n) const {
    return n <= kBlockBytes && static_cast<UCell>(p) - static_cast<UCell>(blockBase_) <= kBlockBytes - n;
  }
  bool InHeap(Cell p, std::size_t n) const {
    return n <= kHeapBytes && static_cast<UCell>(p) - static_cast<UCell>(HeapBase()) <= kHeapBytes - n;
  }
  unsigned char* Ptr(Cell p) const { return block_.get() + (p - blockBase_); }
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
    if (sp_ >= n) return true;
    Fail(F83::kStackUnderflow);
    return false;
  }
  bool Room(int n) {
    if (sp_ + n <= kStackCells) return true;
    Fail(F83::kStackOverflow);
    return false;
  }
  Cell& Top(int i = 0) { return ds_[sp_ - 1 - i]; }
  void PushUnchecked(Cell v) {
    ds_[sp_++] = v;
    if (sp_ > spMax_) spMax_ = sp_;
  }
  bool Push(Cell v) {
    if (!Room(1)) return false;
    PushUnchecked(v);
    return true;
  }
  Cell PopUnchecked() { return ds_[--sp_]; }
  bool RPush(Cell v) {
    if (rsp_ >= kReturnCells) {
      Fail(F83::kReturnStackOverflow);
      return false;
    }
    rs_[rsp_++] = v;
    if (rsp_ > rspMax_) rspMax_ = rsp_;
    return true;
  }

  // Heap appends; each tests the room and reports "Heap overflow".
  bool Append(Cell v);
  bool AppendInline(std::string_view text);
  bool Allot(Cell bytes);
  void NoteHeap() {
    if (heapPtr_ > heapMax_) heapMax_ = heapPtr_;
  }

  // Reads the inline cell at the instruction pointer and steps past it.
  bool ReadInline(Cell& v) {
    if (!InHeap(ip_, 8)) {
      Fail(F83::kBadPointer);
      return false;
    }
    v = Load(ip_);
    ip_ += 8;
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
  static Cell Offset(Cell p, Cell d) { return static_cast<Cell>(static_cast<UCell>(p) + static_cast<UCell>(d)); }

  // Dictionary.
  int Find(std::string_view upperName) const;            // index into words_, or -1
  int FindEntry(Cell entry) const;                       // index of the word at entry, or -1
  std::string_view NameOf(Cell entry) const;
  bool BeginEntry(Kind kind, std::size_t bodyBytes);     // lays an entry; the name comes later
  bool NameEntry(std::string_view name, bool warn = true);  // links the entry being defined
  void Forget(std::string_view upperName);
  Cell CodeOf(Kind kind) const { return builtinCount_ + static_cast<Cell>(kind); }

  // The code number of an entry: a built-in's is its row; a heap entry's is
  // read from its code cell (and tested before use); false for an address
  // that is no entry.
  bool CodeOfEntry(Cell w, Cell& code) const {
    const UCell offset = static_cast<UCell>(w) - static_cast<UCell>(builtinBase_);
    if (offset < builtinBytes_) {
      if (offset % 24 != 0) return false;
      code = static_cast<Cell>(offset / 24);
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

  // Errors.
  void Fail(int status);
  void Report(std::string_view message);
  void Walkback();
  void Abort();
  void ClearPending();
  void Undefined(std::string_view upperName);

  // Output.
  void Out(std::string_view text);
  void OutInt(Cell v);      // "%ld " of the low 32 bits
  void OutReal(double x);   // "%g "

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

  bool ready_ = false;
  bool simulateOom_ = false;

  std::unique_ptr<unsigned char[]> block_;
  Cell blockBase_ = 0;
  Cell heapPtr_ = 0;
  Cell heapMax_ = 0;
  int nextTemp_ = 0;

  std::array<Cell, kStackCells> ds_{};
  int sp_ = 0, spMax_ = 0;
  std::array<Cell, kReturnCells> rs_{};
  int rsp_ = 0, rspMax_ = 0;
  std::array<Cell, kWalkbackEntries> ws_{};
  int wsp_ = 0;

  // Dictionary: words_[0] is the oldest; the built-ins come first.
  std::vector<Word> words_;
  int builtinCount_ = 0;
  std::vector<Cell> builtinImage_;
  Cell builtinBase_ = 0;
  UCell builtinBytes_ = 0;
  std::vector<Code> codes_;
  std::vector<F83::Primitive> hostRoutines_;
  static constexpr Cell kHostCodeBase = 1 << 16;

  // Registers.
  Cell ip_ = 0;
  Cell current_ = 0;
  Cell defining_ = 0;
  bool definingDoes_ = false;
  bool namePending_ = false, forgetPending_ = false, tickPending_ = false;
  bool compileTick_ = false, compileNext_ = false, stringPending_ = false;
  bool comment_ = false;
  int status_ = 0;
  bool break_ = false;
  bool trace_ = false;
  bool walkback_ = true;
  std::uint64_t stepLimit_ = F83::kDefaultStepLimit;
  std::uint64_t stepsLeft_ = F83::kDefaultStepLimit;
  int hostDepth_ = 0;

  // Input.
  std::string_view in_;
  std::size_t pos_ = 0;
  char token_[kTokenBytes] = {};

  // Entries the compiler appends.
  Cell exitEntry_ = 0, litEntry_ = 0, flitEntry_ = 0, strlitEntry_ = 0, dotParenEntry_ = 0;
  Cell qbranchEntry_ = 0, branchEntry_ = 0, xdoEntry_ = 0, xqdoEntry_ = 0, xloopEntry_ = 0;
  Cell xploopEntry_ = 0, abortQuoteEntry_ = 0;
  Cell nestCode_ = 0;

  F83::OutputSink output_;
  F83::CommandProcessor system_;
};

}  // namespace f83
