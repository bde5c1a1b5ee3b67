// Compiled code at run time, control structures, the compiler, dictionary
// and interpreter words.
#include "Words.h"

namespace f83 {

namespace {

Cell Add(Cell a, Cell b) { return static_cast<Cell>(static_cast<UCell>(a) + static_cast<UCell>(b)); }

// An open end of a control structure: an offset cell in the heap.
bool OffsetCell(Machine& m, Cell p) {
  if (m.InHeap(p, 8)) return true;
  m.Fail(F83::kBadPointer);
  return false;
}

bool Frame(Machine& m, int cells) {
  if (m.rsp_ >= cells) return true;
  m.Fail(F83::kReturnStackUnderflow);
  return false;
}

// Appends a run-time word and an offset cell; pushes the offset cell's address.
void OpenForward(Machine& m, Cell word) {
  if (!Words::Compiling(m) || !m.Room(1)) return;
  if (m.Append(word) && m.Append(0)) m.PushUnchecked(m.heapPtr_ - 8);
}

// Appends a run-time word and the offset back to dest.
bool CloseBack(Machine& m, Cell word, Cell dest) {
  if (!m.Append(word)) return false;
  return m.Append(Machine::OffsetFrom(m.heapPtr_, dest));
}

void Branch(Machine& m) { m.ip_ = Machine::Target(m.ip_, m.Load(m.ip_)); }

void PushFrame(Machine& m) {
  const Cell index = m.PopUnchecked(), limit = m.PopUnchecked();
  m.rs_[m.rsp_++] = Machine::Target(m.ip_, m.Load(m.ip_));
  m.rs_[m.rsp_++] = limit;
  m.rs_[m.rsp_++] = index;
  if (m.rsp_ > m.rspMax_) m.rspMax_ = m.rsp_;
  m.ip_ += 8;
}

bool InlineOffset(Machine& m) {
  if (m.InHeap(m.ip_, 8)) return true;
  m.Fail(F83::kBadPointer);
  return false;
}

std::string_view Upper(const char* text, std::size_t n, char* buf) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return std::string_view(buf, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Run time of compiled code

void Words::Nest(Machine& m, Cell w) {
  if (!m.RPush(m.ip_)) return;
  if (m.wsp_ < kWalkbackEntries) m.ws_[m.wsp_++] = w;
  m.ip_ = w + kBodyOffset;
}

void Words::Exit(Machine& m, Cell) {
  if (m.wsp_ > 0) --m.wsp_;
  if (m.rsp_ == 0) {
    m.Fail(F83::kReturnStackUnderflow);
    return;
  }
  m.ip_ = m.rs_[--m.rsp_];
}

void Words::Lit(Machine& m, Cell) {
  if (!m.Room(1)) return;
  Cell v = 0;
  if (!m.ReadInline(v)) return;
  if (m.trace_) m.OutInt(v);
  m.PushUnchecked(v);
}

void Words::Branch(Machine& m, Cell) {
  if (InlineOffset(m)) f83::Branch(m);
}

void Words::QBranch(Machine& m, Cell) {
  if (!m.Need(1) || !InlineOffset(m)) return;
  if (m.PopUnchecked() != 0)
    m.ip_ += 8;
  else
    f83::Branch(m);
}

void Words::XDo(Machine& m, Cell) {
  if (!m.Need(2)) return;
  if (m.rsp_ + 3 > kReturnCells) {
    m.Fail(F83::kReturnStackOverflow);
    return;
  }
  if (InlineOffset(m)) PushFrame(m);
}

void Words::XQDo(Machine& m, Cell) {
  if (!m.Need(2) || !InlineOffset(m)) return;
  if (m.Top() == m.Top(1)) {
    m.sp_ -= 2;
    f83::Branch(m);
    return;
  }
  if (m.rsp_ + 3 > kReturnCells) {
    m.Fail(F83::kReturnStackOverflow);
    return;
  }
  PushFrame(m);
}

void Words::XLoop(Machine& m, Cell) {
  if (!Frame(m, 3) || !InlineOffset(m)) return;
  const Cell index = Add(m.rs_[m.rsp_ - 1], 1);
  if (index == m.rs_[m.rsp_ - 2]) {
    m.rsp_ -= 3;
    m.ip_ += 8;
  } else {
    m.rs_[m.rsp_ - 1] = index;
    f83::Branch(m);
  }
}

void Words::XPlusLoop(Machine& m, Cell) {
  if (!m.Need(1) || !Frame(m, 3) || !InlineOffset(m)) return;
  const Cell a = m.PopUnchecked();
  const Cell index = m.rs_[m.rsp_ - 1], limit = m.rs_[m.rsp_ - 2];
  const Cell next = Add(index, a);
  if (index < limit && next >= limit) {
    m.rsp_ -= 3;
    m.ip_ += 8;
  } else {
    m.rs_[m.rsp_ - 1] = next;
    f83::Branch(m);
  }
}

void Words::Leave(Machine& m, Cell) {
  if (!Frame(m, 3)) return;
  m.ip_ = m.rs_[m.rsp_ - 3];
  m.rsp_ -= 3;
}

void Words::I(Machine& m, Cell) {
  if (Frame(m, 3) && m.Room(1)) m.PushUnchecked(m.rs_[m.rsp_ - 1]);
}

void Words::J(Machine& m, Cell) {
  if (Frame(m, 6) && m.Room(1)) m.PushUnchecked(m.rs_[m.rsp_ - 4]);
}

// ---------------------------------------------------------------------------
// Control structures

void Words::If(Machine& m, Cell) { OpenForward(m, m.qbranchEntry_); }

void Words::Else(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
  const Cell orig = m.Top();
  if (!m.Append(m.branchEntry_) || !m.Append(0)) return;
  m.Store(orig, Machine::OffsetFrom(orig, m.heapPtr_));
  m.Top() = m.heapPtr_ - 8;
}

void Words::Then(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
  const Cell orig = m.PopUnchecked();
  m.Store(orig, Machine::OffsetFrom(orig, m.heapPtr_));
}

void Words::Begin(Machine& m, Cell) {
  if (Compiling(m) && m.Room(1)) m.PushUnchecked(m.heapPtr_);
}

void Words::Until(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1)) return;
  if (CloseBack(m, m.qbranchEntry_, m.Top())) m.PopUnchecked();
}

void Words::Again(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1)) return;
  if (CloseBack(m, m.branchEntry_, m.Top())) m.PopUnchecked();
}

