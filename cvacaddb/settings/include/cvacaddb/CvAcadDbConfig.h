// The process-wide configuration manager of cvacaddb24: the per-user settings
// under HKEY_CURRENT_USER\Software\Wexmoor Software Entwicklungs GmbH\Q9Z4\5.30,
// the pen colours and lineweights of the conversion tree (HKEY_LOCAL_MACHINE,
// TVX2DWG), the installation facts and the module's message catalogue.
//
// Values are read at each call, except what is kept for the process: the
// product information, the home path, the Tarvix home path, the
// colour-to-lineweight map and the four start flags read by Init.
//
// Text getters return their text in one buffer shared by all of them: a text
// stays valid until the next call of any text getter; callers copy it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvacaddb/ProductInfo.h"
#include "win/WinTypes.h"

// One default group attribute: its name (the registry subkey), its value and
// its invisible flag (0 or 1).
struct CAttDef {
    std::wstring name;
    std::wstring value;
    int invisible = 1;
};

// The four start flags, read once by Init. The editor reactor takes the
// use-scale setting and the audit mode, the coordinate input point filter the
// two show flags; before Init (or when the catalogue was missing) they hold
// the values those start with.
struct CvStartFlags {
    int useCorvaneScale = 0;
    int groupAuditMode = 1;
    int showCoordinates = 0;
    int showGroupNames = 0;
};

class CvAcadDbConfig {
public:
    // The singleton, null until the first TheConfigMgr.
    static CvAcadDbConfig* _theConfigMgr;

    // Makes the product record. A product key that cannot be read is alerted
    // ("Q9Z4 Error:" and the message) and leaves empty product paths, so the
    // host goes on without an installation.
    CvAcadDbConfig();
    ~CvAcadDbConfig();
    CvAcadDbConfig(const CvAcadDbConfig&) = delete;
    CvAcadDbConfig& operator=(const CvAcadDbConfig&) = delete;

    // Loads the message catalogue from the library folder (alert when it is not
    // there) and reads the four start flags.
    void Init();
    const CvStartFlags& StartFlags() const { return m_startFlags; }

    // --- texts of the per-user root ------------------------------------------
    const wchar_t* GetAbsoluteXKey();
    const wchar_t* GetAbsoluteYKey();
    const wchar_t* GetAngleKey();
    const wchar_t* GetDiameterKey();
    const wchar_t* GetEllipseAKey();
    const wchar_t* GetEllipseBKey();
    const wchar_t* GetLengthKey();
    const wchar_t* GetRadiusKey();
    const wchar_t* GetRelativeXKey();
    const wchar_t* GetRelativeYKey();
    const wchar_t* GetTrimAbsoluteKey();
    const wchar_t* GetTrimRelativeKey();
    void SetAbsoluteXKey(const wchar_t* text);
    void SetAbsoluteYKey(const wchar_t* text);
    void SetAngleKey(const wchar_t* text);
    void SetDiameterKey(const wchar_t* text);
    void SetEllipseAKey(const wchar_t* text);
    void SetEllipseBKey(const wchar_t* text);
    void SetLengthKey(const wchar_t* text);
    void SetRadiusKey(const wchar_t* text);
    void SetRelativeXKey(const wchar_t* text);
    void SetRelativeYKey(const wchar_t* text);
    void SetTrimAbsoluteKey(const wchar_t* text);
    void SetTrimRelativeKey(const wchar_t* text);

    // Null when no symbol folder is stored.
    const wchar_t* GetCurSymbolPath();
    // Stores the folder of a file path, with its trailing backslash.
    void SetCurSymbolPath(const wchar_t* filePath);

    const wchar_t* GetTarvixPath();
    void SetTarvixPath(const wchar_t* path);
    const wchar_t* GetInventorImportIniFile();
    void SetInventorImportIniFile(const wchar_t* path);
    const wchar_t* GetInventorImportTmpDwgFile();
    void SetInventorImportTmpDwgFile(const wchar_t* path);
    const wchar_t* GetKMDAttElementName();
    const wchar_t* GetKMDElementName();
    const wchar_t* GetKMDJointName();
    void SetKMDAttElementName(const wchar_t* text);
    void SetKMDElementName(const wchar_t* text);
    void SetKMDJointName(const wchar_t* text);
    const wchar_t* GetCenterlineLayer();
    const wchar_t* GetConstructionLayer();
    const wchar_t* GetHatchLayer();
    void SetCenterlineLayer(const wchar_t* text);
    void SetConstructionLayer(const wchar_t* text);
    void SetHatchLayer(const wchar_t* text);

    // --- paths kept for the process --------------------------------------------
    // HOMEDRIVE + HOMEPATH, else HOME, else null; read once.
    const wchar_t* GetHomePath();
    // The Tarvix folder, read once (GetTarvixPath) and changed only by
    // SetHomePathTarvix.
    const wchar_t* GetHomePathTarvix();
    // Makes the folder of a file path the Tarvix home path (once one is known).
    void SetHomePathTarvix(const wchar_t* filePath);

    // --- numbers -------------------------------------------------------------------
    int GetActPropsMask();
    int GetAutoDWGSave();
    int GetCenterAxisPct();
    int GetLoadCtrls();
    int GetLTScalePatterns();
    int GetMaxSamplerEntities();
    int GetSaveCvData();
    int GetSymbolLayerMode();
    int GetCoordTableFloatWidthFac();
    int GetCoordTableHeightFac();
    int GetCoordTableIntWidthFac();
    int GetCoordTableNrOfLines();
    int GetGrpCreateAttLeafs();
    int GetGrpCreateAttRecursive();
    int GetGrpRemoveAttRecursive();
    int GetGrpCreateBalloonsRecursive();
    int GetGrpCreatePartRefLeafs();
    int GetGrpCreatePartRefRecursive();
    int GetGrpCreatePartRefUseExisting();
    int GetGrpRemovePartRefsRecursive();

