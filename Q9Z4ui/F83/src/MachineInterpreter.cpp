// The text interpreter, the inner interpreter and the host's entry points.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "BuiltinTable.h"
#include "HostText.h"
#include "LineReader.h"
#include "Machine.h"

namespace f83 {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The whole token as an integer in the manner of "%li": an optional minus,
// then decimal, "0x" hexadecimal or leading-0 octal digits. The value is
// the low 32 bits of the number, widened with its sign.
bool ParseInteger(std::string_view s, Cell& value) {
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  if (i >= s.size()) return false;
  int base = 10;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
    if (i >= s.size()) return false;
  } else if (s[i] == '0') {
    base = 8;
  }
  UCell v = 0;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i]);
    if (d >= base) return false;
    v = v * static_cast<UCell>(base) + static_cast<UCell>(d);
  }
  if (negative) v = 0 - v;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

bool ParseReal(std::string_view s, Cell& bits) {
  double x = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  std::memcpy(&bits, &x, sizeof bits);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokens

Token Machine::NextToken() {
  Token t;
  for (;;) {
    if (comment_) {
      const std::size_t close = in_.find(')', pos_);
      if (close == std::string_view::npos) {
        pos_ = in_.size();
        return t;
      }
      pos_ = close + 1;
      comment_ = false;
    }
    while (pos_ < in_.size() && IsSpace(in_[pos_])) ++pos_;
    if (pos_ >= in_.size()) return t;
    std::size_t n = 0;
    if (in_[pos_] == '"') {
      ++pos_;
      bool closed = false;
      while (pos_ < in_.size()) {
        char c = in_[pos_++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (pos_ >= in_.size()) break;
          c = in_[pos_++];
          switch (c) {
            case 'b': c = '\b'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default: break;
          }
        }
        if (n < kTokenBytes - 1) token_[n++] = c;
      }
      token_[n] = 0;
      if (!closed) {
        Out("\nRunaway string: ");
        Out(std::string_view(token_, n));
        Out("\n");
        status_ = F83::kRunawayString;
        pos_ = in_.size();
        return t;
      }
      t.kind = TokenKind::kText;
      t.text = std::string_view(token_, n);
      return t;
    }
    while (pos_ < in_.size() && !IsSpace(in_[pos_])) {
      if (n < kTokenBytes - 1) token_[n++] = in_[pos_];
      ++pos_;
    }
    token_[n] = 0;
    const std::string_view text(token_, n);
    if (text == "\\") {
      pos_ = in_.size();
      return t;
    }
    if (text == "(") {
      comment_ = true;
      continue;
    }
    t.text = text;
    t.kind = TokenKind::kWord;
    if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
      if (ParseInteger(text, t.value))
        t.kind = TokenKind::kInteger;
      else if (ParseReal(text, t.value))
        t.kind = TokenKind::kReal;
    }
    return t;
  }
}

void Machine::Interpret(const Token& t) {
  switch (t.kind) {
    case TokenKind::kEnd:
      return;
    case TokenKind::kWord: {
      char upperBuf[kTokenBytes];
      const std::size_t n = t.text.size();
      for (std::size_t i = 0; i < n; ++i) {
        const char c = t.text[i];
        upperBuf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      }
      const std::string_view name(upperBuf, n);
      if (forgetPending_) {
        forgetPending_ = false;
        Forget(name);
        return;
      }
      if (tickPending_) {
        tickPending_ = false;
        const int i = Find(name);
        if (i < 0)
          Undefined(name);
        else
          Push(words_[i].entry);
        return;
      }
      if (namePending_) {
        namePending_ = false;
        NameEntry(name);
        return;
      }
      const int i = Find(name);
      if (i < 0) {
        Undefined(name);
        return;
      }
      const Cell w = words_[i].entry;
      const bool immediate = (words_[i].flags & kImmediate) != 0;
      if (State() == 0) {
        Run(w);
      } else if (compileNext_ || compileTick_) {
        const bool tick = compileTick_;
        compileNext_ = compileTick_ = false;
        if (!tick || Append(litEntry_)) Append(w);
      } else if (immediate) {
        Run(w);
      } else {
        Append(w);
      }
      return;
    }
    case TokenKind::kInteger:
    case TokenKind::kReal:
      if (State() != 0) {
        if (Append(t.kind == TokenKind::kInteger ? litEntry_ : flitEntry_)) Append(t.value);
      } else {
        Push(t.value);
      }
      return;
    case TokenKind::kText:
      if (stringPending_) {
        stringPending_ = false;
        if (State() == 0)
          Out(t.text);
        else
          AppendInline(t.text);
        return;
      }
      if (State() != 0) {
        if (Append(strlitEntry_)) AppendInline(t.text);
        return;
      }
      if (Room(1)) {
        const Cell buf = NextTempBuffer();
        std::memcpy(Ptr(buf), t.text.data(), t.text.size());
        Ptr(buf)[t.text.size()] = 0;
        PushUnchecked(buf);
      }
      return;
  }
}

