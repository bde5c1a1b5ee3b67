// DaAcadDb: the drawing-access service (ExeId 1003): erase and restore of
// the last creation, a new drawing, regeneration, moves in the group tree,
// clean-up of auxiliary entities, type layers, standard linetypes, the part
// list and coordinate list extractions, the coordinate table, the symbol
// insertion and the group operations the group editor asks for by id.
#pragma once

#include <string>

#include "ge/AcGeMatrix3d.h"
#include "ge/AcGePoint3d.h"
#include "engine/core/DirectAction.h"

class DaAcadDb : public DirectAction {
public:
    explicit DaAcadDb(CommandDispatcher* dispatcher) : DirectAction(dispatcher) {}

    // 0 done (resume), 1 done without resume, 2 no such code (above 22).
    int Execute(int code, const wchar_t* args) override;

    // Code 16: the sorted coordinate list, "C" comma or "S" blank form, to
    // the file named (or chosen in the file dialog for "arg"). 0 done (also
    // cancelled or nothing to sort), 1 when the extraction gave no file.
    int WriteCoordList(const wchar_t* output, const wchar_t* format);
    // Code 17: the coordinate table, dragged into place as one new group.
    int BuildCoordTable();
    // Codes 6 and 7: reads the symbol drawing and inserts it. 1 when
    // inserted, 0 when no file was chosen or it could not be read.
    int InsertSymbol(const wchar_t* file);
    // Code 22: forms the inserted symbol's group and lets the user place
    // it. 1 when the placement started, 0 when the group has no entities.
    int FinishSymbolInsert();

    // The symbol insertion that codes 6 or 7 hand to code 22.
    const std::wstring& SymbolPath() const { return m_symbolPath; }
    double ScaleRatio() const { return m_scaleRatio; }
    const AcGeMatrix3d& Placement() const { return m_placement; }

private:
    int NewDrawing();
    int EraseAuxiliary(int code);
    void TypeLayers(int code);
    int GroupOrigin(const wchar_t* args);
    void ResetChart();

    std::wstring m_symbolPath;
    double m_scaleRatio = 1.0;
    AcGePoint3d m_insertBase;
    AcGeMatrix3d m_placement;
    AcGePoint3d m_placedBase;
};
