/*
 * Declares the abstract stream through which objects file their fields in binary form, as
 * AcDbDimension does in dwgOutFields and dwgInFields. A concrete filer supplies the status, the
 * target database, raw bytes and ids; the typed calls are conveniences over these. The single-byte
 * calls show that values go out without any type tag, so a reader must ask for the same types in
 * the same order as the writer, or the fields after the mismatch are read from the wrong place.
 * Reference ids take a separate path because they need a reference kind.
 */
#pragma once

#include <string>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"
#include "db/resbuf.h"

// Forward declarations are enough here, since these types appear only behind pointers and
// references. Code that files points or vectors must include their own headers.
class AcGePoint2d;
class AcGePoint3d;
class AcGeVector2d;
class AcGeVector3d;
class AcGeScale3d;

// The binary filer through which persistent objects file themselves
// (drawing files, undo, copies and clones). Reads return the filer's status;
// once a read fails the status sticks and later reads fail too. An id whose
// object cannot be found gives eUnknownHandle and a null id while the
// filer's own status stays eOk.
class AcDbDwgFiler : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;

    ~AcDbDwgFiler() override = default;

    // Lets an object file itself differently for a drawing file, an undo record or a copy. Reading
    // and writing must then branch in the same way, or their sequences of fields differ.
    virtual AcDb::FilerType filerType() const = 0;
    virtual Acad::ErrorStatus filerStatus() const = 0;
    // Lets an object record a failure it finds itself, such as a bad value, so that code looking
    // at filerStatus() sees it.
    virtual void setFilerStatus(Acad::ErrorStatus es) = 0;
    virtual void resetFilerStatus() = 0;
    // The database the filed objects belong to (the reader's target).
    virtual AcDbDatabase* database() const = 0;
    // Not pure, unlike its neighbours, so a concrete filer overrides it only when the base answer
    // does not suit. The results come back through both reference parameters.
    virtual Acad::ErrorStatus dwgVersion(AcDb::AcDbDwgVersion& ver,
                                         AcDb::MaintenanceReleaseVersion& maintVer) const;

    // The length is in bytes and buf must have room for all of them. Nothing here checks the type
    // behind the pointer, so prefer the typed calls for single values.
    virtual Acad::ErrorStatus readBytes(void* buf, size_t len) = 0;
    virtual Acad::ErrorStatus writeBytes(const void* buf, size_t len) = 0;
    // Ids: handle numbers in files, direct references in memory filers.
    virtual Acad::ErrorStatus readId(AcDbObjectId& id, AcDb::ReferenceType kind) = 0;
    // The kind given here should be the one the matching readId asks for, which is why the
    // wrappers below come in read and write pairs.
    virtual Acad::ErrorStatus writeId(const AcDbObjectId& id, AcDb::ReferenceType kind) = 0;

    // Binds the typed id to the AcDbObjectId reference of readId and adds the kind; the other
    // wrappers differ only in that. The pointer is dereferenced without a test, so it must not be
    // null. A result of eUnknownHandle leaves a null id but does not stop the filer, so an object
    // may accept it and read on.
    Acad::ErrorStatus readHardOwnershipId(AcDbHardOwnershipId* id) {
        return readId(*id, AcDb::kHardOwnershipRef);
    }
    Acad::ErrorStatus writeHardOwnershipId(const AcDbHardOwnershipId& id) {
        return writeId(id, AcDb::kHardOwnershipRef);
    }
    Acad::ErrorStatus readSoftOwnershipId(AcDbSoftOwnershipId* id) {
        return readId(*id, AcDb::kSoftOwnershipRef);
    }
    Acad::ErrorStatus writeSoftOwnershipId(const AcDbSoftOwnershipId& id) {
        return writeId(id, AcDb::kSoftOwnershipRef);
    }
    // The pointer kinds are for objects that are referred to but not owned, as a dimension refers
    // to its style; the ownership kinds above are for what belongs to the object filed.
    Acad::ErrorStatus readHardPointerId(AcDbHardPointerId* id) { return readId(*id, AcDb::kHardPointerRef); }
    Acad::ErrorStatus writeHardPointerId(const AcDbHardPointerId& id) {
        return writeId(id, AcDb::kHardPointerRef);
    }
    Acad::ErrorStatus readSoftPointerId(AcDbSoftPointerId* id) { return readId(*id, AcDb::kSoftPointerRef); }
    Acad::ErrorStatus writeSoftPointerId(const AcDbSoftPointerId& id) {
        return writeId(id, AcDb::kSoftPointerRef);
    }

    // One byte is read straight into the caller's variable, so no byte order is involved.
    Acad::ErrorStatus readInt8(Adesk::Int8* v) { return readBytes(v, 1); }
    Acad::ErrorStatus writeInt8(Adesk::Int8 v) { return writeBytes(&v, 1); }
    Acad::ErrorStatus readUInt8(Adesk::UInt8* v) { return readBytes(v, 1); }
    Acad::ErrorStatus writeUInt8(Adesk::UInt8 v) { return writeBytes(&v, 1); }
    Acad::ErrorStatus readBool(Adesk::Boolean* v);
    // Stores one byte, and turns any nonzero value into 1. Read it back with readBool, not with a
    // wider integer call.
    Acad::ErrorStatus writeBool(Adesk::Boolean v) { return writeUInt8(v ? 1 : 0); }
    Acad::ErrorStatus readBoolean(Adesk::Boolean* v) { return readBool(v); }
    Acad::ErrorStatus writeBoolean(Adesk::Boolean v) { return writeBool(v); }
    Acad::ErrorStatus readInt16(Adesk::Int16* v);
    Acad::ErrorStatus writeInt16(Adesk::Int16 v);
    Acad::ErrorStatus readUInt16(Adesk::UInt16* v);
    Acad::ErrorStatus writeUInt16(Adesk::UInt16 v);
    Acad::ErrorStatus readInt32(Adesk::Int32* v);
    Acad::ErrorStatus writeInt32(Adesk::Int32 v);
    Acad::ErrorStatus readUInt32(Adesk::UInt32* v);
    Acad::ErrorStatus writeUInt32(Adesk::UInt32 v);
    Acad::ErrorStatus readInt64(Adesk::Int64* v);
    Acad::ErrorStatus writeInt64(Adesk::Int64 v);
    Acad::ErrorStatus readUInt64(Adesk::UInt64* v);
    Acad::ErrorStatus writeUInt64(Adesk::UInt64 v);
    Acad::ErrorStatus readDouble(double* v);
    Acad::ErrorStatus writeDouble(double v);
    Acad::ErrorStatus readPoint2d(AcGePoint2d* v);
    Acad::ErrorStatus writePoint2d(const AcGePoint2d& v);
    Acad::ErrorStatus readPoint3d(AcGePoint3d* v);
    Acad::ErrorStatus writePoint3d(const AcGePoint3d& v);
    Acad::ErrorStatus readVector2d(AcGeVector2d* v);
    Acad::ErrorStatus writeVector2d(const AcGeVector2d& v);
    Acad::ErrorStatus readVector3d(AcGeVector3d* v);
    Acad::ErrorStatus writeVector3d(const AcGeVector3d& v);
    Acad::ErrorStatus readScale3d(AcGeScale3d* v);
    Acad::ErrorStatus writeScale3d(const AcGeScale3d& v);
    Acad::ErrorStatus readHandle(AcDbHandle* v);
    Acad::ErrorStatus writeHandle(const AcDbHandle& v);
    // Wide strings. readString(ACHAR**) allocates with new[]; the caller deletes[].
    Acad::ErrorStatus readString(ACHAR** v);
    // Fills a string object, so an early return after a failed read leaves nothing to free.
    Acad::ErrorStatus readString(std::wstring& v);
    Acad::ErrorStatus writeString(const ACHAR* v);
    Acad::ErrorStatus writeString(const std::wstring& v);
    // Binary chunk: 32-bit length, then the bytes; readBinaryChunk allocates buf with new[].
    Acad::ErrorStatus readBinaryChunk(ads_binary* v);
    // The length travels with the data, so the reader learns the size from the stream. With
    // writeBytes it does not, and the reader must know the size beforehand.
    Acad::ErrorStatus writeBinaryChunk(const ads_binary& v);
    // A resbuf chain (xrecord data), terminated by a null type.
    Acad::ErrorStatus readResBufChain(resbuf** chain);
    // The terminator marks where the chain stops, so further fields can follow it.
    Acad::ErrorStatus writeResBufChain(const resbuf* chain);

    // Host-style overloads.
    Acad::ErrorStatus readItem(Adesk::Boolean* v) { return readBool(v); }
    // The static type of the argument picks the overload and thereby the number of bytes: an
    // Adesk::Int8 takes one byte through writeInt8, while an Adesk::Int32 goes to writeInt32.
    // Changing the type of a member therefore changes the filed layout without any compiler
    // message.
    Acad::ErrorStatus writeItem(Adesk::Boolean v) { return writeBool(v); }
    Acad::ErrorStatus readItem(Adesk::Int8* v) { return readInt8(v); }
    Acad::ErrorStatus writeItem(Adesk::Int8 v) { return writeInt8(v); }
    Acad::ErrorStatus readItem(Adesk::UInt8* v) { return readUInt8(v); }
    Acad::ErrorStatus writeItem(Adesk::UInt8 v) { return writeUInt8(v); }
    Acad::ErrorStatus readItem(Adesk::Int16* v) { return readInt16(v); }
    Acad::ErrorStatus writeItem(Adesk::Int16 v) { return writeInt16(v); }
    Acad::ErrorStatus readItem(Adesk::UInt16* v) { return readUInt16(v); }
    Acad::ErrorStatus writeItem(Adesk::UInt16 v) { return writeUInt16(v); }
    Acad::ErrorStatus readItem(Adesk::Int32* v) { return readInt32(v); }
    Acad::ErrorStatus writeItem(Adesk::Int32 v) { return writeInt32(v); }
    Acad::ErrorStatus readItem(Adesk::UInt32* v) { return readUInt32(v); }
    Acad::ErrorStatus writeItem(Adesk::UInt32 v) { return writeUInt32(v); }
    Acad::ErrorStatus readItem(Adesk::Int64* v) { return readInt64(v); }
    Acad::ErrorStatus writeItem(Adesk::Int64 v) { return writeInt64(v); }
    Acad::ErrorStatus readItem(Adesk::UInt64* v) { return readUInt64(v); }
    Acad::ErrorStatus writeItem(Adesk::UInt64 v) { return writeUInt64(v); }
    Acad::ErrorStatus readItem(double* v) { return readDouble(v); }
    Acad::ErrorStatus writeItem(double v) { return writeDouble(v); }
    Acad::ErrorStatus readItem(AcGePoint2d* v) { return readPoint2d(v); }
    Acad::ErrorStatus writeItem(const AcGePoint2d& v) { return writePoint2d(v); }
    Acad::ErrorStatus readItem(AcGePoint3d* v) { return readPoint3d(v); }
    Acad::ErrorStatus writeItem(const AcGePoint3d& v) { return writePoint3d(v); }
    Acad::ErrorStatus readItem(AcGeVector2d* v) { return readVector2d(v); }
    Acad::ErrorStatus writeItem(const AcGeVector2d& v) { return writeVector2d(v); }
    Acad::ErrorStatus readItem(AcGeVector3d* v) { return readVector3d(v); }
    Acad::ErrorStatus writeItem(const AcGeVector3d& v) { return writeVector3d(v); }
    // The buffer comes from readString, so the caller has to delete[] it here as well.
    Acad::ErrorStatus readItem(ACHAR** v) { return readString(v); }
    Acad::ErrorStatus writeItem(const ACHAR* v) { return writeString(v); }
    Acad::ErrorStatus readItem(AcDbHandle* v) { return readHandle(v); }
    // Ids have no readItem or writeItem, because the reference kind could not be told from the
    // call; use the typed id calls instead.
    Acad::ErrorStatus writeItem(const AcDbHandle& v) { return writeHandle(v); }
    Acad::ErrorStatus readItem(void* buf, size_t len) { return readBytes(buf, len); }
    Acad::ErrorStatus writeItem(const void* buf, size_t len) { return writeBytes(buf, len); }

    // Bytes left to read (readers of outside data); SIZE_MAX when unknown.
    virtual size_t bytesLeft() const { return static_cast<size_t>(-1); }
};