int Machine::EvaluateLine(std::string_view line) {
  status_ = 0;
  break_ = false;
  const std::size_t nul = line.find('\0');
  in_ = nul == std::string_view::npos ? line : line.substr(0, nul);
  pos_ = 0;
  while (status_ == 0) {
    const Token t = NextToken();
    if (t.kind == TokenKind::kEnd) break;
    Interpret(t);
  }
  return status_;
}

// ---------------------------------------------------------------------------
// Running words

void Machine::Run(Cell w) {
  const Cell saved = current_;
  current_ = w;
  if (trace_) {
    Out("\nTrace: ");
    Out(NameOf(w));
    Out(" ");
  }
  Call(w);
  InnerLoop();
  current_ = saved;
}

void Machine::Call(Cell w) {
  Cell code = 0;
  if (!CodeOfEntry(w, code)) {
    Fail(F83::kBadPointer);
    return;
  }
  if (static_cast<UCell>(code) < codes_.size()) {
    codes_[static_cast<std::size_t>(code)](*this, w);
    return;
  }
  const UCell host = static_cast<UCell>(code) - static_cast<UCell>(kHostCodeBase);
  if (host < hostRoutines_.size() && hostRoutines_[host]) {
    // A copy: the routine may forget its own word while it runs.
    const F83::Primitive routine = hostRoutines_[host];
    routine(w);
    return;
  }
  Fail(F83::kBadPointer);
}

