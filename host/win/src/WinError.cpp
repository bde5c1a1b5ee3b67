/*
 * Keeps a last-error code for each thread, fills in security descriptors and turns system error
 * codes into English text. Functions that fail store a code through SetLastError before returning
 * FALSE or 0; those that succeed leave the previous code in place, so it means something only
 * right after a failure. FormatMessageW takes its wording from win::ErrorText and either fills the
 * caller's buffer or allocates one, which the caller then releases with LocalFree.
 */
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "win/WinTypes.h"
#include "win/ErrorText.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
} // namespace

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD dwErrCode) {
    lastError = dwErrCode;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
    if (!pSecurityDescriptor || dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The whole structure is reset before the revision is set, so no control bits or DACL pointer
    // survive from earlier use. SetSecurityDescriptorDacl checks that revision, so this call has
    // to come first.
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    *sd = SECURITY_DESCRIPTOR{};
    sd->Revision = static_cast<BYTE>(dwRevision);
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) {
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both flags are cleared first so that a repeated call replaces the earlier state instead of
    // adding to it.
    sd->Control = static_cast<WORD>(sd->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (bDaclPresent) {
        sd->Control = static_cast<WORD>(sd->Control | SE_DACL_PRESENT);
        if (bDaclDefaulted) {
            sd->Control = static_cast<WORD>(sd->Control | SE_DACL_DEFAULTED);
        }
        // Only the pointer is stored, so the ACL must outlive the descriptor. A null pDacl is kept
        // with SE_DACL_PRESENT set, which stays distinct from having no DACL at all.
        sd->Dacl = pDacl;
    } else {
        sd->Dacl = nullptr;
    }
    return TRUE;
}

namespace win {

const wchar_t* ErrorText(DWORD code) {
    switch (code) {
    case 0:
        return L"The operation completed successfully.";
    case 1:
        return L"Incorrect function.";
    case 2:
        return L"The system cannot find the file specified.";
    case 3:
        return L"The system cannot find the path specified.";
    case 4:
        return L"The system cannot open the file.";
    case 5:
        return L"Access is denied.";
    case 6:
        return L"The handle is invalid.";
    case 8:
        return L"Not enough memory resources are available to process this command.";
    case 13:
        return L"The data is invalid.";
    case 18:
        return L"There are no more files.";
    case 32:
        return L"The process cannot access the file because it is being used by another process.";
    case 80:
        return L"The file exists.";
    case 87:
        return L"The parameter is incorrect.";
    case 112:
        return L"There is not enough space on the disk.";
    case 122:
        return L"The data area passed to a system call is too small.";
    case 123:
        return L"The filename, directory name, or volume label syntax is incorrect.";
    case 145:
        return L"The directory is not empty.";
    case 160:
        return L"One or more arguments are not correct.";
    case 183:
        return L"Cannot create a file when that file already exists.";
    case 203:
        return L"The system could not find the environment option that was entered.";
    case 234:
        return L"More data is available.";
    case 259:
        return L"No more data is available.";
    case 1009:
        return L"The configuration registry database is corrupt.";
    case 1010:
        return L"The configuration registry key is invalid.";
    case 1013:
        return L"The configuration registry key could not be written.";
    case 1018:
        return L"Illegal operation attempted on a registry key that has been marked for deletion.";
    default:
        break;
    }
    // The text for an unlisted code lives in a buffer per thread, so the returned pointer holds
    // only until the same thread asks for another unlisted code. Listed codes return literals,
    // which stay valid throughout.
    thread_local std::wstring unknown;
    unknown = L"Unknown error " + std::to_wstring(code) + L".";
    return unknown.c_str();
}

} // namespace win

DWORD FormatMessageW(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId, DWORD /*dwLanguageId*/,
                     LPWSTR lpBuffer, DWORD nSize, void* /*Arguments*/) {
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The text is copied at once, which detaches it from ErrorText's reusable buffer.
    const std::wstring text = std::wstring(win::ErrorText(dwMessageId)) + L"\r\n";
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        auto* out = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wcscpy(out, text.c_str());
        // lpBuffer carries the address of the caller's pointer.
        std::memcpy(lpBuffer, &out, sizeof out);
        return static_cast<DWORD>(text.size());
    }
    // Sizes count wide characters, not bytes. Code 5 gives 17 characters plus the line break, 19
    // in all, so nSize must be at least 20 and the return value is 19, without the terminator.
    if (nSize < text.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wcscpy(lpBuffer, text.c_str());
    return static_cast<DWORD>(text.size());
}

HLOCAL LocalFree(HLOCAL hMem) {
    // Pairs with the malloc in FormatMessageW, so both must use the same allocator. Null is
    // accepted, since free ignores it.
    std::free(hMem);
    return nullptr;
}
