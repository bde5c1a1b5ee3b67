// The framework's archive: a buffered binary stream over a CFile for storing
// and loading values and objects. Values are little-endian. Objects are
// written with their class (tag 0xFFFF, schema, name length and name) the
// first time a class appears, as a class reference (0x8000 | index)
// afterwards, and an object written before as its index; null as 0. Reading
// checks every tag and index and throws a CArchiveException for a damaged
// archive, a class that is not registered or has another schema, or an
// object of a class not derived from the one asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/File.h"
#include "ui/Object.h"

class CArchiveException : public CException {
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        bufferFull
    };
    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}
    BOOL GetErrorMessage(LPTSTR text, UINT maxChars, UINT* helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR fileName = nullptr);

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    // Flushes a storing archive (unless bNoFlushOnDelete); errors are swallowed here.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_mode & load) != 0; }
    BOOL IsStoring() const { return (m_mode & load) == 0; }
    CFile* GetFile() const { return m_file; }
    // Storing: writes the buffer to the file. Loading: puts the file back at
    // the archive's position and empties the buffer, so the file can be read
    // directly from there.
    void Flush();
    void Close();
    // Ends the archive without writing anything more.
    void Abort();

    // Bytes read (fewer at the end of the file).
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    void WriteObject(const CObject* object);
    // The next object; throws badClass when it is not derived from `requested` (null: any).
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* cls);
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr);
    // The schema number of the object being read (0xFFFFFFFF outside ReadObject).
    UINT GetObjectSchema();

    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(WORD v) { return Put(v); }
    CArchive& operator<<(LONG v) { return Put(v); }
    CArchive& operator<<(DWORD v) { return Put(v); }
    CArchive& operator<<(double v) { return Put(v); }
    CArchive& operator<<(const CObject* object) {
        WriteObject(object);
        return *this;
    }
    CArchive& operator>>(BYTE& v) { return Get(v); }
    CArchive& operator>>(WORD& v) { return Get(v); }
    CArchive& operator>>(LONG& v) { return Get(v); }
    CArchive& operator>>(DWORD& v) { return Get(v); }
    CArchive& operator>>(double& v) { return Get(v); }
    CArchive& operator>>(CObject*& object) {
        object = ReadObject(nullptr);
        return *this;
    }

private:
    template <class T> CArchive& Put(T v) {
        Write(&v, sizeof v);
        return *this;
    }
    template <class T> CArchive& Get(T& v) {
        if (Read(&v, sizeof v) != sizeof v) {
            AfxThrowArchiveException(CArchiveException::endOfFile, m_file->GetFilePath());
        }
        return *this;
    }
    void FillBuffer();
    CRuntimeClass* ReadClassAfterTag(WORD tag, const CRuntimeClass* requested, UINT* schema);
    void CheckMode(bool storing) const;

    CFile* m_file;
    UINT m_mode;
    std::vector<BYTE> m_buffer;
    std::size_t m_pos = 0;  // loading: next byte in the buffer
    std::size_t m_fill = 0; // loading: bytes in the buffer
    bool m_closed = false;
    UINT m_schema = 0xFFFFFFFF;
    // Storing: index of each class and object written; loading: what each index names.
    std::map<const void*, UINT> m_storeIndex;
    std::vector<std::pair<bool, void*>> m_loadIndex; // (is class, pointer); index 0 unused
};
