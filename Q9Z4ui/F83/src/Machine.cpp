// The machine's memory, dictionary, marks, errors and output.
#include "Machine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>

#include "Words.h"

namespace f83 {

namespace {

struct ErrorRow {
  int status;
  const char* text;     // ErrorText
  const char* printed;  // what the error report prints
};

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

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

Machine::Machine() : output_([](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }) {}

Machine::~Machine() = default;

const char* Machine::ErrorText(int status) {
  for (const ErrorRow& row : kErrors)
    if (row.status == status) return row.text;
  return "";
}

bool Machine::AllocationFails() {
  if (!simulateOom_) return false;
  simulateOom_ = false;
  return true;
}

void Machine::OutOfMemory(std::size_t bytes) {
  std::fprintf(stderr, "\n\nOut of memory!  %u bytes requested.\n", static_cast<unsigned>(bytes));
}

bool Machine::Init() {
  if (ready_) return true;
  try {
    if (AllocationFails()) throw std::bad_alloc();
    block_.reset(new unsigned char[kBlockBytes]());
    if (!Register()) {
      block_.reset();
      return false;
    }
  } catch (const std::bad_alloc&) {
    OutOfMemory(kBlockBytes);
    block_.reset();
    words_.clear();
    return false;
  }
  blockBase_ = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(block_.get()));
  heapPtr_ = HeapBase() + 8;
  heapMax_ = heapPtr_;
  sp_ = rsp_ = wsp_ = 0;
  ready_ = true;
  return true;
}

// Registers the built-in table: one image of three cells per row, each linked
// to the next row's, the first row newest; then finds the compiler's words.
bool Machine::Register() {
  std::size_t count = 0;
  const BuiltinRow* rows = Words::Table(count);
  builtinImage_.assign(count * 3, 0);
  words_.clear();
  words_.reserve(count + 256);
  codes_.clear();
  for (std::size_t i = 0; i < count; ++i) codes_.push_back(rows[i].code);
  for (Code kind : Words::kKindCodes) codes_.push_back(kind);
  builtinCount_ = static_cast<int>(count);
  builtinBase_ = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(builtinImage_.data()));
  builtinBytes_ = count * 24;
  auto entryOfRow = [&](std::size_t row) {
    return static_cast<Cell>(reinterpret_cast<std::uintptr_t>(builtinImage_.data() + row * 3));
  };
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t row = count - 1 - k;  // oldest first
    Word w;
    w.entry = entryOfRow(row);
    w.flags = rows[row].name[0] == '1' ? kImmediate : 0;
    w.name = rows[row].name + 1;
    builtinImage_[row * 3 + 0] = row + 1 < count ? entryOfRow(row + 1) : 0;
    builtinImage_[row * 3 + 1] = static_cast<Cell>(k);
    builtinImage_[row * 3 + 2] = static_cast<Cell>(row);
    words_.push_back(std::move(w));
  }
  auto entry = [&](const char* name) -> Cell {
    const int i = Find(name);
    return i < 0 ? 0 : words_[i].entry;
  };
  exitEntry_ = entry("EXIT");
  litEntry_ = entry("(LIT)");
  flitEntry_ = entry("(FLIT)");
  strlitEntry_ = entry("(STRLIT)");
  dotParenEntry_ = entry(".(");
  qbranchEntry_ = entry("?BRANCH");
  branchEntry_ = entry("BRANCH");
  xdoEntry_ = entry("(XDO)");
  xqdoEntry_ = entry("(X?DO)");
  xloopEntry_ = entry("(XLOOP)");
  xploopEntry_ = entry("(+XLOOP)");
  abortQuoteEntry_ = entry("ABORT\"");
  const int nest = Find("(NEST)");
  nestCode_ = nest < 0 ? 0 : builtinImage_[(count - 1 - nest) * 3 + 2];
  return exitEntry_ && litEntry_ && flitEntry_ && strlitEntry_ && dotParenEntry_ && qbranchEntry_ &&
         branchEntry_ && xdoEntry_ && xqdoEntry_ && xloopEntry_ && xploopEntry_ && abortQuoteEntry_ && nest >= 0;
}