// Runs compiled code until the instruction pointer is null. The words that
// steer compiled code and the commonest stack and memory words are handled
// here with the instruction pointer and the step budget in locals; every
// other word, and every case that needs a report, goes through its routine.
void Machine::InnerLoop() {
  constexpr Cell kNest = BuiltinRowOf("(NEST)"), kExit = BuiltinRowOf("EXIT"), kLit = BuiltinRowOf("(LIT)");
  constexpr Cell kBranch = BuiltinRowOf("BRANCH"), kQBranch = BuiltinRowOf("?BRANCH");
  constexpr Cell kXLoop = BuiltinRowOf("(XLOOP)"), kI = BuiltinRowOf("I");
  constexpr Cell kPlus = BuiltinRowOf("+"), kMinus = BuiltinRowOf("-"), kDup = BuiltinRowOf("DUP");
  constexpr Cell kDrop = BuiltinRowOf("DROP"), kSwap = BuiltinRowOf("SWAP"), kOver = BuiltinRowOf("OVER");
  constexpr Cell kFetch = BuiltinRowOf("@"), kStore = BuiltinRowOf("!");
  constexpr Cell kCreated = kBuiltinRows + static_cast<Cell>(Kind::kCreated);
  constexpr Cell kConstant = kBuiltinRows + static_cast<Cell>(Kind::kConstant);
  static_assert(kNest >= 0 && kExit >= 0 && kLit >= 0 && kBranch >= 0 && kQBranch >= 0 && kXLoop >= 0 && kI >= 0 &&
                kPlus >= 0 && kMinus >= 0 && kDup >= 0 && kDrop >= 0 && kSwap >= 0 && kOver >= 0 && kFetch >= 0 &&
                kStore >= 0);

  Cell ip = ip_;
  std::uint64_t steps = stepsLeft_;
  if (break_ && ip != 0) {
    Fail(F83::kBreakSignal);
    return;
  }
  while (ip != 0) {
    if (steps == 0) [[unlikely]] {
      stepsLeft_ = 0;
      break_ = true;
      ip_ = ip;
      Fail(F83::kStepLimit);
      return;
    }
    --steps;
    if (!InHeap(ip, 8)) [[unlikely]] {
      stepsLeft_ = steps;
      ip_ = ip;
      Fail(F83::kBadPointer);
      return;
    }
    const Cell w = Load(ip);
    ip += 8;
    if (trace_) [[unlikely]] {
      Out("\nTrace: ");
      Out(NameOf(w));
      Out(" ");
    }
    Cell code = 0;
    if (!CodeOfEntry(w, code)) [[unlikely]] {
      stepsLeft_ = steps;
      ip_ = ip;
      current_ = w;
      Fail(F83::kBadPointer);
      return;
    }
    switch (code) {
      case kNest:
        if (rsp_ >= kReturnCells) break;
        rs_[rsp_++] = ip;
        if (rsp_ > rspMax_) rspMax_ = rsp_;
        if (wsp_ < kWalkbackEntries) ws_[wsp_++] = w;
        ip = w + kBodyOffset;
        continue;
      case kExit:
        if (rsp_ == 0) break;
        if (wsp_ > 0) --wsp_;
        ip = rs_[--rsp_];
        continue;
      case kLit:
        if (sp_ >= kStackCells || trace_ || !InHeap(ip, 8)) break;
        PushUnchecked(Load(ip));
        ip += 8;
        continue;
      case kBranch:
        if (!InHeap(ip, 8)) break;
        ip = Target(ip, Load(ip));
        continue;
      case kQBranch:
        if (sp_ < 1 || !InHeap(ip, 8)) break;
        if (ds_[--sp_] != 0)
          ip += 8;
        else
          ip = Target(ip, Load(ip));
        continue;
      case kXLoop: {
        if (rsp_ < 3 || !InHeap(ip, 8)) break;
        const Cell index = static_cast<Cell>(static_cast<UCell>(rs_[rsp_ - 1]) + 1u);
        if (index == rs_[rsp_ - 2]) {
          rsp_ -= 3;
          ip += 8;
        } else {
          rs_[rsp_ - 1] = index;
          ip = Target(ip, Load(ip));
        }
        continue;
      }
      case kI:
        if (rsp_ < 3 || sp_ >= kStackCells) break;
        PushUnchecked(rs_[rsp_ - 1]);
        continue;
      case kPlus:
        if (sp_ < 2) break;
        --sp_;
        ds_[sp_ - 1] = static_cast<Cell>(static_cast<UCell>(ds_[sp_ - 1]) + static_cast<UCell>(ds_[sp_]));
        continue;
      case kMinus:
        if (sp_ < 2) break;
        --sp_;
        ds_[sp_ - 1] = static_cast<Cell>(static_cast<UCell>(ds_[sp_ - 1]) - static_cast<UCell>(ds_[sp_]));
        continue;
      case kDup:
        if (sp_ < 1 || sp_ >= kStackCells) break;
        PushUnchecked(ds_[sp_ - 1]);
        continue;
      case kDrop:
        if (sp_ < 1) break;
        --sp_;
        continue;
      case kSwap:
        if (sp_ < 2) break;
        std::swap(ds_[sp_ - 1], ds_[sp_ - 2]);
        continue;
      case kOver:
        if (sp_ < 2 || sp_ >= kStackCells) break;
        PushUnchecked(ds_[sp_ - 2]);
        continue;
      case kFetch:
        if (sp_ < 1 || !InBlock(ds_[sp_ - 1], 8)) break;
        ds_[sp_ - 1] = Load(ds_[sp_ - 1]);
        continue;
      case kStore:
        if (sp_ < 2 || !InBlock(ds_[sp_ - 1], 8)) break;
        Store(ds_[sp_ - 1], ds_[sp_ - 2]);
        sp_ -= 2;
        continue;
      case kCreated:
        if (sp_ >= kStackCells) break;
        PushUnchecked(w + kBodyOffset);
        continue;
      case kConstant:
        if (sp_ >= kStackCells || !InHeap(w + kBodyOffset, 8)) break;
        PushUnchecked(Load(w + kBodyOffset));
        continue;
      default:
        break;
    }
    current_ = w;
    ip_ = ip;
    stepsLeft_ = steps;
    if (static_cast<UCell>(code) < codes_.size()) {
      codes_[static_cast<std::size_t>(code)](*this, w);
    } else {
      const UCell host = static_cast<UCell>(code) - static_cast<UCell>(kHostCodeBase);
      if (host < hostRoutines_.size() && hostRoutines_[host]) {
        // A copy: the routine may forget its own word while it runs.
        const F83::Primitive routine = hostRoutines_[host];
        routine(w);
      } else {
        Fail(F83::kBadPointer);
      }
    }
    ip = ip_;
    steps = stepsLeft_;
    if (break_ && ip != 0) [[unlikely]] {
      Fail(F83::kBreakSignal);
      return;
    }
  }
  stepsLeft_ = steps;
  ip_ = 0;
}

