/*
 * Declares the output side of DXF: objects hand over pairs of a group code and a value, and a
 * concrete writer turns them into groups. The integer helpers all end in writeInt64, and strings,
 * reals, handles and binary data each have a pure virtual of their own, so a writer has only a few
 * functions to supply. AcDbDimension writes itself through this interface in dxfOutFields, with
 * dxfOutKind for the part that depends on its kind.
 */
#pragma once

#include <string>

#include "db/AcDb.h"
#include "db/AcDbObjectId.h"
#include "db/AcRxObject.h"

class AcGePoint2d;
class AcGePoint3d;
class AcGeVector3d;
class AcGeScale3d;
class AcDbDatabase;

namespace AcDb {
// Group codes used by the host's own classes.
enum DxfCode {
    kDxfInvalid = -9999,
    kDxfStart = 0,
    kDxfText = 1,
    kDxfShapeName = 2,
    // Several names share the value 2, so they cannot be separate case labels in one switch, and
    // the number alone does not tell which name was meant.
    kDxfBlockName = 2,
    kDxfSymbolTableName = 2,
    kDxfAttributeTag = 2,
    kDxfAttributePrompt = 3,
    kDxfDimStyleName = 3,
    kDxfLinetypeName = 6,
    kDxfTextStyleName = 7,
    kDxfLayerName = 8,
    kDxfXCoord = 10,
    kDxfYCoord = 20,
    kDxfZCoord = 30,
    kDxfReal = 40,
    // A code has meaning only in its context: 48 is the linetype scale here, but dimtm in the list
    // of dimension variables.
    kDxfLinetypeScale = 48,
    kDxfAngle = 50,
    kDxfVisibility = 60,
    kDxfColor = 62,
    kDxfInt16 = 70,
    kDxfInt32 = 90,
    kDxfSubclass = 100,
    kDxfControlString = 102,
    kDxfNormalX = 210,
    kDxfXReal = 1040,
    kDxfInt8 = 280,
    kDxfBool = 290,
    kDxfSoftPointerId = 330,
    // First of a range of codes for hard pointers; the id variables of dimensions use 340 to 347.
    kDxfHardPointerId = 340,
    kDxfSoftOwnershipId = 350,
    kDxfHardOwnershipId = 360,
    kDxfLineWeight = 370,
    kDxfHandle = 5,
    kDxfXdAsciiString = 1000,
    kDxfRegAppName = 1001,
    kDxfXdControlString = 1002,
    kDxfXdLayerName = 1003,
    kDxfXdBinaryChunk = 1004,
    kDxfXdHandle = 1005,
    kDxfXdXCoord = 1010,
    kDxfXdWorldXCoord = 1011,
    kDxfXdWorldXDisp = 1012,
    kDxfXdWorldXDir = 1013,
    kDxfXdReal = 1040,
    kDxfXdDist = 1041,
    kDxfXdScale = 1042,
    // Dimension overrides use this code for the number of the variable and then a second group for
    // its value: a dimscale of 2.0 is 1070 with 40, followed by 1040 with 2.0.
    kDxfXdInteger16 = 1070,
    kDxfXdInteger32 = 1071
};
} // namespace AcDb

// The DXF filer: group code and value pairs, through which objects write
// themselves in dxfOutFields. The host's writer is the only filer there is;
// reading DXF is not offered.
class AcDbDxfFiler : public AcRxObject {
public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;

    ~AcDbDxfFiler() override = default;

    // Has a default here, unlike the binary filer, since DXF output goes to a file.
    virtual AcDb::FilerType filerType() const { return AcDb::kFileFiler; }
    // The database being written.
    virtual AcDbDatabase* database() const = 0;
    virtual Acad::ErrorStatus filerStatus() const = 0;
    virtual void setFilerStatus(Acad::ErrorStatus es) = 0;
    virtual void resetFilerStatus() = 0;
    virtual bool includesDefaultValues() const { return true; }
    // The base answer is fixed and cannot fail; a writer for another format version must override
    // it.
    virtual Acad::ErrorStatus dwgVersion(AcDb::AcDbDwgVersion& ver,
                                         AcDb::MaintenanceReleaseVersion& maintVer) const {
        ver = AcDb::kDHL_1032;
        maintVer = AcDb::kMReleaseCurrent;
        return Acad::eOk;
    }