bool Machine::TextAt(Cell s, std::size_t& length) const {
  if (!InBlock(s, 1)) return false;
  const unsigned char* p = Ptr(s);
  const std::size_t room = kBlockBytes - static_cast<std::size_t>(s - blockBase_);
  const void* end = std::memchr(p, 0, room);
  if (!end) return false;
  length = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p);
  return true;
}

Cell Machine::NextTempBuffer() {
  const Cell p = blockBase_ + static_cast<Cell>(nextTemp_) * kTempBufferBytes;
  nextTemp_ = (nextTemp_ + 1) % kTempBuffers;
  return p;
}

bool Machine::Append(Cell v) {
  if (!InHeap(heapPtr_, 8)) {
    Fail(F83::kHeapOverflow);
    return false;
  }
  Store(heapPtr_, v);
  heapPtr_ += 8;
  NoteHeap();
  return true;
}

// An inline text: a byte with its cell count, the text, a null byte, filled
// up to a whole cell.
bool Machine::AppendInline(std::string_view text) {
  const std::size_t cells = (text.size() + 9) / 8;
  if (cells > 255 || !InHeap(heapPtr_, cells * 8)) {
    Fail(F83::kHeapOverflow);
    return false;
  }
  unsigned char* p = Ptr(heapPtr_);
  std::memset(p, 0, cells * 8);
  p[0] = static_cast<unsigned char>(cells);
  std::memcpy(p + 1, text.data(), text.size());
  heapPtr_ += static_cast<Cell>(cells * 8);
  NoteHeap();
  return true;
}

bool Machine::InlineText(Cell& text, Cell& cells) {
  if (!InHeap(ip_, 1)) {
    Fail(F83::kBadPointer);
    return false;
  }
  cells = *Ptr(ip_);
  if (cells < 1 || !InHeap(ip_, static_cast<std::size_t>(cells) * 8) ||
      !std::memchr(Ptr(ip_) + 1, 0, static_cast<std::size_t>(cells) * 8 - 1)) {
    Fail(F83::kBadPointer);
    return false;
  }
  text = ip_ + 1;
  return true;
}

// Moves the heap pointer by bytes rounded up to a cell; it may neither leave
// the heap nor go below the heap's second cell (the first is STATE).
bool Machine::Allot(Cell bytes) {
  const Cell rounded = static_cast<Cell>((static_cast<UCell>(bytes) + 7u) & ~UCell{7});
  const Cell target = static_cast<Cell>(static_cast<UCell>(heapPtr_) + static_cast<UCell>(rounded));
  const bool forward = bytes >= 0;
  if (forward ? (target < heapPtr_ || target > HeapEnd()) : (target > heapPtr_ || target < HeapBase() + 8)) {
    Fail(forward ? F83::kHeapOverflow : F83::kBadPointer);
    return false;
  }
  heapPtr_ = target;
  NoteHeap();
  return true;
}

// ---------------------------------------------------------------------------
// Dictionary

int Machine::Find(std::string_view upperName) const {
  for (int i = static_cast<int>(words_.size()) - 1; i >= 0; --i)
    if (words_[i].name == upperName) return i;
  return -1;
}

int Machine::FindEntry(Cell entry) const {
  for (int i = static_cast<int>(words_.size()) - 1; i >= 0; --i)
    if (words_[i].entry == entry) return i;
  return -1;
}

std::string_view Machine::NameOf(Cell entry) const {
  const int i = FindEntry(entry);
  return i < 0 ? std::string_view("?") : std::string_view(words_[i].name);
}

