#include "CvDialogInstance.h"

#include "win/WinProcess.h"

HINSTANCE CvDialogInstance() {
    // The module that holds this very function.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CvDialogInstance), &module);
    return module;
}