    virtual Acad::ErrorStatus writeString(int code, const ACHAR* value) = 0;
    // A derived class that overrides the ACHAR form hides this overload for calls through its own
    // type, unless it adds a using declaration. Text after an embedded null character is lost, as
    // c_str() passes on no length.
    Acad::ErrorStatus writeString(int code, const std::wstring& value) {
        return writeString(code, value.c_str());
    }
    Acad::ErrorStatus writeBool(int code, bool value) { return writeInt16(code, value ? 1 : 0); }
    Acad::ErrorStatus writeInt8(int code, Adesk::Int8 value) { return writeInt16(code, value); }
    Acad::ErrorStatus writeUInt8(int code, Adesk::UInt8 value) { return writeInt16(code, value); }
    Acad::ErrorStatus writeInt16(int code, Adesk::Int16 value) { return writeInt64(code, value); }
    // Goes straight to writeInt64 rather than through writeInt16, where 40000 would turn into
    // -25536.
    Acad::ErrorStatus writeUInt16(int code, Adesk::UInt16 value) { return writeInt64(code, value); }
    Acad::ErrorStatus writeInt32(int code, Adesk::Int32 value) { return writeInt64(code, value); }
    Acad::ErrorStatus writeUInt32(int code, Adesk::UInt32 value) { return writeInt64(code, value); }
    // Signed 64 bits hold each of the narrower types above, including the full range of
    // Adesk::UInt32, so widening loses nothing.
    virtual Acad::ErrorStatus writeInt64(int code, Adesk::Int64 value) = 0;
    virtual Acad::ErrorStatus writeDouble(int code, double value, int precision = -1) = 0;
    virtual Acad::ErrorStatus writeAngle(int code, double radians, int precision = -1); // written in degrees
    // Points and vectors: code, code + 10, code + 20.
    virtual Acad::ErrorStatus writePoint2d(int code, const AcGePoint2d& value, int precision = -1);
    virtual Acad::ErrorStatus writePoint3d(int code, const AcGePoint3d& value, int precision = -1);
    virtual Acad::ErrorStatus writeVector3d(int code, const AcGeVector3d& value, int precision = -1);
    virtual Acad::ErrorStatus writeScale3d(int code, const AcGeScale3d& value, int precision = -1);
    // Ids as handle texts; a null id, and one of another drawing or of an
    // object that is not written, write "0".
    virtual Acad::ErrorStatus writeObjectId(int code, const AcDbObjectId& id);
    // Takes a bare handle; for a reference to an object use writeObjectId, which can put "0" for
    // one that is not written.
    virtual Acad::ErrorStatus writeHandle(int code, const AcDbHandle& handle) = 0;
    // Hexadecimal, 127 bytes a line.
    virtual Acad::ErrorStatus writeBytes(int code, const void* bytes, size_t len) = 0;

    // Host-style overloads.
    Acad::ErrorStatus writeItem(int code, const ACHAR* value) { return writeString(code, value); }
    // The type of the value picks the overload, not the group code: an Adesk::Int32 given with
    // code 40 is still written as an integer.
    Acad::ErrorStatus writeItem(int code, double value, int precision = -1) {
        return writeDouble(code, value, precision);
    }
    Acad::ErrorStatus writeItem(int code, Adesk::Int16 value) { return writeInt16(code, value); }
    Acad::ErrorStatus writeItem(int code, Adesk::Int32 value) { return writeInt32(code, value); }
    Acad::ErrorStatus writeItem(int code, const AcGePoint3d& value, int precision = -1) {
        return writePoint3d(code, value, precision);
    }
    Acad::ErrorStatus writeItem(int code, const AcGeVector3d& value, int precision = -1) {
        return writeVector3d(code, value, precision);
    }
    Acad::ErrorStatus writeItem(int code, const AcDbObjectId& id) { return writeObjectId(code, id); }

protected:
    AcDbDxfFiler() = default;
};
