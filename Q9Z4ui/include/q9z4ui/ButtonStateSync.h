// Button-state synchronisation: toggles and radio buttons follow the
// drawing's settings, system variables and two layers, whatever changed
// them. The start files define button words (a word leaves the family id,
// the SubId and the ExeId on the stack); the mappers form word names from the
// current values and hand the triples of the words found to the application
// object. Reactors decide when the mappers run.
#pragma once

#include <string>

#include "db/AcDbDatabaseReactor.h"
#include "ed/AcApDocManager.h"
#include "ed/AcEditorReactor.h"

class AcDbDatabase;
class AcDbLayerTableRecord;
class CorvaneVars;

// What both mappers share: looking a word up and setting the buttons it names.
class ButtonWordMapper {
public:
    virtual ~ButtonWordMapper() = default;

    // The flag word "<name>_<0|1>", else the word with the name alone; the
    // argument is "0" or "1".
    void ApplyFlagWord(const wchar_t* name, int value);

protected:
    // The word's ExeId, SubId and family id; false when the word does not exist.
    virtual bool LookupWord(const wchar_t* name, int& exeId, int& subId, int& familyId);
    // Hands the triple to the application object (nothing without one).
    virtual void SetButtons(int exeId, int subId, int familyId, const wchar_t* argument);

    // Looks the word up and sets its buttons; false when it does not exist.
    // `subId` receives the word's SubId when found.
    bool ApplyWord(const std::wstring& name, const std::wstring& argument, int* subId = nullptr);
    // The word, else the fallback word, with the same argument.
    void ApplyWordOr(const std::wstring& name, const std::wstring& fallback, const std::wstring& argument);
};

// The rows of the drawing's settings object.
class CvvarUIMapper : public ButtonWordMapper {
public:
    // Every row, when there is a current document and the switch is on.
    void UpdateAll();
    // The rows of the object's last change code (then the object is closed).
    void OnSettingChanged(CorvaneVars* vars);
    // The rows of one change code on an open settings object.
    void ApplyCode(CorvaneVars* vars, int code);

private:
    void ApplyAutoDimWords(CorvaneVars* vars);
};

// The rows of the host's system variables, the database's header variables
// and the two layers.
class SysvarUIMapper : public ButtonWordMapper {
public:
    // On the database of the current document (none without one).
    SysvarUIMapper();
    explicit SysvarUIMapper(AcDbDatabase* db);

    AcDbDatabase* Database() const { return m_db; }

    // Every row, when the mapper has a database and the switch is on.
    void UpdateAll();
    // The rows of the variable (upper case), under the same conditions.
    void OnSysVarChanged(const wchar_t* name);
    // The word "<layer>_<1|0>": on when the record (or the layer of that
    // name) is not off; a missing layer counts as off. Not gated by the switch.
    void ApplyLayerOnWord(const wchar_t* layerName, const AcDbLayerTableRecord* record);

    enum Row {
        kCecolor,
        kCeltype,
        kOrthomode,
        kUcsorg,
        kUcsDirection,
        kUcsAngle,
        kUcsCoplanar,
        kUcsicon,
        kViewdir,
        kChammode,
        kTrimmode,
        kDimzin,
        kDimexo,
        kArrows,
        kDimblk1,
        kDimblk2,
        kDimsah,
        kDimpost,
        kDimlfac,
        kDimsde,
        kSnapmode,
        kGridmode,
        kClayer,
        kCvgenLayer,
        kCvgenTextsize,
        kHpdouble,
        kMirrtext,
        kDimupt,
        kLwdisplay,
        kMbuttonpan,
        kLayers,
        kAmLayer,
    };
    // One row, without the switch's check (the settings side applies the
    // VIEWDIR row this way).
    void ApplyRow(Row row);

    // The mechanical layer code of the colour index, the linetype and the
    // layer name ("off" unless by layer, BYLAYER and an "AM_" layer).
    static std::wstring MechanicalLayerCode(int colorIndex, const std::wstring& celtype,
                                            const std::wstring& clayer);
    // The base name and angle of an arrow block name: "_OPEN30" gives
    // "_OPEN" and 30; a name without two trailing digits gives itself and -1.
    static void SplitArrowName(const std::wstring& name, std::wstring& base, int& angle);
    // A name as one command-line token: in double quotes when it has a blank;
    // false (nothing to send) when it has a control character.
    static bool CommandToken(const std::wstring& name, std::wstring& token);

private:
    void ApplyCecolor();
    void ApplyCommandPreset(bool withTextSize);
    void ApplyAmLayer();
    void ApplyArrows();
    void ApplyUcsRows(Row row);
    void ApplyViewdir();
    void ApplyIntWord(const wchar_t* prefix, long value);

    AcDbDatabase* m_db = nullptr;
};

// Listens to the editor (commands and system variables) and to every open
// drawing (the settings object, layers and header variables). One per process.
class UserInterfaceReactor : public AcDbDatabaseReactor, public AcEditorReactor {
public:
    UserInterfaceReactor();
    ~UserInterfaceReactor() override;
    UserInterfaceReactor(const UserInterfaceReactor&) = delete;
    UserInterfaceReactor& operator=(const UserInterfaceReactor&) = delete;

    void commandEnded(const ACHAR* cmdStr) override;
    void sysVarChanged(const ACHAR* varName, bool success) override;
    void objectModified(const AcDbDatabase* db, const AcDbObject* obj) override;
    void headerSysVarChanged(const AcDbDatabase* db, const ACHAR* name, Adesk::Boolean success) override;
};

// The process's reactor, made on first use.
UserInterfaceReactor* TheUserInterfaceReactor();
// The reactor when it exists (null otherwise).
UserInterfaceReactor* ExistingUserInterfaceReactor();
// Detaches the reactor from every open drawing, the editor and the document
// manager's drawings, then deletes it; a later change reaches it no more.
void DeleteUserInterfaceReactor();

// Attaches the reactor to each drawing that opens, detaches it from each
// that closes, and synchronises when another drawing becomes current.
class CRVNQ9Z4uiDocReactor : public AcApDocManagerReactor {
public:
    explicit CRVNQ9Z4uiDocReactor(bool autoAttach = true);
    ~CRVNQ9Z4uiDocReactor() override;
    CRVNQ9Z4uiDocReactor(const CRVNQ9Z4uiDocReactor&) = delete;
    CRVNQ9Z4uiDocReactor& operator=(const CRVNQ9Z4uiDocReactor&) = delete;

    void documentCreated(AcApDocument* doc) override;
    void documentToBeDestroyed(AcApDocument* doc) override;
    void documentBecameCurrent(AcApDocument* doc) override;

    // Leaves the document manager now (the module's unload), so that no new
    // drawing makes the database reactor again.
    void Detach();

private:
    bool m_autoAttach = true;
    AcApDocument* m_lastCurrent = nullptr;
};
