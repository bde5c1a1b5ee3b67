// The host's handle on the Forth machine.
#include "f83/F83.h"

#include <bit>
#include <cwchar>
#include <new>

#include "HostText.h"
#include "Machine.h"

namespace {

// The process's machine, made by the first handle and kept until the end.
f83::Machine& ProcessMachine() {
    // The local static is built on the first call, once even when several threads make it, and
    // handles keep only a pointer to it.
    static f83::Machine machine;
    return machine;
}

} // namespace

F83::F83() : F83(ProcessMachine()) {}

// Init returns at once on a machine that is already set up, so a later handle's mark includes
// whatever was defined before it. A failed Init or a failed allocation of the mark leaves
// m_initialMark null, which IsReady tests.
F83::F83(f83::Machine& machine) : m_machine(&machine) {
    if (!m_machine->Init()) return;
    m_initialMark.reset(new (std::nothrow) f83::Mark());
    if (m_initialMark) m_machine->TakeMark(*m_initialMark);
}

F83::~F83() = default;

bool F83::IsReady() const {
    return m_machine->IsReady() && m_initialMark != nullptr;
}

int F83::LoadFile(const wchar_t* path) {
    // A handle that is not ready answers with the status for exhausted memory; there is no
    // separate code for it.
    return IsReady() ? m_machine->LoadFile(path) : kHeapOverflow;
}

bool F83::LoadErrorPlace(std::wstring& file, int& line) const {
    if (!IsReady() || m_machine->LoadErrorLine() == 0) return false;
    file = m_machine->LoadErrorFile();
    line = m_machine->LoadErrorLine();
    return true;
}

int F83::Evaluate(const char* line) {
    return IsReady() ? m_machine->Evaluate(line ? line : "") : kHeapOverflow;
}

int F83::FindWord(const char* name) {
    return IsReady() && name && m_machine->FindWord(name) ? 1 : 0;
}

int F83::FindWordW(const wchar_t* name) {
    if (!IsReady() || !name) return 0;
    return m_machine->FindWord(f83::WideToNarrow(name, f83::kTokenBytes)) ? 1 : 0;
}

int F83::Execute() {
    return IsReady() ? m_machine->Execute() : kHeapOverflow;
}

int F83::DefinePrimitive(const char* name, Primitive routine) {
    // An empty std::function is refused here because calling it later would throw.
    if (!IsReady() || !name || !routine) return kHeapOverflow;
    return m_machine->DefinePrimitive(name, std::move(routine));
}

F83::Cell* F83::DefineVariable(const char* name, std::int32_t value) {
    if (!IsReady() || !name) return nullptr;
    const Cell body = m_machine->DefineBody(name, f83::Kind::kCreated, 8);
    if (!body) return nullptr;
    // The value in the cell's low half, the high half 0.
    m_machine->Store(body, static_cast<Cell>(static_cast<std::uint32_t>(value)));
    return reinterpret_cast<Cell*>(m_machine->Ptr(body));
}

char* F83::DefineStringVariable(const char* name, std::int32_t size) {
    if (!IsReady() || !name) return nullptr;
    // At least the terminator's byte, so that an empty text fits.
    const Cell body =
        m_machine->DefineBody(name, f83::Kind::kCreated, size > 0 ? static_cast<std::size_t>(size) : 1);
    // The pointer leads straight into the heap: once the word is forgotten or Reset has run, later
    // definitions may overwrite that memory.
    return body ? reinterpret_cast<char*>(m_machine->Ptr(body)) : nullptr;
}

char* F83::DefineString(const char* name, const char* text) {
    if (!IsReady() || !name) return nullptr;
    const std::string_view t = text ? text : "";
    // One byte more for the terminator; DefineBody rounds up to cells, so "abc" needs 4 bytes and
    // takes 8.
    const Cell body = m_machine->DefineBody(name, f83::Kind::kCreated, t.size() + 1);
    if (!body) return nullptr;
    char* p = reinterpret_cast<char*>(m_machine->Ptr(body));
    std::memcpy(p, t.data(), t.size());
    p[t.size()] = 0;
    return p;
}

int F83::PushCell(Cell value) {
    return IsReady() ? m_machine->PushHost(value) : kHeapOverflow;
}

int F83::PushInt(std::int32_t value) {
    // Widening keeps the sign, so -1 becomes a cell with all bits set, while DefineVariable stores
    // the same -1 as 4294967295.
    return PushCell(value);
}

int F83::PushReal(double value) {
    return PushCell(std::bit_cast<Cell>(value));
}

// The text goes into the next temporary string buffer, cut to fit it.
int F83::PushString(const wchar_t* text) {
    if (!IsReady()) return kHeapOverflow;
    // With the stack at its limit no buffer is taken, so a text pushed earlier is not overwritten
    // for a push without room.
    if (m_machine->StackPointer() == m_machine->StackLimit()) return m_machine->PushHost(0);
    const std::string narrow = f83::WideToNarrow(text, f83::kTempBufferBytes - 1);
    const f83::Cell buf = m_machine->NextTempBuffer();
    std::memcpy(m_machine->Ptr(buf), narrow.c_str(), narrow.size() + 1);
    // Only the buffer's address is pushed; the text lasts until NextTempBuffer has gone round all
    // kTempBuffers buffers.
    return m_machine->PushHost(buf);
}

F83::Cell F83::PopCell() {
    Cell v = 0;
    if (IsReady()) m_machine->PopHost(v);
    return v;
}

std::int32_t F83::PopInt() {
    // Takes the low 32 bits: the cell 4294967295 gives -1, and 4294967296 gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(PopCell()));
}

double F83::PopReal() {
    return std::bit_cast<double>(PopCell());
}

const wchar_t* F83::PopString() {
    // Emptied first so that a failed pop returns an empty text. The buffer belongs to the handle,
    // so the next PopString overwrites the text returned here.
    m_popBuffer[0] = 0;
    std::string text;
    if (IsReady() && m_machine->PopHostText(text))
        f83::NarrowToWide(text, m_popBuffer, std::size(m_popBuffer));
    return m_popBuffer;
}

std::wstring F83::PopWholeString() {
    std::string text;
    if (!IsReady() || !m_machine->PopHostText(text)) return {};
    // One wide character for each byte plus the terminator NarrowToWide writes; the resize to
    // wcslen then drops the unused end.
    std::wstring wide(text.size() + 1, L'\0');
    f83::NarrowToWide(text, wide.data(), wide.size());
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

F83::Cell* F83::GetStackBottom() {
    return m_machine->StackBottom();
}
F83::Cell* F83::GetStackPointer() {
    return m_machine->StackPointer();
}
F83::Cell* F83::GetStackLimit() {
    return m_machine->StackLimit();
}
char* F83::GetTokenBuffer() {
    return m_machine->TokenBuffer();
}

const char* F83::ErrorText(int status) {
    return f83::Machine::ErrorText(status);
}

void F83::Reset() {
    // Goes back to this handle's own mark; on a shared machine, words that other handles have
    // defined since then go too.
    if (IsReady()) m_machine->Unwind(*m_initialMark);
}

void F83::Break() {
    m_machine->Break();
}

void F83::SetOutput(OutputSink sink) {
    // The sink belongs to the machine, so it changes the output of every handle that shares it.
    m_machine->SetOutput(std::move(sink));
}

void F83::SetStepLimit(std::uint64_t steps) {
    m_machine->SetStepLimit(steps);
}

void F83::SetCommandProcessor(CommandProcessor processor) {
    m_machine->SetCommandProcessor(std::move(processor));
}
