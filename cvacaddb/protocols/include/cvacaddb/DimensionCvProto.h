// DimensionCvProto: the implementation of CorvaneEntityProtocols attached to
// AcDbDimension and the base of the six dimension kinds. The suite's
// dimension settings live in the dimension itself as dimension-style
// overrides ("ACAD"/"DSTYLE"); links to entities and chains are reactor
// objects (DimensionReactors.h). Stateless: one object per process.
#pragma once

#include <string>
#include <vector>

#include "cvacaddb/EntityCvProto.h"
#include "db/resbuf.h"

class AcDbDimension;
class AcDbDimStyleTableRecord;

class DimensionCvProto : public EntityCvProto {
public:
    DimensionCvProto() = default;
    ~DimensionCvProto() override;

    // While one lives, a dimension whose overrides these operations change
    // gets its picture remade once, when the batch ends, instead of after
    // each operation (the dimensions must stay open for write till then).
    class PictureBatch {
    public:
        PictureBatch();
        ~PictureBatch();
        PictureBatch(const PictureBatch&) = delete;
        PictureBatch& operator=(const PictureBatch&) = delete;
        // Whether a batch takes the dimension's picture over (true: it is
        // remade when the outermost batch ends).
        static bool Hold(AcDbDimension* dim);

    private:
        PictureBatch* m_outer;
        std::vector<AcDbDimension*> m_dims;
    };

    // Operation 73, the first virtual operation this class adds: it must stay
    // the first one declared here, right after the 72 of the protocol.
    virtual int HasLengthUnits(AcDbEntity* ent);

    void ApplyTypeLayer(AcDbEntity* ent) override;
    void SetDisplayMode(AcDbEntity* ent, int mode, bool flag) override;
    void SetEntityScale(AcDbEntity* ent, double scale) override;
    Acad::ErrorStatus StretchDefiningPoints(AcDbEntity* ent, const AcDbIntArray& indices,
                                            const AcGeVector3d& offset) override;
    Acad::ErrorStatus IntersectWithEntity(AcDbEntity* ent, AcDbEntity* other, AcDb::Intersect mode,
                                          AcGePoint3dArray& points) override;
    Acad::ErrorStatus GetClosestPoint(AcDbEntity* ent, const AcGePoint3d& pick, const AcGeVector3d& viewDir,
                                      AcGePoint3d& closest, bool extend) override;
    void ApplyCurrentDimSettings(AcDbEntity* ent) override;
    void SetDimVarInt(AcDbEntity* ent, int code, int styleValue, int value) override;
    void SetDimVarReal(AcDbEntity* ent, int code, double styleValue, double value) override;
    void SetDimVarString(AcDbEntity* ent, int code, const wchar_t* styleValue, const wchar_t* value) override;
    void SetDimUnitFactor(AcDbEntity* ent, double factor) override;
    void UpdateDimUnitSuffix(AcDbEntity* ent, double factor) override;
    void ApplyDimTextMode(AcDbEntity* ent) override;
    int GetDimTextMove(AcDbEntity* ent) override;
    void SetDimTextMove(AcDbEntity* ent, int mode) override;
    void SetDimTextStyle(AcDbEntity* ent, AcDbObjectId textStyle, AcDbDimStyleTableRecord* style) override;
    AcGePoint3d GetDimLinePoint(AcDbEntity* ent) override;
    void SetDimLinePoint(AcDbEntity* ent, const AcGePoint3d& point) override;
    AcGePoint3d GetDimLineCenter(AcDbEntity* ent) override;
    void SetDimLinkFlag(AcDbEntity* ent, bool linked) override;
    void AttachDimEntReactor(AcDbEntity* ent, AcDbObjectId first, AcDbObjectId second) override;
    void CreateContDimChain(AcDbEntity* ent) override;
    void JoinContDimChain(AcDbEntity* ent, AcDbDimension* chainMember) override;
    void CreateNCDimChain(AcDbEntity* ent) override;
    void JoinNCDimChain(AcDbEntity* ent, AcDbDimension* chainMember) override;
    void LeaveNCDimChain(AcDbEntity* ent) override;
    void GetLinkedEntityPoints(AcDbEntity* ent, int& firstLinked, int& secondLinked, AcGePoint3d& first,
                               AcGePoint3d& second) override;
    void GetDimEntReactorEntities(AcDbEntity* ent, AcDbObjectIdArray& ids) override;
    bool HasContDimChain(AcDbEntity* ent) override;
    bool HasNCDimChain(AcDbEntity* ent) override;
    AcDbObject* OpenChainReactor(AcDbEntity* ent, int kind) override;

    // --- shared routines of the dimension kinds ---
    // The value item of the dimension's "DSTYLE" override of code (caller
    // releases it), or null. A tag without a value, a value of the wrong
    // group for the variable or a text-style handle that names no object of
    // the drawing is no override.
    static resbuf* GetDstyleOverride(AcDbDimension* dim, int code);
    // Writes a prepared pair (1070 code)(value) into "ACAD"/"DSTYLE"; the pair is released.
    static void SetDstyleOverride(AcDbDimension* dim, resbuf* pair);
    static void RemoveDstyleOverride(AcDbDimension* dim, int code);
    static bool IsDimLinked(AcDbDimension* dim);
    // Effective values: the override, else the dimension style's value; when
    // the style cannot be opened 0 (DIMLFAC: 1.0, DIMPOST: empty).
    static std::wstring GetDimPost(AcDbDimension* dim);
    static double GetDimExo(AcDbDimension* dim);
    static double GetDimTp(AcDbDimension* dim);
    static double GetDimTm(AcDbDimension* dim);
    static int GetDimTol(AcDbDimension* dim);
    static int GetDimZin(AcDbDimension* dim);
    static double GetDimLfac(AcDbDimension* dim);
    static int GetDimDec(AcDbDimension* dim);
    static int GetDimAunit(AcDbDimension* dim);
    // The drawing scale kept in the dimension; a stored scale that is not
    // positive counts as 1.0.
    static double StoredScale(AcDbDimension* dim);
    // Writes a new drawing scale and keeps the shown length: DIMLFAC becomes
    // DIMLFAC / old scale x new scale. A scale that is not positive and
    // finite changes nothing.
    static void SetDimScaleKeepFactor(AcDbDimension* dim, double scale);

protected:
    // The prompts of ApplyDimTextMode; false when the user cancelled.
    bool PromptDimFreeText(AcDbDimension* dim, AcDbDimStyleTableRecord* style);
    void PromptDimTolerance(AcDbDimension* dim, AcDbDimStyleTableRecord* style);
};

// The number of operations of the protocol before the dimension's own.
inline constexpr int kCvEntityOperationCount = 72;
inline constexpr int kCvHasLengthUnitsPosition = kCvEntityOperationCount + 1;
