// The link's services for other modules of the host process. Each works on
// the handler of the current (or given) drawing, made when missing; nothing
// thrown inside reaches the caller.
#include "crvncmp/AimdExports.h"

#include <memory>
#include <new>

#include "CAICallbackHandler.h"
#include "DocData.h"

// A missing handler or an exception gives 0, which is also what CallFunction gives when no
// callback answers. A null name gives -1 when there is a handler.
long aimdCall(const wchar_t* name, const wchar_t* argument1, const wchar_t* argument2) {
    try {
        CAICallbackHandler* handler = CmpHandler();
        return handler ? handler->CallFunction(name, argument1, argument2) : 0;
    } catch (...) {
        return 0;
    }
}

const CString aimdGetEnv(AcApDocument* doc, const wchar_t* name) {
    try {
        CAICallbackHandler* handler = CmpHandler(doc);
        const wchar_t* value = handler ? handler->GetEnv(name) : nullptr;
        // The pointer from GetEnv points into the handler's map, so the text is copied before the
        // handler can change it. An unset name and an empty value look the same to the caller.
        return CString(value ? value : L"");
    } catch (...) {
        return CString();
    }
}

int aimdSetEnv(AcApDocument* doc, const wchar_t* name, const wchar_t* value) {
    try {
        CAICallbackHandler* handler = CmpHandler(doc);
        return handler ? handler->SetEnv(name, value) : -1;
    } catch (...) {
        return -1;
    }
}

const CString aimdGetText(const wchar_t* key) {
    try {
        if (!key) return CString();
        CAICallbackHandler* handler = CmpHandler();
        // Without a handler the key itself comes back, as it does from the handler when no text
        // came.
        return CString(handler ? handler->GetText(key) : std::wstring(key));
    } catch (...) {
        return CString(key);
    }
}

const CString aimdPrep(const wchar_t* expression) {
    try {
        CAICallbackHandler* handler = CmpHandler();
        // Prep hands over a new[] array, so the array form of unique_ptr must free it once the
        // CString has its copy.
        std::unique_ptr<wchar_t[]> result(handler ? handler->Prep(expression) : nullptr);
        return CString(result ? result.get() : L"");
    } catch (...) {
        return CString();
    }
}

const CString aimdPrepWithModalDialog(const wchar_t* expression) {
    return aimdPrep(expression);
}

int wcmpDdeExec(const wchar_t*, const wchar_t*, const wchar_t*, long) {
    return 0;
}
