/*
 * Stores and loads objects with their classes through one buffer over a CFile. A new class is
 * written by name and schema, a new object as its class followed by its own data; both take the
 * next number of one shared sequence, and a repeat is written as that number alone. Loading
 * rebuilds the numbering in m_loadIndex, so both directions must count in the same order. Failures
 * are thrown as CArchiveException pointers.
 */
#include "ui/Archive.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "UiInternal.h"

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
// The high bit marks a reference to a known class and the other 15 bits are its index: 0x8001 is
// the class with index 1. Without that bit, a tag other than 0 refers to an object.
constexpr WORD kClassTag = 0x8000;
// The limit keeps a class reference apart from the new-class tag: 0x8000 with 0x7FFE gives 0xFFFE,
// and one more would give 0xFFFF.
constexpr UINT kMaxIndex = 0x7FFE; // indexes beyond need the long form, which is not written here
constexpr WORD kMaxClassName = 64;

const wchar_t* ArchiveCauseText(int cause) {
    switch (cause) {
    case CArchiveException::readOnly:
        return L"was opened for loading, not storing.";
    case CArchiveException::endOfFile:
        return L"ended unexpectedly.";
    case CArchiveException::writeOnly:
        return L"was opened for storing, not loading.";
    case CArchiveException::badIndex:
        return L"has an invalid format.";
    case CArchiveException::badClass:
        return L"contains an unexpected object.";
    case CArchiveException::badSchema:
        return L"contains an incorrect version of an object.";
    case CArchiveException::bufferFull:
        return L"has too many objects.";
    default:
        return L"could not be read or written.";
    }
}

} // namespace

BOOL CArchiveException::GetErrorMessage(LPTSTR text, UINT maxChars, UINT* help) const {
    if (help) {
        *help = 0;
    }
    if (!text || maxChars == 0) {
        return FALSE;
    }
    // The cause texts start with a verb because the file name, or "The archive", goes in front:
    // "The archive ended unexpectedly."
    const std::wstring msg = (m_strFileName.IsEmpty() ? std::wstring(L"The archive") : m_strFileName.str()) +
                             L" " + ArchiveCauseText(m_cause);
    ui::CopyTruncated(msg, text, maxChars);
    return TRUE;
}

// Thrown as a pointer, so whoever catches it and does not pass it on must call Delete.
void AfxThrowArchiveException(int cause, LPCTSTR fileName) {
    throw new CArchiveException(cause, fileName);
}

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_file(file), m_mode(mode) {
    // Never less than 128 bytes, so a zero or negative size still gives a buffer that Read and
    // Write can advance with.
    m_buffer.resize(static_cast<std::size_t>(std::max(bufferSize, 128)));
    // Index 0 stands for the null object. Filling that slot makes real entries start at 1, as the
    // size plus one does when storing.
    m_loadIndex.emplace_back(false, nullptr);
}

