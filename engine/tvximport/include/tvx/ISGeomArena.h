// ISGeomArena: the memory of the elements a model reads. Elements made while
// an arena is current on the thread (a load) are placed in it and freed
// together with it; deleting such an element runs its destructor only. An
// element from an arena therefore lives at most as long as its model; copies
// (Clone) made later come from the free store as before.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class ISGeomArena {
public:
    ISGeomArena() = default;
    ISGeomArena(const ISGeomArena&) = delete;
    ISGeomArena& operator=(const ISGeomArena&) = delete;

    // Room for bytes, aligned for any element.
    void* Allocate(std::size_t bytes);

    // The arena of the thread's current load, or null.
    static ISGeomArena* Current();

    // Makes an arena current for its lifetime.
    class Scope {
    public:
        explicit Scope(ISGeomArena& arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ISGeomArena* m_previous;
    };

private:
    static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
    std::vector<std::unique_ptr<std::max_align_t[]>> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
};
