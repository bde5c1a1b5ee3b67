#include "CvModuleInstance.h"

#include "win/WinProcess.h"

HINSTANCE CvModuleInstance() {
    // The module that holds this very function.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CvModuleInstance), &module);
    return module;
}