// ---------------------------------------------------------------------------
// Host entry points

// Host calls may nest (a host word loading a file that runs a host word ...);
// the depth is bounded, and the outermost call gets a fresh step budget.
bool Machine::EnterHost() {
  if (hostDepth_ >= kMaxHostNesting) {
    Fail(F83::kReturnStackOverflow);
    return false;
  }
  if (hostDepth_++ == 0) stepsLeft_ = stepLimit_ ? stepLimit_ : std::numeric_limits<std::uint64_t>::max();
  return true;
}

void Machine::LeaveHost() { --hostDepth_; }

int Machine::Evaluate(std::string_view line) {
  if (!ready_) return F83::kHeapOverflow;
  if (!EnterHost()) return status_;
  const std::string_view savedIn = in_;
  const std::size_t savedPos = pos_;
  const Cell savedIp = ip_;
  ip_ = 0;
  const int status = EvaluateLine(line);
  in_ = savedIn;
  pos_ = savedPos;
  if (status == 0) ip_ = savedIp;
  LeaveHost();
  return status;
}

int Machine::LoadFile(const wchar_t* path) {
  if (!ready_) return F83::kHeapOverflow;
  std::FILE* file = OpenForReading(path);
  if (!file) return F83::kCannotOpen;
  std::unique_ptr<Mark> mark;
  try {
    mark = std::make_unique<Mark>();
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    OutOfMemory(sizeof(Mark));
    return F83::kHeapOverflow;
  }
  if (!EnterHost()) {
    std::fclose(file);
    return status_;
  }
  const Cell savedIp = ip_;
  const std::string_view savedIn = in_;
  const std::size_t savedPos = pos_;
  const bool savedComment = comment_;
  ip_ = 0;
  comment_ = false;
  TakeMark(*mark);

  LineReader reader(file, kLineChars);
  std::string line;
  line.reserve(kLineChars + 1);
  int status = 0;
  while (reader.Next(line)) {
    status = EvaluateLine(line);
    if (status != 0) break;
  }
  if (status == 0 && comment_) {
    Out("\nRunaway `(' comment.\n");
    status = status_ = F83::kRunawayComment;
  }
  if (status != 0) Unwind(*mark);

  ip_ = savedIp;
  in_ = savedIn;
  pos_ = savedPos;
  comment_ = savedComment;
  std::fclose(file);
  LeaveHost();
  return status;
}

bool Machine::FindWord(std::string_view name) {
  if (!ready_) return false;
  char upper[kTokenBytes];
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(kTokenBytes - 1));
  for (std::size_t i = 0; i < n; ++i) {
    const char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (name.size() > n) return false;
  const int i = Find(std::string_view(upper, n));
  return i >= 0 && Push(words_[i].entry);
}

int Machine::Execute() {
  if (!ready_) return F83::kHeapOverflow;
  const int saved = status_;
  status_ = 0;
  break_ = false;
  if (!EnterHost()) {
    const int result = status_;
    status_ = saved;
    return result;
  }
  if (Need(1)) {
    const Cell w = PopUnchecked();
    if (FindEntry(w) < 0) {
      Fail(F83::kBadPointer);
    } else if (RPush(ip_)) {
      ip_ = 0;
      Run(w);
      if (status_ == 0) {
        if (rsp_ == 0)
          Fail(F83::kReturnStackUnderflow);
        else
          ip_ = rs_[--rsp_];
      }
    }
  }
  const int result = status_;
  status_ = saved;
  LeaveHost();
  return result;
}

int Machine::PushHost(Cell value) {
  if (!ready_) return F83::kHeapOverflow;
  return Push(value) ? 0 : F83::kStackOverflow;
}

bool Machine::PopHost(Cell& value) {
  value = 0;
  if (!ready_) return false;
  if (!Need(1)) return false;
  value = PopUnchecked();
  return true;
}

bool Machine::PopHostText(std::string& text) {
  text.clear();
  Cell s = 0;
  if (!PopHost(s)) return false;
  std::size_t length = 0;
  if (!TextAt(s, length)) {
    Fail(F83::kBadPointer);
    return false;
  }
  text.assign(reinterpret_cast<const char*>(Ptr(s)), length);
  return true;
}

}  // namespace f83
