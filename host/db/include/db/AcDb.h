#pragma once

#include "db/AcadErrorStatus.h"
#include "db/Adesk.h"

// Enumerations of the drawing database (the host's namespace AcDb).
// Entity-specific enumerations live with the entities (AcDbEntityEnums.h).
namespace AcDb {

enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };

// Lineweights in 1/100 mm; negative values are the special ones.
enum LineWeight {
    kLnWt000 = 0,
    kLnWt005 = 5,
    kLnWt009 = 9,
    kLnWt013 = 13,
    kLnWt015 = 15,
    kLnWt018 = 18,
    kLnWt020 = 20,
    kLnWt025 = 25,
    kLnWt030 = 30,
    kLnWt035 = 35,
    kLnWt040 = 40,
    kLnWt050 = 50,
    kLnWt053 = 53,
    kLnWt060 = 60,
    kLnWt070 = 70,
    kLnWt080 = 80,
    kLnWt090 = 90,
    kLnWt100 = 100,
    kLnWt106 = 106,
    kLnWt120 = 120,
    kLnWt140 = 140,
    kLnWt158 = 158,
    kLnWt200 = 200,
    kLnWt211 = 211,
    kLnWtByLayer = -1,
    kLnWtByBlock = -2,
    kLnWtByLwDefault = -3
};

enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };

enum Visibility { kVisible = 0, kInvisible = 1 };

// Context of a deep clone (AcDbIdMapping::deepCloneContext).
enum DeepCloneType {
    kDcCopy = 0,
    kDcExplode = 1,
    kDcBlock = 2,
    kDcXrefBind = 3,
    kDcSymTableMerge = 4,
    kDcInsert = 6,
    kDcWblock = 7,
    kDcObjects = 8,
    kDcXrefInsert = 9,
    kDcInsertCopy = 10,
    kDcWblkObjects = 11
};

enum DuplicateRecordCloning {
    kDrcNotApplicable = 0,
    kDrcIgnore = 1,
    kDrcReplace = 2,
    kDrcXrefMangleName = 3,
    kDrcMangleName = 4,
    kDrcUnmangleName = 5
};

// Drawing versions; kDHL_1032 (33) is the current format.
enum AcDbDwgVersion {
    kDHL_MC0_0 = 0,
    kDHL_1012 = 14,
    kDHL_1014 = 16,
    kDHL_1015 = 19,
    kDHL_1018 = 23,
    kDHL_1021 = 25,
    kDHL_1024 = 27,
    kDHL_1027 = 29,
    kDHL_1032 = 33,
    kDHL_CURRENT = kDHL_1032,
    kDHL_Unknown = 32766,
    kDHL_Max = 32767
};

enum MaintenanceReleaseVersion { kMRelease0 = 0, kMReleaseCurrent = 0 };

// What a filer is used for; objects may file differently for undo.
enum FilerType {
    kFileFiler = 0,
    kCopyFiler = 1,
    kUndoFiler = 2,
    kBagFiler = 3,
    kIdXlateFiler = 4,
    kPageFiler = 5,
    kDeepCloneFiler = 6,
    kIdFiler = 7,
    kPurgeFiler = 8,
    kWblockCloneFiler = 9
};

enum SaveType { kDwg = 0, kDxf = 1 };

enum ColorMethod {
    kByLayer = 0xC0,
    kByBlock = 0xC1,
    kByColor = 0xC2,
    kByACI = 0xC3,
    kForeground = 0xC5,
    kNone = 0xC8
};

enum UnitsValue {
    kUnitsUndefined = 0,
    kUnitsInches = 1,
    kUnitsFeet = 2,
    kUnitsMillimeters = 4,
    kUnitsCentimeters = 5,
    kUnitsMeters = 6
};

enum MeasurementValue { kEnglish = 0, kMetric = 1 };

// Reference kinds in filers.
enum ReferenceType { kHardOwnershipRef = 0, kSoftOwnershipRef = 1, kHardPointerRef = 2, kSoftPointerRef = 3 };

// Boolean operations of solids and regions.
enum BoolOperType { kBoolUnite = 0, kBoolIntersect = 1, kBoolSubtract = 2 };

// Standard colour indices.
inline constexpr Adesk::UInt16 kByBlockColor = 0;
inline constexpr Adesk::UInt16 kByLayerColor = 256;

} // namespace AcDb
