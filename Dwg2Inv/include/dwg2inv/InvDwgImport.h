// The transfer of drawing entities to the 3D modeller (Autodesk Inventor),
// exported by CRVNDwg2Inv24 for the engine: the entities are written to a
// temporary drawing, the modeller's DWG translator settings are prepared in
// the registry, and the running modeller opens that drawing or inserts it
// into the sketch in edit.
//
// The caller sets both paths, calls DoIt once and destroys the object.
#pragma once

#include "db/AcArray.h"
#include "db/AcDbObjectId.h"
#include "ge/AcGePoint3d.h"
#include "ui/CString.h"
#include "win/WinTypes.h"

struct IUnknown;

class InvDwgImport {
public:
    InvDwgImport();
    virtual ~InvDwgImport();

    // The translator's INI file that the modeller takes for the import.
    void SetImportIniFile(const CString& path);
    // The temporary drawing that DoIt writes and the modeller reads.
    void SetTmpDwgFile(const CString& path);

    // Scales the entities by `scale` about `basePoint` and moves the base
    // point to the origin in the written drawing (the drawing itself keeps
    // its entities), writes them to the temporary drawing and has the
    // modeller take it. Every failure is shown in a message box; the result
    // is the status of the last step (negative: failure).
    HRESULT DoIt(AcDbObjectIdArray& ids, AcGePoint3d basePoint, double scale);

private:
    HRESULT StartInventor(IUnknown*& app);

    CString m_importIniFile;
    CString m_tmpDwgFile;
    LONG m_invMajorVersion = 0;
    LONG m_invMinorVersion = 0;
};