void Words::While(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1)) return;
  OpenForward(m, m.qbranchEntry_);
}

void Words::Repeat(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(2) || !OffsetCell(m, m.Top())) return;
  const Cell orig = m.Top(), dest = m.Top(1);
  if (!CloseBack(m, m.branchEntry_, dest)) return;
  m.Store(orig, Machine::OffsetFrom(orig, m.heapPtr_));
  m.sp_ -= 2;
}

void Words::Do(Machine& m, Cell) {
  if (!Compiling(m) || !m.Room(1)) return;
  if (m.Append(m.xdoEntry_) && m.Append(0)) m.PushUnchecked(m.heapPtr_);
}

void Words::QDo(Machine& m, Cell) {
  if (!Compiling(m) || !m.Room(1)) return;
  if (m.Append(m.xqdoEntry_) && m.Append(0)) m.PushUnchecked(m.heapPtr_);
}

namespace {

void CloseLoop(Machine& m, Cell word) {
  if (!Words::Compiling(m) || !m.Need(1) || !OffsetCell(m, Machine::Offset(m.Top(), -8))) return;
  const Cell loop = m.Top();
  if (!CloseBack(m, word, loop)) return;
  m.Store(loop - 8, Machine::OffsetFrom(loop - 8, m.heapPtr_));
  m.PopUnchecked();
}

}  // namespace

void Words::Loop(Machine& m, Cell) { CloseLoop(m, m.xloopEntry_); }
void Words::PlusLoop(Machine& m, Cell) { CloseLoop(m, m.xploopEntry_); }

// ---------------------------------------------------------------------------
// Interpreter words

void Words::Quit(Machine& m, Cell) {
  m.rsp_ = 0;
  m.wsp_ = 0;
  m.ip_ = 0;
}

void Words::AbortWord(Machine& m, Cell w) {
  m.sp_ = 0;
  Quit(m, w);
}

