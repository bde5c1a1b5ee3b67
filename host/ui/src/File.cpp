/*
 * Implements CFile on a C stdio stream, together with the exceptions that report its failures.
 * Open maps the Windows-style name, picks a stdio mode from the flags and stores the stream in
 * m_file, which the other stream operations test before use. A failed open travels from errno to a
 * Windows error code and then to a CFileException cause; Open hands it back through a parameter,
 * while the constructor throws it. Read, Write, Seek and SetLength throw on a closed file, whereas
 * the position, length and flush calls tolerate one. Close reports a failed final write, and
 * Abort, which the destructor uses, does not.
 */
#include "ui/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>

#include "UiInternal.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

// Turns an errno value from a failed open into a Windows error code. ENOENT covers two cases that
// Windows keeps apart, so the parent folder is probed: if /a exists but /a/b.txt does not, the
// result is ERROR_FILE_NOT_FOUND; if /a is missing too, it is ERROR_PATH_NOT_FOUND.
LONG ErrnoToOsError(int e, const std::filesystem::path& path) {
    switch (e) {
    case ENOENT: {
        // The error_code overload keeps the probe from throwing; a parent that cannot be examined
        // counts as missing.
        std::error_code ec;
        return std::filesystem::is_directory(path.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                     : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Supplies the second half of the sentence that GetErrorMessage builds after the file name, so
// each text must read on from a subject and carry its own full stop.
const wchar_t* CauseText(int cause) {
    switch (cause) {
    case CFileException::fileNotFound:
        return L"was not found.";
    case CFileException::badPath:
        return L"contains an incorrect path.";
    case CFileException::tooManyOpenFiles:
        return L"could not be opened because there are too many open files.";
    case CFileException::accessDenied:
        return L"could not be accessed.";
    case CFileException::invalidFile:
        return L"could not be accessed because of an invalid file.";
    case CFileException::removeCurrentDir:
        return L"could not be removed because it is the current directory.";
    case CFileException::directoryFull:
        return L"could not be created because the directory is full.";
    case CFileException::badSeek:
        return L"a seek failed.";
    case CFileException::hardIO:
        return L"a hardware I/O error was reported.";
    case CFileException::sharingViolation:
        return L"a sharing violation occurred.";
    case CFileException::lockViolation:
        return L"a locking violation occurred.";
    case CFileException::diskFull:
        return L"the disk is full.";
    case CFileException::endOfFile:
        return L"an attempt was made to access beyond the end of the file.";
    default:
        return L"an unexpected error occurred.";
    }
}

} // namespace

// The base class has no text to offer: it empties a usable buffer, so the caller never shows stale
// characters, and returns FALSE.
BOOL CException::GetErrorMessage(LPTSTR text, UINT maxChars, UINT*) const {
    if (text && maxChars) {
        text[0] = L'\0';
    }
    return FALSE;
}

// Joins the file name, or "The file" when none is stored, to the cause text, as in "a.txt was not
// found." The help value is cleared before the buffer check, so it is set even when the call
// returns FALSE.
BOOL CFileException::GetErrorMessage(LPTSTR text, UINT maxChars, UINT* help) const {
    if (help) {
        *help = 0;
    }
    if (!text || maxChars == 0) {
        return FALSE;
    }
    const std::wstring msg = (m_strFileName.IsEmpty() ? std::wstring(L"The file") : m_strFileName.str()) +
                             L" " + CauseText(m_cause);
    ui::CopyTruncated(msg, text, maxChars);
    return TRUE;
}

// Several system errors share one cause, so the mapping cannot be reversed; callers needing the
// exact code must read m_lOsError. ERROR_FILE_EXISTS, for example, becomes accessDenied.
int CFileException::OsErrorToException(LONG e) {
    switch (e) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
    AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

// Throws a pointer to a heap object, so handlers must catch CFileException* and, once done with
// it, dispose of the object.
void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    throw new CFileException(cause, osError, fileName);
}

// Open fills a local exception, and its values are copied into a heap one for the throw. A
// throwing constructor means the destructor never runs, which leaks nothing because a failed Open
// leaves m_file null.
CFile::CFile(LPCTSTR fileName, UINT flags) {
    CFileException e;
    if (!Open(fileName, flags, &e)) {
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
    }
}

CFile::~CFile() {
    Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT flags, CFileException* error) {
    // An object that already holds a stream keeps it; this refusal leaves the error argument
    // untouched, unlike the failures below.
    if (m_file) {
        return FALSE;
    }
    if (!fileName || !*fileName) {
        if (error) {
            *error = CFileException(CFileException::badPath, ERROR_INVALID_NAME, fileName);
        }
        return FALSE;
    }
    const std::filesystem::path p = win::MapPath(fileName);
    // The low two bits hold the access kind; modeCreate and modeNoTruncate are tested separately
    // as flags on top of it.
    const UINT access = flags & 0x3;
    const char* mode = "rb";
    if (flags & modeCreate) {
        if (flags & modeNoTruncate) {
            // Keep an existing file; make it when missing.
            std::FILE* probe = win::OpenStreamWithoutWaiting(p, "ab");
            if (probe) {
                // Append mode creates a missing file without cutting an existing one. The probe is
                // closed at once and its failure ignored, since the real open below then fails and
                // reports the reason.
                std::fclose(probe);
            }
            mode = access == modeRead ? "rb" : "r+b";
        } else {
            // Read access with modeCreate still has to create or empty the file, which "rb" cannot
            // do, hence "w+b".
            mode = access == modeRead ? "w+b" : (access == modeWrite ? "wb" : "w+b");
        }
    } else if (access == modeWrite || access == modeReadWrite) {
        // "r+b" requires an existing file and keeps its contents; "wb" would create or empty it
        // although modeCreate was not given.
        mode = "r+b";
    }
    // Clears any leftover value, so an open that fails without setting errno maps to the generic
    // error rather than to an earlier failure.
    errno = 0;
    m_file = win::OpenStreamWithoutWaiting(p, mode);
    if (!m_file) {
        const LONG os = ErrnoToOsError(errno, p);
        if (error) {
            *error = CFileException(CFileException::OsErrorToException(os), os, fileName);
        }
        return FALSE;
    }
    m_path = fileName;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_file) {
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_path);
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t n = std::fread(buffer, 1, count, m_file);
    // A short count alone is normal at end of file and is returned to the caller; only the
    // stream's error flag turns it into an exception.
    if (n < count && std::ferror(m_file)) {
        AfxThrowFileException(CFileException::hardIO, ERROR_READ_FAULT, m_path);
    }
    return static_cast<UINT>(n);
}

void CFile::Write(const void* buffer, UINT count) {
    if (!m_file) {
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_path);
    }
    // Success here may only mean that the bytes reached the stdio buffer. A full disk can
    // therefore surface later, when Close flushes.
    if (count && std::fwrite(buffer, 1, count, m_file) != count) {
        AfxThrowFileException(errno == ENOSPC ? CFileException::diskFull : CFileException::hardIO,
                              errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT, m_path);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (!m_file) {
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_path);
    }
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (std::fseek(m_file, static_cast<long>(offset), whence) != 0) {
        AfxThrowFileException(CFileException::badSeek, 131, m_path); // ERROR_NEGATIVE_SEEK
    }
    // Returns the new absolute position, whichever origin was used.
    return static_cast<ULONGLONG>(std::ftell(m_file));
}

ULONGLONG CFile::GetPosition() const {
    return m_file ? static_cast<ULONGLONG>(std::ftell(m_file)) : 0;
}

ULONGLONG CFile::GetLength() const {
    if (!m_file) {
        return 0;
    }
    // Buffered writes are not yet visible to fstat, so they are pushed out first; otherwise the
    // length would lag behind what was written.
    std::fflush(m_file);
    struct stat st {};
    return ::fstat(::fileno(m_file), &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

void CFile::SetLength(ULONGLONG length) {
    // The comma expression flushes before truncating. Bytes still buffered would otherwise be
    // written after the cut and could lengthen the file again.
    if (!m_file || (std::fflush(m_file), ::ftruncate(::fileno(m_file), static_cast<off_t>(length))) != 0) {
        AfxThrowFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_path);
    }
}

void CFile::Flush() {
    if (m_file) {
        std::fflush(m_file);
    }
}

void CFile::Close() {
    if (m_file) {
        const int r = std::fclose(m_file);
        // Cleared before the possible throw, because fclose releases the stream even when it
        // fails; the destructor would otherwise close it a second time.
        m_file = nullptr;
        if (r != 0) {
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_path);
        }
    }
}

// Ignores the fclose result so that the destructor can call it without throwing. Call Close
// instead when lost writes must be noticed.
void CFile::Abort() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

CString CFile::GetFileName() const {
    // Takes the later of the two separator kinds. With neither present both searches give -1, and
    // Mid(0) returns the whole name.
    const int slash = std::max(m_path.ReverseFind(L'\\'), m_path.ReverseFind(L'/'));
    return m_path.Mid(slash + 1);
}

// Works on a name without needing an open CFile, and turns a failed call into an exception
// carrying the system error.
void CFile::Remove(LPCTSTR fileName) {
    if (!DeleteFileW(fileName)) {
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
    }
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
    if (!MoveFileW(oldName, newName)) {
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
    }
}