    // Setters used by other modules: no result.
    void SetCoordTableNrOfLines(int value);
    void SetGrpCreateAttLeafs(int value);
    void SetGrpCreateAttRecursive(int value);
    void SetGrpRemoveAttRecursive(int value);
    void SetGrpCreateBalloonsRecursive(int value);
    void SetGrpCreatePartRefLeafs(int value);
    void SetGrpCreatePartRefRecursive(int value);
    void SetGrpCreatePartRefUseExisting(int value);
    void SetGrpRemovePartRefRecursive(int value);
    // Setters of this module: the status of creating the key (0 on success).
    LONG SetActPropsMask(int value);
    LONG SetAutoDWGSave(int value);
    LONG SetCenterAxisPct(int value);
    // Also registers the module for demand loading with these load reasons.
    LONG SetLoadCtrls(int reasons);
    LONG SetLTScalePatterns(int value);
    LONG SetMaxSamplerEntities(int value);
    LONG SetSymbolLayerMode(int value);
    LONG SetUseCorvaneScaleForACAD(int value);
    LONG SetCoordTableFloatWidthFac(int value);
    LONG SetCoordTableHeightFac(int value);
    LONG SetCoordTableIntWidthFac(int value);

    // --- default group attributes ------------------------------------------------
    std::vector<CAttDef>* GetDefaultGroupAttributes() { return &m_defaultGroupAttributes; }
    void LoadDefaultGroupAttributes();
    void SaveDefaultGroupAttributes();
    // Deletes the attribute subkeys; the status of opening the key.
    LONG ClearDefaultGroupAttributes();

    // --- files of the library folder ---------------------------------------------
    // The library folder followed by `fileName` when that file can be opened
    // for reading, else empty. The buffer form writes the path only when it
    // fits `outChars` characters with the terminator (else an empty text) and
    // does nothing when a pointer is null or the size is 0.
    std::wstring GetLibPath(const wchar_t* fileName);
    void GetLibPath(const wchar_t* fileName, wchar_t* out, std::size_t outChars);

    // --- conversion tree -----------------------------------------------------------
    // Colour index of a pen of the foreign format (1 when not configured).
    int GetPenColor(int pen);
    // 1 and the lineweight configured for a colour index, else 0 with
    // `lineWeight` untouched. The map is read once.
    int LookupLW(int colorIndex, int& lineWeight);
    // One lineweight of "Color\LineWeight" by pen number, 0 when missing.
    int ReadLineWeight(const wchar_t* penName);

    // 1 when the mechanical companion module answers; with 1, a negative answer
    // is shown to the user (message 323).
    int IsCVMAvailable(int showMessage);

    // --- product -------------------------------------------------------------------
    const std::wstring& ProductHelpPath() const { return m_product->HelpPath(); }
    const std::wstring& ProductInstPath() const { return m_product->InstPath(); }
    const std::wstring& ProductLibPath() const { return m_product->LibPath(); }
    const std::wstring& ProductPreRelease() const { return m_product->PreRelease(); }
    const std::wstring& ProductVersion() const { return m_product->Version(); }
    int ProductReleaseID() const { return m_product->ReleaseID(); }
    int ProductRevision() const { return m_product->Revision(); }
    const std::wstring& ProductKeyPath() const { return m_product->KeyPath(); }

    // --- generic registry access -----------------------------------------------------
    // A REG_DWORD of 4 bytes, else the default.
    int ReadRegistryInt(HKEY hive, const wchar_t* key, const wchar_t* name, int defaultValue);
    // A text value (REG_SZ or REG_EXPAND_SZ, any length) in the shared buffer,
    // else the default there.
    const wchar_t* ReadRegistryString(HKEY hive, const wchar_t* key, const wchar_t* name,
                                      const wchar_t* defaultText);
    LONG WriteRegistryInt(HKEY hive, const wchar_t* key, const wchar_t* name, int value);
    // Nothing is written when the key, name or text is null.
    LONG WriteRegistryString(HKEY hive, const wchar_t* key, const wchar_t* name, const wchar_t* text);
    // 1 when the file opens in that C runtime mode, else 0.
    static int CanOpenFile(const wchar_t* fileName, const wchar_t* mode);

    // Test hook: deletes the singleton (and forgets the module's catalogue), as a
    // new process would start.
    static void ResetForTests();

private:
    std::wstring UserKey(const wchar_t* subkey) const;
    int ReadUserInt(const wchar_t* subkey, const wchar_t* name, int defaultValue);
    LONG WriteUserInt(const wchar_t* subkey, const wchar_t* name, int value);
    const wchar_t* ReadUserString(const wchar_t* subkey, const wchar_t* name, const wchar_t* defaultText);
    void WriteUserString(const wchar_t* subkey, const wchar_t* name, const wchar_t* text);
    // Puts a text into the shared buffer (null gives a null result).
    const wchar_t* Buffer(const std::wstring* text);

    std::unique_ptr<ProductInfo> m_product;
    std::optional<std::optional<std::wstring>> m_homePath;
    std::optional<std::wstring> m_homePathTarvix;
    std::unique_ptr<std::unordered_map<int, int>> m_lineWeights;
    std::vector<CAttDef> m_defaultGroupAttributes;
    std::unique_ptr<wchar_t[]> m_stringBuffer;
    CvStartFlags m_startFlags;
};

// The configuration manager, made and initialised by the first call.
CvAcadDbConfig* TheConfigMgr();