// Typed while compiling: appends itself and takes the next text inline. Run
// from compiled code: prints the text and the walkback and aborts, without a
// status, so the rest of the line is still evaluated. Typed while
// interpreting it is a compiler word outside a definition.
void Words::AbortQuote(Machine& m, Cell) {
  if (m.ip_ == 0) {
    if (Compiling(m) && m.Append(m.abortQuoteEntry_)) m.stringPending_ = true;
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
  if (Compiling(m) && m.Append(m.dotParenEntry_)) m.stringPending_ = true;
}

// Run from compiled code: prints the inline text. Typed while interpreting:
// the next text token is printed; while compiling it acts as ." does.
void Words::DotParen(Machine& m, Cell) {
  if (m.ip_ != 0) {
    Cell text = 0, cells = 0;
    if (!m.InlineText(text, cells)) return;
    m.Out(reinterpret_cast<const char*>(m.Ptr(text)));
    m.ip_ += cells * 8;
    return;
  }
  if (m.State() == 0) {
    m.stringPending_ = true;
  } else if (m.Append(m.dotParenEntry_)) {
    m.stringPending_ = true;
  }
}

// ---------------------------------------------------------------------------
// Defining and compiling words

void Words::Colon(Machine& m, Cell) {
  if (m.BeginEntry(Kind::kCreated, 0)) m.SetState(-1);
}

void Words::SemiColon(Machine& m, Cell) {
  if (!Compiling(m) || !m.Append(m.exitEntry_)) return;
  m.SetState(0);
  if (m.defining_ && m.InHeap(m.defining_, kBodyOffset)) m.Store(m.defining_ + kCodeField, m.nestCode_);
  m.defining_ = 0;
}

// Flags the dictionary's own record of the word; a built-in's table text is
// never written.
void Words::Immediate(Machine& m, Cell) { m.words_.back().flags |= kImmediate; }

void Words::LeftBracket(Machine& m, Cell) {
  if (Compiling(m)) m.SetState(0);
}

void Words::RightBracket(Machine& m, Cell) { m.SetState(-1); }

void Words::ForgetWord(Machine& m, Cell) { m.forgetPending_ = true; }

// Moves the entry being defined up one cell, stores the code after DOES> in
// the freed cell in front of it, and returns from the defining word.
void Words::Does(Machine& m, Cell) {
  if (!m.defining_) return;
  if (m.rsp_ == 0) {
    m.Fail(F83::kReturnStackUnderflow);
    return;
  }
  const Cell entry = m.defining_;
  if (!m.InHeap(entry, kBodyOffset) || entry > m.heapPtr_) {
    m.Fail(F83::kBadPointer);
    return;
  }
  if (!m.InHeap(m.heapPtr_, 8)) {
    m.Fail(F83::kHeapOverflow);
    return;
  }
  std::memmove(m.Ptr(entry + 8), m.Ptr(entry), static_cast<std::size_t>(m.heapPtr_ - entry));
  m.heapPtr_ += 8;
  m.NoteHeap();
  m.Store(entry, m.ip_);
  const Cell moved = entry + 8;
  m.Store(moved + kCodeField, m.CodeOf(Kind::kDoes));
  m.defining_ = moved;
  m.definingDoes_ = true;
  const int index = m.FindEntry(entry);
  if (index >= m.builtinCount_ && !m.words_[index].hostImage) {
    m.words_[index].entry = moved;
    m.words_[index].does = true;
    if (static_cast<std::size_t>(index) + 1 < m.words_.size()) m.Relink(static_cast<std::size_t>(index) + 1);
  }
  if (m.wsp_ > 0) --m.wsp_;
  m.ip_ = m.rs_[--m.rsp_];
}

// Takes the next token of the current input line itself.
void Words::Tick(Machine& m, Cell) {
  const Token t = m.NextToken();
  if (m.status_ != 0) return;
  switch (t.kind) {
    case TokenKind::kEnd:
      if (m.ip_ != 0) {
        m.Out("\nWord requested by ` not on same input line.\n");
        m.Abort();
      } else {
        m.tickPending_ = true;
      }
      return;
    case TokenKind::kWord: {
      char buf[kTokenBytes];
      const std::string_view name = Upper(t.text.data(), t.text.size(), buf);
      const int i = m.Find(name);
      if (i < 0) {
        m.Out(" '");
        m.Out(name);
        m.Out("' undefined ");
      } else {
        m.Push(m.words_[i].entry);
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
  if (Compiling(m)) m.compileTick_ = true;
}

// Only the entries of the dictionary may be run.
void Words::Execute(Machine& m, Cell) {
  if (!m.Need(1)) return;
  const Cell w = m.Top();
  if (m.FindEntry(w) < 0) {
    m.Fail(F83::kBadPointer);
    return;
  }
  m.PopUnchecked();
  m.current_ = w;
  if (m.trace_) {
    m.Out("\nTrace: ");
    m.Out(m.NameOf(w));
    m.Out(" ");
  }
  m.Call(w);
}

void Words::BracketCompile(Machine& m, Cell) {
  if (Compiling(m)) m.compileNext_ = true;
}

void Words::Literal(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1)) return;
  if (m.Append(m.litEntry_) && m.Append(m.Top())) m.PopUnchecked();
}

void Words::Compile(Machine& m, Cell) {
  if (!Compiling(m)) return;
  Cell v = 0;
  if (m.ReadInline(v)) m.Append(v);
}

void Words::MarkBack(Machine& m, Cell) {
  if (Compiling(m) && m.Room(1)) m.PushUnchecked(m.heapPtr_);
}

void Words::ResolveBack(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1)) return;
  if (m.Append(Machine::OffsetFrom(m.heapPtr_, m.Top()))) m.PopUnchecked();
}

