#include "tvx/ISGeomArena.h"

#include "tvx/ISGeom.h"

#include <new>

namespace {

// Initial-exec: a plug-in that compiles the reader in gets this slot in the
// static TLS block when it is loaded, rather than a block allocated on the
// first look (the sanitizers' leak checker misjudges such blocks by where
// they happen to lie on their page).
__attribute__((tls_model("initial-exec"))) thread_local ISGeomArena* t_current = nullptr;

constexpr std::size_t kAlign = alignof(std::max_align_t);

constexpr std::size_t Rounded(std::size_t bytes) {
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

// In front of every element: the arena it lies in, null for the free store.
constexpr std::size_t kHeaderBytes = Rounded(sizeof(ISGeomArena*));

} // namespace

void* ISGeomArena::Allocate(std::size_t bytes) {
    bytes = Rounded(bytes);
    if (bytes > m_left) {
        const std::size_t chunk = bytes > kChunkBytes ? bytes : kChunkBytes;
        m_chunks.emplace_back(new std::max_align_t[chunk / sizeof(std::max_align_t)]);
        m_next = reinterpret_cast<std::byte*>(m_chunks.back().get());
        m_left = chunk;
    }
    void* p = m_next;
    m_next += bytes;
    m_left -= bytes;
    return p;
}

ISGeomArena* ISGeomArena::Current() {
    return t_current;
}

ISGeomArena::Scope::Scope(ISGeomArena& arena) : m_previous(t_current) {
    t_current = &arena;
}

ISGeomArena::Scope::~Scope() {
    t_current = m_previous;
}

void* ISGeom::operator new(std::size_t size) {
    ISGeomArena* arena = t_current;
    void* raw = arena ? arena->Allocate(kHeaderBytes + size) : ::operator new(kHeaderBytes + size);
    *static_cast<ISGeomArena**>(raw) = arena;
    return static_cast<std::byte*>(raw) + kHeaderBytes;
}

void ISGeom::operator delete(void* p) noexcept {
    if (p == nullptr) return;
    void* raw = static_cast<std::byte*>(p) - kHeaderBytes;
    // Arena memory goes with its arena.
    if (*static_cast<ISGeomArena**>(raw) == nullptr) ::operator delete(raw);
}
