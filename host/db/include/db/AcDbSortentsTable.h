#pragma once

#include "db/AcDbObject.h"
#include "db/AcDbObjectId.h"

// The draw order of a block's entities: kept in the block table record's
// extension dictionary under "ACAD_SORTENTS". Each entity draws by its sort
// handle (its own handle unless the table gives another); moving entities
// hands the block's handles out again in the new order.
class AcDbSortentsTable : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbSortentsTable);

    AcDbSortentsTable();
    ~AcDbSortentsTable() override;

    Acad::ErrorStatus getSortHandle(AcDbObjectId id, AcDbHandle& h) const;
    // The older name of getSortHandle.
    Acad::ErrorStatus sortAs(AcDbObjectId id, AcDbHandle& h) const { return getSortHandle(id, h); }

    Acad::ErrorStatus moveToBottom(const AcDbObjectIdArray& ar);
    Acad::ErrorStatus moveToTop(const AcDbObjectIdArray& ar);
    Acad::ErrorStatus moveBelow(const AcDbObjectIdArray& ar, AcDbObjectId target);
    Acad::ErrorStatus moveAbove(const AcDbObjectIdArray& ar, AcDbObjectId target);
    Acad::ErrorStatus swapOrder(AcDbObjectId id1, AcDbObjectId id2);
    Acad::ErrorStatus firstEntityIsDrawnBeforeSecond(AcDbObjectId first, AcDbObjectId second,
                                                     bool& result) const;

    Acad::ErrorStatus setBlockId(AcDbObjectId id);
    AcDbObjectId blockId() const;

    // The block's entities (not erased) from the first drawn to the last.
    Acad::ErrorStatus getFullDrawOrder(AcDbObjectIdArray& ents, Adesk::UInt8 honorSortentsMask = 0) const;
    // The given entities sorted into draw order.
    Acad::ErrorStatus getRelativeDrawOrder(AcDbObjectIdArray& ar, Adesk::UInt8 honorSortentsMask = 0) const;
    // Gives the given entities their own sort handles in the order of the array.
    Acad::ErrorStatus setRelativeDrawOrder(const AcDbObjectIdArray& ar);

    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    struct Entry {
        AcDbObjectId id;
        AcDbHandle sortHandle;
    };
    class SortIndex;
    AcDbHandle sortHandleOf(AcDbObjectId id) const;
    // Gives the entities of order the sort handles of the same entities in
    // ascending order, so that they draw in the order of the list.
    void assignInOrder(const std::vector<AcDbObjectId>& order);
    Acad::ErrorStatus moveTo(const AcDbObjectIdArray& ar, AcDbObjectId target, bool above, bool end);

    AcDbObjectId m_block;
    std::vector<Entry> m_entries; // only entities whose sort handle is not their own
};