void Words::MarkForward(Machine& m, Cell) {
  if (!Compiling(m) || !m.Room(1)) return;
  if (m.Append(0)) m.PushUnchecked(m.heapPtr_ - 8);
}

void Words::ResolveForward(Machine& m, Cell) {
  if (!Compiling(m) || !m.Need(1) || !OffsetCell(m, m.Top())) return;
  const Cell p = m.PopUnchecked();
  m.Store(p, Machine::OffsetFrom(p, m.heapPtr_));
}

// ---------------------------------------------------------------------------
// Dictionary words

namespace {

template <Cell kDelta>
void Move(Machine& m) {
  if (m.Need(1)) m.Top() = Add(m.Top(), kDelta);
}

}  // namespace

void Words::ToBody(Machine& m, Cell) { Move<kBodyOffset>(m); }
void Words::FromBody(Machine& m, Cell) { Move<-kBodyOffset>(m); }
void Words::ToName(Machine& m, Cell) { Move<kNameField>(m); }
void Words::FromName(Machine& m, Cell) { Move<-kNameField>(m); }
void Words::ToLink(Machine& m, Cell) { Move<0>(m); }
void Words::FromLink(Machine& m, Cell) { Move<0>(m); }
void Words::NameToLink(Machine& m, Cell) { Move<-8>(m); }
void Words::LinkToName(Machine& m, Cell) { Move<8>(m); }

void Words::StateWord(Machine& m, Cell) {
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
  if (length < kTokenBytes) {
    char buf[kTokenBytes];
    i = m.Find(Upper(reinterpret_cast<const char*>(m.Ptr(m.Top())), length, buf));
  }
  if (i < 0) {
    m.PushUnchecked(0);
    return;
  }
  m.Top() = m.words_[i].entry;
  m.PushUnchecked((m.words_[i].flags & kImmediate) ? 1 : -1);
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
  const std::string& name = m.words_[i].name;
  if (!m.InBlock(t, name.size() + 1)) {
    m.Fail(F83::kBadPointer);
    return;
  }
  std::memcpy(m.Ptr(t), name.c_str(), name.size() + 1);
  m.sp_ -= 2;
}

// ( s p -- ) a new name for the word whose name field is p, its flags kept.
void Words::StringToName(Machine& m, Cell) {
  if (!m.Need(2)) return;
  const Cell p = m.Top(), s = m.Top(1);
  const int i = m.FindEntry(Machine::Offset(p, -kNameField));
  std::size_t length = 0;
  if (i < 0 || !m.TextAt(s, length)) {
    m.Fail(F83::kBadPointer);
    return;
  }
  try {
    if (m.AllocationFails()) throw std::bad_alloc();
    m.words_[i].name.assign(reinterpret_cast<const char*>(m.Ptr(s)), length);
  } catch (const std::bad_alloc&) {
    m.OutOfMemory(length + 2);
    m.Fail(F83::kHeapOverflow);
    return;
  }
  m.sp_ -= 2;
}

}  // namespace f83