// Host entries lie outside the heap, each in an allocation of its own.
bool Machine::HostEntryCode(Cell w, Cell& code) const {
  for (std::size_t i = words_.size(); i-- > static_cast<std::size_t>(builtinCount_);) {
    const Word& word = words_[i];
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
  if (bodyBytes > kHeapBytes || !InHeap(heapPtr_, kBodyOffset + bodyBytes)) {
    Fail(F83::kHeapOverflow);
    return false;
  }
  Store(heapPtr_ + kLinkField, 0);
  Store(heapPtr_ + kNameField, 0);
  Store(heapPtr_ + kCodeField, CodeOf(kind));
  defining_ = heapPtr_;
  definingDoes_ = false;
  heapPtr_ += kBodyOffset;
  NoteHeap();
  namePending_ = true;
  return true;
}

bool Machine::NameEntry(std::string_view name, bool warn) {
  if (!defining_ || !InHeap(defining_, kBodyOffset)) return false;
  if (warn && Find(name) >= 0) {
    Out("\n");
    Out(name);
    Out(" isn't unique.");
  }
  try {
    if (AllocationFails()) throw std::bad_alloc();
    Word w;
    w.entry = defining_;
    w.name.assign(name);
    w.does = definingDoes_;
    words_.push_back(std::move(w));
  } catch (const std::bad_alloc&) {
    OutOfMemory(name.size() + 2);
    Fail(F83::kHeapOverflow);
    return false;
  }
  Relink(words_.size() - 1);
  return true;
}

// Writes the link and name cells of the image of words_[index] (heap entries).
void Machine::Relink(std::size_t index) {
  const Word& w = words_[index];
  const Cell link = index > 0 ? words_[index - 1].entry : 0;
  if (w.hostImage) {
    w.hostImage[0] = link;
    w.hostImage[1] = static_cast<Cell>(index);
  } else if (InHeap(w.entry, kBodyOffset)) {
    Store(w.entry + kLinkField, link);
    Store(w.entry + kNameField, static_cast<Cell>(index));
  }
}

void Machine::RemoveNewest() {
  Word& w = words_.back();
  if (w.hostImage) {
    const Cell code = w.hostImage[2] - kHostCodeBase;
    if (code >= 0 && static_cast<std::size_t>(code) < hostRoutines_.size()) hostRoutines_[code] = nullptr;
    while (!hostRoutines_.empty() && !hostRoutines_.back()) hostRoutines_.pop_back();
  }
  words_.pop_back();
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
  if (index < builtinCount_) {
    Out("\nForget protected.\n");
    status_ = F83::kForgetProtected;
    return;
  }
  Cell heap = 0;
  while (static_cast<int>(words_.size()) > index) {
    const Word& w = words_.back();
    if (!w.hostImage && InHeap(w.entry, kBodyOffset)) heap = w.does ? w.entry - 8 : w.entry;
    RemoveNewest();
  }
  if (heap) heapPtr_ = heap;
  if (defining_ >= heapPtr_) defining_ = 0;
}

int Machine::DefinePrimitive(std::string_view name, F83::Primitive routine) {
  try {
    if (AllocationFails()) throw std::bad_alloc();
    Word w;
    w.name.assign(name);
    w.hostImage.reset(new Cell[3]());
    w.hostImage[2] = kHostCodeBase + static_cast<Cell>(hostRoutines_.size());
    w.entry = static_cast<Cell>(reinterpret_cast<std::uintptr_t>(w.hostImage.get()));
    hostRoutines_.push_back(std::move(routine));
    try {
      words_.push_back(std::move(w));
    } catch (...) {
      hostRoutines_.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    OutOfMemory(name.size() + 2 + 3 * sizeof(Cell));
    Fail(F83::kHeapOverflow);
    return F83::kHeapOverflow;
  }
  Relink(words_.size() - 1);
  return 0;
}

// A word for the host with a body of the given size, cleared, at a cell
// boundary so that the host may use the body address as a pointer.
Cell Machine::DefineBody(std::string_view name, Kind kind, std::size_t bytes) {
  const Cell aligned = HeapBase() + ((heapPtr_ - HeapBase() + 7) & ~Cell{7});
  const std::size_t body = (bytes + 7) / 8 * 8;
  if (bytes > kHeapBytes || !InHeap(aligned, kBodyOffset + body)) {
    Fail(F83::kHeapOverflow);
    return 0;
  }
  const Cell savedHeap = heapPtr_;
  const Cell savedDefining = defining_;
  const bool savedPending = namePending_, savedDoes = definingDoes_;
  heapPtr_ = aligned;
  BeginEntry(kind, body);
  std::memset(Ptr(heapPtr_), 0, body);
  const Cell bodyAddress = heapPtr_;
  heapPtr_ += static_cast<Cell>(body);
  NoteHeap();
  std::string upper(name.substr(0, kTokenBytes - 1));
  for (char& c : upper) c = ToUpper(c);
  if (!NameEntry(upper, false)) {
    heapPtr_ = savedHeap;
    defining_ = savedDefining;
    namePending_ = savedPending;
    definingDoes_ = savedDoes;
    return 0;
  }
  defining_ = savedDefining;
  namePending_ = savedPending;
  definingDoes_ = savedDoes;
  return bodyAddress;
}

// ---------------------------------------------------------------------------
// Marks

void Machine::TakeMark(Mark& mark) const {
  mark.sp = sp_;
  mark.rsp = rsp_;
  mark.wsp = wsp_;
  mark.heapPtr = heapPtr_;
  mark.words = words_.size();
  mark.ds = ds_;
  mark.rs = rs_;
  mark.ws = ws_;
}

// Restores the stacks (their contents too, so that a failed file leaves the
// stacks exactly as it found them) and the heap pointer, and removes the
// words made since, never a built-in one.
void Machine::Unwind(const Mark& mark) {
  sp_ = mark.sp;
  rsp_ = mark.rsp;
  wsp_ = mark.wsp;
  ds_ = mark.ds;
  rs_ = mark.rs;
  ws_ = mark.ws;
  heapPtr_ = mark.heapPtr;
  const std::size_t keep = std::max(mark.words, static_cast<std::size_t>(builtinCount_));
  while (words_.size() > keep) RemoveNewest();
  if (defining_ >= heapPtr_) defining_ = 0;
}

// ---------------------------------------------------------------------------
// Errors

void Machine::Fail(int status) {
  const char* printed = nullptr;
  for (const ErrorRow& row : kErrors)
    if (row.status == status) printed = row.printed;
  Report(printed ? printed : "Error");
  status_ = status;
}

void Machine::Report(std::string_view message) {
  Out("\n");
  Out(message);
  Out(".\n");
  Walkback();
  Abort();
  SetState(0);
  ClearPending();
}

void Machine::Walkback() {
  if (walkback_ && (current_ != 0 || wsp_ > 0)) {
    Out("Walkback:\n");
    if (current_ != 0) {
      Out("   ");
      Out(NameOf(current_));
      Out("\n");
    }
    while (wsp_ > 0) {
      Out("   ");
      Out(NameOf(ws_[--wsp_]));
      Out("\n");
    }
  }
}

void Machine::Abort() {
  sp_ = 0;
  rsp_ = 0;
  wsp_ = 0;
  ip_ = 0;
}

void Machine::ClearPending() {
  tickPending_ = compileTick_ = compileNext_ = stringPending_ = namePending_ = forgetPending_ = false;
  comment_ = false;
}

void Machine::Undefined(std::string_view upperName) {
  Out(" '");
  Out(upperName);
  Out("' undefined ");
  SetState(0);
  status_ = F83::kUndefinedWord;
}

// ---------------------------------------------------------------------------
// Output

void Machine::Out(std::string_view text) {
  if (output_) output_(text);
}

void Machine::OutInt(Cell v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  *r.ptr++ = ' ';
  Out(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void Machine::OutReal(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::general, 6);
  *r.ptr++ = ' ';
  Out(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace f83
