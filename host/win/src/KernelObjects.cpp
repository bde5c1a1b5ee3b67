/*
 * Maps handle numbers to shared objects, with one lock over the table and its counter.
 */
#include "KernelObjects.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace win::kernel {

namespace {

struct Handles {
    std::mutex m;
    std::map<HANDLE, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x70000;
};

Handles& H() {
    static Handles* h = new Handles; // threads may still finish at exit
    return *h;
}

} // namespace

HANDLE Add(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(H().m);
    HANDLE h = reinterpret_cast<HANDLE>(H().next);
    H().next += 4;
    H().objects[h] = std::move(object);
    return h;
}

// The copy is made under the lock, so the object outlives a Remove by another thread while the
// caller uses it.
std::shared_ptr<Object> Get(HANDLE handle) {
    std::lock_guard<std::mutex> lock(H().m);
    auto it = H().objects.find(handle);
    return it == H().objects.end() ? nullptr : it->second;
}

bool Remove(HANDLE handle, std::shared_ptr<Object>& removed) {
    std::lock_guard<std::mutex> lock(H().m);
    auto it = H().objects.find(handle);
    if (it == H().objects.end()) {
        return false;
    }
    // The reference passes to the caller, so erasing the entry does not destroy the object under
    // the lock.
    removed = std::move(it->second);
    H().objects.erase(it);
    return true;
}

} // namespace win::kernel
