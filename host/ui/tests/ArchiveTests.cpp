/*
 * Registers three small object classes, stores objects through an archive into a file on the test
 * drive, and checks both what comes back and which error damaged bytes raise. The fixture's Store
 * yields good bytes and leaves them in C:\a.bin, which the round-trip test then opens itself.
 * Write puts chosen bytes into the same file, and LoadCause reads one object from it and returns
 * the error's cause. Since the file is shared, each Store or Write replaces what the previous one
 * left, so a read has to follow its own write.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/TempRoot.h"
#include "ui/Archive.h"

// Outside the anonymous namespace: IMPLEMENT_SERIAL defines a reading operator for each class.
namespace archive_tests {

class CShape : public CObject {
    DECLARE_SERIAL(CShape)

public:
    LONG m_size = 0;
    CShape* m_next = nullptr;
    // Both branches must handle the size first and the link second, since the stream holds no
    // field names. WriteObject runs the linked object's own Serialize, so a chain is stored
    // recursively. Asking for CShape on reading also admits a derived CCircle, which keeps the
    // cast valid. The link is a plain pointer that no destructor frees.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_size;
            ar.WriteObject(m_next);
        } else {
            ar >> m_size;
            m_next = static_cast<CShape*>(ar.ReadObject(RUNTIME_CLASS(CShape)));
        }
    }
};
// The 3 is the schema written with the class name; a stored 2 makes the reader raise badSchema.
IMPLEMENT_SERIAL(CShape, CObject, 3)

class CCircle : public CShape {
    DECLARE_SERIAL(CCircle)
};
IMPLEMENT_SERIAL(CCircle, CShape, 1)

// Made by name but not storable.
class CPlain : public CObject {
    DECLARE_DYNCREATE(CPlain)
};
IMPLEMENT_DYNCREATE(CPlain, CObject)

} // namespace archive_tests

namespace {

using archive_tests::CCircle;
using archive_tests::CPlain;
using archive_tests::CShape;

class Archive : public cvtest::RootTest {
protected:
    // The inner block ends before the file is read again: the archive is destroyed first and
    // flushes its buffer into the file, then the file closes. Without the block the read could
    // miss the buffered tail.
    std::vector<BYTE> Store(const std::vector<const CObject*>& objects) {
        {
            CFile f(L"C:\\a.bin", CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&f, CArchive::store, 128); // small buffer: objects cross refills
            for (const CObject* o : objects) {
                ar << o;
            }
            // A marker after the last object: it reads back correctly only if the reader consumed
            // exactly as many bytes as were written.
            ar << static_cast<DWORD>(0xC0FFEE);
        }
        CFile f(L"C:\\a.bin", CFile::modeRead);
        std::vector<BYTE> bytes(static_cast<std::size_t>(f.GetLength()));
        f.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    void Write(const std::vector<BYTE>& bytes) {
        CFile f(L"C:\\a.bin", CFile::modeCreate | CFile::modeWrite);
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    // The cause of the archive error reading one object, or -1 when none.
    int LoadCause(const CRuntimeClass* requested) {
        CFile f(L"C:\\a.bin", CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        try {
            delete ar.ReadObject(requested);
        } catch (CArchiveException* e) {
            // The cause is copied out first, because Delete frees the exception.
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return -1;
    }
};

TEST_F(Archive, ObjectsClassesAndBackReferencesRoundTrip) {
    CCircle tail;
    tail.m_size = 7;
    CShape head;
    head.m_size = 3;
    head.m_next = &tail;
    // The tail is stored while head is written, through its link, so the second entry finds it
    // already known and becomes a back reference.
    const auto bytes = Store({&head, &tail, nullptr});
    // First object: new class CShape with its schema, then the data.
    const std::vector<BYTE> start{0xFF, 0xFF, 3, 0, 6, 0, 'C', 'S', 'h', 'a', 'p', 'e', 3, 0, 0, 0};
    // The 16 bytes are the new-class tag FF FF, schema 3, name length 6, six letters without a
    // terminator, and the size 3 as four bytes, low byte first. The assertion guards the iterator
    // range below.
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + start.size()), start);

    CFile f(L"C:\\a.bin", CFile::modeRead);
    CArchive ar(&f, CArchive::load, 128);
    CObject* first = nullptr;
    CObject* second = nullptr;
    // Starts as a non-null value, so that the null check below proves the read stored something.
    CObject* third = reinterpret_cast<CObject*>(1);
    ar >> first >> second >> third;
    DWORD trailer = 0;
    ar >> trailer;
    EXPECT_EQ(trailer, 0xC0FFEEu);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(first->IsKindOf(RUNTIME_CLASS(CCircle)));
    auto* h = static_cast<CShape*>(first);
    EXPECT_EQ(h->m_size, 3);
    ASSERT_NE(h->m_next, nullptr);
    EXPECT_TRUE(h->m_next->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(h->m_next->m_size, 7);
    EXPECT_EQ(second, h->m_next); // written twice, read as one object
    EXPECT_EQ(third, nullptr);
    // The link and second are one object, so it is deleted once here and not again through second.
    delete h->m_next;
    delete h;
}

TEST_F(Archive, DamagedOrForeignArchivesThrowTheirCause) {
    CShape one;
    const auto good = Store({&one});
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        const CRuntimeClass* requested;
        int cause;
    } cases[] = {
        {"ends inside the class name",
         {0xFF, 0xFF, 3, 0, 6, 0, 'C', 'S'},
         nullptr,
         CArchiveException::endOfFile},
        {"class not registered",
         {0xFF, 0xFF, 0, 0, 4, 0, 'C', 'F', 'o', 'o'},
         nullptr,
         CArchiveException::badClass},
        {"class not storable",
         {0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 'C', 'P', 'l', 'a', 'i', 'n'},
         nullptr,
         CArchiveException::badClass},
        {"other schema",
         {0xFF, 0xFF, 2, 0, 6, 0, 'C', 'S', 'h', 'a', 'p', 'e'},
         nullptr,
         CArchiveException::badSchema},
        {"name too long", {0xFF, 0xFF, 3, 0, 0xFF, 0x7F}, nullptr, CArchiveException::badClass},
        {"unknown class index", {0x05, 0x80}, nullptr, CArchiveException::badIndex},
        {"unknown object index", {0x05, 0x00}, nullptr, CArchiveException::badIndex},
        {"not the class asked for", good, RUNTIME_CLASS(CCircle), CArchiveException::badClass},
        {"empty", {}, nullptr, CArchiveException::endOfFile},
    };
    // The index cases are little-endian words: 05 80 is 0x8005, whose high bit marks a class
    // index, and 05 00 is object index 5. A fresh reader knows neither. The long name claims
    // 0x7FFF characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        EXPECT_EQ(LoadCause(c.requested), c.cause);
    }
}

TEST_F(Archive, RuntimeClassesByNameAndArchiveModes) {
    CObject* made = CRuntimeClass::CreateObject(L"CCircle");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(made->IsSerializable());
    delete made;
    EXPECT_EQ(CRuntimeClass::FromName("CPlain")->m_wSchema, 0xFFFFu);
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);

    // Opened for reading too, so the refusal comes from the archive's mode and not from the
    // file's.
    CFile f(L"C:\\m.bin", CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&f, CArchive::store);
    LONG v = 0;
    try {
        ar >> v;
        ADD_FAILURE() << "read on a storing archive";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
    CPlain plain;
    try {
        ar << &plain;
        ADD_FAILURE() << "stored an object without schema";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badClass);
        e->Delete();
    }
}

} // namespace
