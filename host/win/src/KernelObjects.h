// The process's table of kernel handles: processes, threads, events, files
// and file mappings share one numbering, so CloseHandle and
// WaitForSingleObject serve them all.
#pragma once

#include <memory>

#include "win/WinTypes.h"

namespace win::kernel {

struct Object {
    virtual ~Object() = default;
    // True when signalled within the time (auto-reset events are reset by a
    // successful wait). Objects without a signal state count as signalled.
    virtual bool Wait(DWORD /*ms*/) { return true; }
    // Called when the handle is closed (the object may live on in others).
    virtual void Closed() {}
};

HANDLE Add(std::shared_ptr<Object> object);
// The object behind a handle, or null.
std::shared_ptr<Object> Get(HANDLE handle);
// Removes the handle; false when it was not open.
bool Remove(HANDLE handle, std::shared_ptr<Object>& removed);

} // namespace win::kernel
