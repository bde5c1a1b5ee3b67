// The host's handle on the Forth machine.
#include "F83.h"

#include <bit>
#include <new>

#include "HostText.h"
#include "Machine.h"

namespace {

// The process's machine, made by the first handle and kept until the end.
f83::Machine& ProcessMachine() {
  static f83::Machine machine;
  return machine;
}

}  // namespace

F83::F83() : F83(ProcessMachine()) {}

F83::F83(f83::Machine& machine) : machine_(&machine) {
  if (!machine_->Init()) return;
  initialMark_.reset(new (std::nothrow) f83::Mark());
  if (initialMark_) machine_->TakeMark(*initialMark_);
}

F83::~F83() = default;

bool F83::IsReady() const { return machine_->IsReady() && initialMark_ != nullptr; }

int F83::LoadFile(const wchar_t* path) { return IsReady() ? machine_->LoadFile(path) : kHeapOverflow; }

int F83::Evaluate(const char* line) { return IsReady() ? machine_->Evaluate(line ? line : "") : kHeapOverflow; }

int F83::FindWord(const char* name) { return IsReady() && name && machine_->FindWord(name) ? 1 : 0; }

int F83::FindWordW(const wchar_t* name) {
  if (!IsReady() || !name) return 0;
  return machine_->FindWord(f83::WideToNarrow(name, f83::kTokenBytes)) ? 1 : 0;
}

int F83::Execute() { return IsReady() ? machine_->Execute() : kHeapOverflow; }

int F83::DefinePrimitive(const char* name, Primitive routine) {
  if (!IsReady() || !name || !routine) return kHeapOverflow;
  return machine_->DefinePrimitive(name, std::move(routine));
}

F83::Cell* F83::DefineVariable(const char* name, std::int32_t value) {
  if (!IsReady() || !name) return nullptr;
  const Cell body = machine_->DefineBody(name, f83::Kind::kCreated, 8);
  if (!body) return nullptr;
  // The value in the cell's low half, the high half 0.
  machine_->Store(body, static_cast<Cell>(static_cast<std::uint32_t>(value)));
  return reinterpret_cast<Cell*>(machine_->Ptr(body));
}

char* F83::DefineStringVariable(const char* name, std::int32_t size) {
  if (!IsReady() || !name) return nullptr;
  // At least the terminator's byte, so that an empty text fits.
  const Cell body = machine_->DefineBody(name, f83::Kind::kCreated, size > 0 ? static_cast<std::size_t>(size) : 1);
  return body ? reinterpret_cast<char*>(machine_->Ptr(body)) : nullptr;
}

char* F83::DefineString(const char* name, const char* text) {
  if (!IsReady() || !name) return nullptr;
  const std::string_view t = text ? text : "";
  const Cell body = machine_->DefineBody(name, f83::Kind::kCreated, t.size() + 1);
  if (!body) return nullptr;
  char* p = reinterpret_cast<char*>(machine_->Ptr(body));
  std::memcpy(p, t.data(), t.size());
  p[t.size()] = 0;
  return p;
}

int F83::PushCell(Cell value) { return IsReady() ? machine_->PushHost(value) : kHeapOverflow; }

int F83::PushInt(std::int32_t value) { return PushCell(value); }

int F83::PushReal(double value) { return PushCell(std::bit_cast<Cell>(value)); }

// The text goes into the next temporary string buffer, cut to fit it.
int F83::PushString(const wchar_t* text) {
  if (!IsReady()) return kHeapOverflow;
  if (machine_->StackPointer() == machine_->StackLimit()) return machine_->PushHost(0);
  const std::string narrow = f83::WideToNarrow(text, f83::kTempBufferBytes - 1);
  const f83::Cell buf = machine_->NextTempBuffer();
  std::memcpy(machine_->Ptr(buf), narrow.c_str(), narrow.size() + 1);
  return machine_->PushHost(buf);
}

F83::Cell F83::PopCell() {
  Cell v = 0;
  if (IsReady()) machine_->PopHost(v);
  return v;
}

std::int32_t F83::PopInt() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(PopCell())); }

double F83::PopReal() { return std::bit_cast<double>(PopCell()); }

const wchar_t* F83::PopString() {
  popBuffer_[0] = 0;
  std::string text;
  if (IsReady() && machine_->PopHostText(text)) f83::NarrowToWide(text, popBuffer_, std::size(popBuffer_));
  return popBuffer_;
}

F83::Cell* F83::GetStackBottom() { return machine_->StackBottom(); }
F83::Cell* F83::GetStackPointer() { return machine_->StackPointer(); }
F83::Cell* F83::GetStackLimit() { return machine_->StackLimit(); }
char* F83::GetTokenBuffer() { return machine_->TokenBuffer(); }

const char* F83::ErrorText(int status) { return f83::Machine::ErrorText(status); }

void F83::Reset() {
  if (IsReady()) machine_->Unwind(*initialMark_);
}

void F83::Break() { machine_->Break(); }

void F83::SetOutput(OutputSink sink) { machine_->SetOutput(std::move(sink)); }

void F83::SetStepLimit(std::uint64_t steps) { machine_->SetStepLimit(steps); }

void F83::SetCommandProcessor(CommandProcessor processor) { machine_->SetCommandProcessor(std::move(processor)); }