// Writes what is still buffered, but a failure is swallowed because a destructor must not throw.
// Call Close to learn of it. An archive used for loading does not move the file back here.
CArchive::~CArchive() {
    if (!m_closed && IsStoring() && !(m_mode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CArchive::CheckMode(bool storing) const {
    // Comes first, since the checks below take the file's path for their message.
    if (m_closed || !m_file) {
        AfxThrowArchiveException(CArchiveException::genericException);
    }
    if (storing && IsLoading()) {
        AfxThrowArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
    }
    if (!storing && IsStoring()) {
        AfxThrowArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    }
}

void CArchive::Flush() {
    if (m_closed || !m_file) {
        return;
    }
    if (IsStoring()) {
        if (m_pos) {
            m_file->Write(m_buffer.data(), static_cast<UINT>(m_pos));
            m_pos = 0;
        }
        m_file->Flush();
    } else {
        if (m_fill > m_pos) {
            // The file is ahead of the archive by the bytes not yet consumed. With 4096 read and
            // 100 used it goes back 3996, so that the file's next reader starts where the archive
            // stopped.
            m_file->Seek(-static_cast<LONGLONG>(m_fill - m_pos), CFile::current);
        }
        m_pos = m_fill = 0;
    }
}

// If Flush throws, the archive stays open.
void CArchive::Close() {
    Flush();
    m_closed = true;
}

// Drops buffered data without writing it or moving the file; the destructor then does nothing
// more.
void CArchive::Abort() {
    m_pos = m_fill = 0;
    m_closed = true;
}

void CArchive::FillBuffer() {
    m_pos = 0;
    m_fill = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

// Returns fewer bytes than asked for at the end of the file and does not throw for it, so callers
// have to compare the count.
UINT CArchive::Read(void* buffer, UINT count) {
    CheckMode(false);
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_pos == m_fill) {
            FillBuffer();
            if (m_fill == 0) {
                break;
            }
        }
        const std::size_t n = std::min<std::size_t>(count - done, m_fill - m_pos);
        std::memcpy(out + done, m_buffer.data() + m_pos, n);
        m_pos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count) {
    CheckMode(true);
    const auto* in = static_cast<const BYTE*>(buffer);
    while (count) {
        // A full buffer is written only when more data follows. With a buffer of 128, writing 300
        // bytes sends two blocks of 128 to the file and leaves 44 for the next Write or Flush.
        if (m_pos == m_buffer.size()) {
            m_file->Write(m_buffer.data(), static_cast<UINT>(m_pos));
            m_pos = 0;
        }
        const std::size_t n = std::min<std::size_t>(count, m_buffer.size() - m_pos);
        std::memcpy(m_buffer.data() + m_pos, in, n);
        m_pos += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    CheckMode(true);
    // Schema 0xFFFF marks a class that cannot be stored; ReadClassAfterTag refuses it too.
    if (!cls || cls->m_wSchema == 0xFFFF) {
        AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
    }
    auto it = m_storeIndex.find(cls);
    if (it != m_storeIndex.end()) {
        *this << static_cast<WORD>(kClassTag | it->second);
        return;
    }
    const std::size_t length = std::strlen(cls->m_lpszClassName);
    if (length == 0 || length > kMaxClassName) {
        AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
    }
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(length);
    Write(cls->m_lpszClassName, static_cast<UINT>(length));
    const UINT index = static_cast<UINT>(m_storeIndex.size()) + 1;
    if (index > kMaxIndex) {
        AfxThrowArchiveException(CArchiveException::bufferFull, m_file->GetFilePath());
    }
    m_storeIndex[cls] = index;
}

void CArchive::WriteObject(const CObject* object) {
    CheckMode(true);
    if (!object) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeIndex.find(object);
    if (it != m_storeIndex.end()) {
        *this << static_cast<WORD>(it->second);
        return;
    }
    WriteClass(object->GetRuntimeClass());
    // Counted after the class has taken its number. The first object of a first class gets 2 and
    // its class 1; a second object of that class is written with the tag 0x8001 and gets 3.
    const UINT index = static_cast<UINT>(m_storeIndex.size()) + 1;
    if (index > kMaxIndex) {
        AfxThrowArchiveException(CArchiveException::bufferFull, m_file->GetFilePath());
    }
    // Entered before Serialize, so an object that leads back to itself is written as an index
    // instead of recursing without end.
    m_storeIndex[object] = index;
    const_cast<CObject*>(object)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema) {
    CheckMode(false);
    WORD tag = 0;
    *this >> tag;
    return ReadClassAfterTag(tag, requested, schema);
}

// Takes the tag as an argument because ReadObject must look at it first to tell null and known
// objects from classes.
CRuntimeClass* CArchive::ReadClassAfterTag(WORD tag, const CRuntimeClass* requested, UINT* schema) {
    CRuntimeClass* cls = nullptr;
    UINT schemaRead = 0xFFFFFFFF;
    if (tag == kNewClassTag) {
        WORD wSchema = 0;
        WORD length = 0;
        *this >> wSchema >> length;
        if (length == 0 || length > kMaxClassName) {
            AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
        }
        char name[kMaxClassName + 1] = {};
        if (Read(name, length) != length) {
            AfxThrowArchiveException(CArchiveException::endOfFile, m_file->GetFilePath());
        }
        cls = CRuntimeClass::FromName(static_cast<LPCSTR>(name));
        if (!cls || cls->m_wSchema == 0xFFFF) {
            AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
        }
        // The stored schema must equal the one of the running program's class.
        if (cls->m_wSchema != wSchema) {
            AfxThrowArchiveException(CArchiveException::badSchema, m_file->GetFilePath());
        }
        if (m_loadIndex.size() > kMaxIndex) {
            AfxThrowArchiveException(CArchiveException::bufferFull, m_file->GetFilePath());
        }
        m_loadIndex.emplace_back(true, cls);
        schemaRead = wSchema;
    } else if (tag & kClassTag) {
        const UINT index = tag & ~kClassTag;
        // The flag tells classes from objects in the shared list; without this check an object's
        // pointer could be cast to a class.
        if (index == 0 || index >= m_loadIndex.size() || !m_loadIndex[index].first) {
            AfxThrowArchiveException(CArchiveException::badIndex, m_file->GetFilePath());
        }
        cls = static_cast<CRuntimeClass*>(m_loadIndex[index].second);
        schemaRead = cls->m_wSchema;
    } else {
        AfxThrowArchiveException(CArchiveException::badIndex, m_file->GetFilePath());
    }
    if (requested && !cls->IsDerivedFrom(requested)) {
        AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
    }
    if (schema) {
        *schema = schemaRead;
    }
    return cls;
}

// A repeated object gives the same pointer again, so several fields of the loaded data may share
// one object.
CObject* CArchive::ReadObject(const CRuntimeClass* requested) {
    CheckMode(false);
    WORD tag = 0;
    *this >> tag;
    if (tag == kNullTag) {
        return nullptr;
    }
    if (tag != kNewClassTag && !(tag & kClassTag)) {
        // An object read before.
        if (tag >= m_loadIndex.size() || m_loadIndex[tag].first || !m_loadIndex[tag].second) {
            // The slot must hold an object, because its pointer is cast to CObject next.
            AfxThrowArchiveException(CArchiveException::badIndex, m_file->GetFilePath());
        }
        auto* object = static_cast<CObject*>(m_loadIndex[tag].second);
        if (requested && !object->IsKindOf(requested)) {
            AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
        }
        return object;
    }
    UINT schema = 0;
    CRuntimeClass* cls = ReadClassAfterTag(tag, requested, &schema);
    CObject* object = cls->CreateObject();
    if (!object) {
        AfxThrowArchiveException(CArchiveException::badClass, m_file->GetFilePath());
    }
    if (m_loadIndex.size() > kMaxIndex) {
        delete object;
        AfxThrowArchiveException(CArchiveException::bufferFull, m_file->GetFilePath());
    }
    // Entered before Serialize, as in WriteObject, so that references back to this object resolve
    // and the numbers match.
    m_loadIndex.emplace_back(false, object);
    // Objects loaded inside Serialize set their own schema. Putting the outer one back lets an
    // outer object still ask for its schema after it has loaded its members.
    const UINT saved = m_schema;
    m_schema = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_schema = saved;
        m_loadIndex.back().second = nullptr;
        delete object;
        throw;
    }
    m_schema = saved;
    return object;
}

UINT CArchive::GetObjectSchema() {
    const UINT schema = m_schema;
    m_schema = 0xFFFFFFFF; // asked once per object, as the framework does
    return schema;
}
