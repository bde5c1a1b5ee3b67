// The hatch pattern dialog and the remembered answers.
#include "engine/tvxconv/HatchPatternDialog.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cstring>
#include <string>

#include "cvacaddb/AcadDb.h"
#include "cvacaddb/CvAccessors.h"
#include "db/AcDbDatabase.h"
#include "ed/aced.h"
#include "ge/AcGeTol.h"
#include "tvx/ISGeom.h"
#include "win/WinFile.h"

namespace {

using AcGe::kPi;

constexpr const wchar_t* kDialogFile = L"tvx2dwg.dcl";
constexpr const wchar_t* kDialogName = L"HatchPat";
// Tile texts read here are short, except the custom pattern name, which is
// read whole however long it is.
constexpr int kShortTile = 21;

int gDialogFile = -1; // the loaded dialog file, -1 while none

std::wstring Format(const wchar_t* format, double value) {
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof *text, format, value);
    return text;
}

std::wstring IntText(int value) {
    return std::to_wstring(value);
}

// The argument is put in as plain text at the first "%s", so a percent sign typed by the user is
// not read as a format.
void AlertWith(const wchar_t* format, const std::wstring& argument) {
    std::wstring text = format;
    const std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, argument);
    acedAlert(text.c_str());
}

// The length includes the closing zero, so the default of 21 holds 20 characters. A tile that
// can't be read gives an empty string, which ReadInt turns into 0 and ReadReal refuses.
std::wstring ReadTile(ads_hdlg dialog, const wchar_t* key, int length = kShortTile) {
    std::wstring value(static_cast<std::size_t>(length), L'\0');
    if (ads_get_tile(dialog, key, value.data(), length) != RTNORM) return std::wstring();
    value.resize(std::wcslen(value.c_str()));
    return value;
}

// The whole text of a tile: the buffer grows while the text fills it.
std::wstring ReadWholeTile(ads_hdlg dialog, const wchar_t* key) {
    for (int length = 256;; length *= 2) {
        std::wstring value = ReadTile(dialog, key, length);
        // A text that fills the buffer may have been cut, so it is read again with twice the room:
        // 255 characters in a buffer of 256 lead to a second read with 512. The upper limit of 1
        // << 20 ends the loop in any case.
        if (static_cast<int>(value.size()) < length - 1 || length >= (1 << 20)) return value;
    }
}

// Text without a leading number gives 0, so an empty row or type tile counts as row 0 or type 0.
// Callers check the range of a row themselves.
int ReadInt(const std::wstring& text) {
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// A real that the whole text gives (blanks around it allowed).
bool ReadReal(const std::wstring& text, double& value) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    // The output is overwritten even when the text is refused: text that is no number leaves 0 in
    // it. OnAccept has to allow for that.
    value = std::wcstod(begin, &end);
    if (end == begin) return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    // "2.5 " passes and "2.5x" does not. wcstod also takes words such as "inf" and "nan", which
    // the finite test turns away.
    return *end == L'\0' && std::isfinite(value);
}

// The fallback also covers a variable that exists with another type, since reading the wrong
// member of the result union would give a meaningless number.
double GetReal(const wchar_t* name, double fallback) {
    resbuf value{};
    if (acedGetVar(name, &value) != RTNORM || value.restype != RTREAL) return fallback;
    return value.resval.rreal;
}

int GetInt(const wchar_t* name, int fallback) {
    resbuf value{};
    if (acedGetVar(name, &value) != RTNORM || value.restype != RTSHORT) return fallback;
    return value.resval.rint;
}

// The host allocates the string it returns. The buffer comes from acutNewRb so that acutRelRb can
// free node and string together, and the text is copied out before that.
std::wstring GetText(const wchar_t* name) {
    resbuf* value = acutNewRb(RTSTR);
    std::wstring text;
    if (acedGetVar(name, value) == RTNORM && value->restype == RTSTR && value->resval.rstring)
        text = value->resval.rstring;
    acutRelRb(value);
    return text;
}

bool SetReal(const wchar_t* name, double v) {
    resbuf value{};
    value.restype = RTREAL;
    value.resval.rreal = v;
    return acedSetVar(name, &value) == RTNORM;
}

bool SetInt(const wchar_t* name, int v) {
    resbuf value{};
    value.restype = RTSHORT;
    value.resval.rint = static_cast<short>(v);
    return acedSetVar(name, &value) == RTNORM;
}

// The buffer lives on the stack and just borrows the characters of v, so it must not be released.
// The cast is needed because the string member isn't const.
bool SetText(const wchar_t* name, const std::wstring& v) {
    resbuf value{};
    value.restype = RTSTR;
    value.resval.rstring = const_cast<ACHAR*>(v.c_str());
    return acedSetVar(name, &value) == RTNORM;
}

// The pattern names of "acad.pat" on the support path, in file order.
std::vector<std::wstring> ReadPatternFile() {
    std::wstring path(4096, L'\0');
    // Without the file the list stays empty; Init then finds no row for the current pattern and
    // never picks type 0.
    if (acedFindFile(L"acad.pat", path.data(), path.size()) != RTNORM) return {};
    path.resize(std::wcslen(path.c_str()));
    return HatchPatternDialog::ReadPatternNames(path.c_str());
}

// Loads the dialog file on first use and keeps its number for later calls. The number is stored
// after a successful load, so a failed load is tried again next time. Null means that the user has
// already seen a message.
ads_hdlg OpenDialog(const wchar_t* name) {
    if (gDialogFile < 0) {
        int id = -1;
        if (ads_load_dialog(kDialogFile, &id) != RTNORM || id < 0) {
            AlertWith(L"Error loading corvane dialog file: %s", kDialogFile);
            return nullptr;
        }
        gDialogFile = id;
    }
    ads_hdlg dialog = nullptr;
    if (ads_new_dialog(name, gDialogFile, NULLCB, &dialog) != RTNORM || !dialog) {
        AlertWith(L"Dialog %s is missing", name);
        return nullptr;
    }
    return dialog;
}

} // namespace

// The list keeps the pointer to the key and not a copy of the element, so the element must outlive
// the list. Duplicates aren't looked for.
void HatchAnswers::Remember(std::vector<HatchAnswer>& list, const ISGeom* key, const std::wstring& name,
                            double scale, double angle, int isDouble, int colour) {
    list.push_back(HatchAnswer{key, name, scale, angle, isDouble, colour});
}

// The first entry with an equal element wins, so an older answer hides a later one for the same
// geometry. Without a match 0 comes back and the outputs keep their values.
int HatchAnswers::Find(const std::vector<HatchAnswer>& list, const ISGeom& element, std::wstring& name,
                       double& scale, double& angle, int& isDouble, int& colour) {
    for (const HatchAnswer& answer : list) {
        if (!answer.key || !answer.key->IsEqual(element)) continue;
        name = answer.name;
        scale = answer.scale;
        angle = answer.angle;
        isDouble = answer.isDouble;
        colour = answer.colour;
        return 1;
    }
    return 0;
}

// One state serves all dialog objects. The tile callbacks get nothing but a packet, so this is how
// Init, the callbacks and the result getters share their values.
HatchPatternDialog::State& HatchPatternDialog::DialogState() {
    static State state;
    return state;
}

void HatchPatternDialog::ResetForTests() {
    if (gDialogFile >= 0) ads_unload_dialog(gDialogFile);
    gDialogFile = -1;
    DialogState() = State{};
}

// Takes the name between "*" and the first comma, so "*ANSI31, ANSI Iron" gives "ANSI31". Lines
// without a comma in their first 511 characters are skipped, and a file that can't be opened gives
// an empty list.
std::vector<std::wstring> HatchPatternDialog::ReadPatternNames(const wchar_t* path) {
    std::vector<std::wstring> names;
    FILE* file = _wfopen(path, L"rb");
    if (!file) return names;
    char buffer[512];
    bool lineStart = true;
    while (static_cast<int>(names.size()) < kMaxPatterns && std::fgets(buffer, sizeof buffer, file)) {
        // Only the start of a line can name a pattern; the rest of a long
        // line is passed over.
        const bool start = lineStart;
        const std::size_t length = std::strlen(buffer);
        // fgets returns a long line in pieces, and just the last one ends in a line feed. Without
        // this flag a "*" that happens to open a later piece would pass for a pattern.
        lineStart = length > 0 && buffer[length - 1] == '\n';
        if (!start || buffer[0] != '*') continue;
        const char* comma = std::strchr(buffer, ',');
        if (!comma) continue;
        std::wstring name;
        // Bytes are widened one by one, without a code page. Going through unsigned char keeps a
        // byte such as 0xE4 at 0x00E4 instead of a sign-extended value.
        for (const char* c = buffer + 1; c < comma; ++c)
            name += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        names.push_back(name);
    }
    std::fclose(file);
    return names;
}

// Opens the dialog and fills it from the host's hatch variables. The order matters at the end:
// list, selected row and type tile must be set before SetTypeModes, which reads the selected row
// back for the preview. If the dialog can't be opened, the shared state stays as it was.
void HatchPatternDialog::Init() {
    m_status = 0;
    m_dialog = OpenDialog(kDialogName);
    if (!m_dialog) return;
    ads_action_tile(m_dialog, L"accept", OnAccept);
    ads_action_tile(m_dialog, L"cancel", OnCancel);
    ads_action_tile(m_dialog, L"pattern_type", OnPatternType);
    ads_action_tile(m_dialog, L"pattern_name", OnPatternName);
    ads_action_tile(m_dialog, L"hatch_color", OnColour);
    ads_action_tile(m_dialog, L"hatch_color_img", OnColour);

    State& state = DialogState();
    state.patterns = ReadPatternFile();
    // Rows are added in the order of state.patterns, so a row number read from the tile is an
    // index into that vector.
    ads_start_list(m_dialog, L"pattern_name", LIST_NEW, 0);
    for (const std::wstring& name : state.patterns)
        ads_add_list(name.c_str());
    ads_end_list();

    state.scale = GetReal(L"HPSCALE", 1.0);
    ads_set_tile(m_dialog, L"hatch_scale", Format(L"%f", state.scale).c_str());
    state.angle = GetReal(L"HPANG", 0.0);
    // The host keeps the angle in radians and the tile shows degrees: 0.785398 appears as about
    // 45. OnAccept converts back.
    ads_set_tile(m_dialog, L"hatch_angle", Format(L"%f", state.angle * 180 / kPi).c_str());
    state.spacing = GetReal(L"HPSPACE", 1.0);
    ads_set_tile(m_dialog, L"hatch_spacing", Format(L"%f", state.spacing).c_str());
    state.isDouble = GetInt(L"HPDOUBLE", 0);
    ads_set_tile(m_dialog, L"d_hatch", IntText(state.isDouble).c_str());
    state.registerFlag = 1;
    ads_set_tile(m_dialog, L"hatch_reg", L"1");

    // This value stays when there is no database. It lies outside 1 to 255, so ShowColour draws
    // the cross for it.
    state.colour = 256;
    if (AcadDb* db = TheAcadDb())
        if (AcDbDatabase* database = db->GetAcDbDatabase()) state.colour = database->cecolor().colorIndex();
    ShowColour(m_dialog, state.colour);

    state.patternName = GetText(L"HPNAME");
    // The type starts as custom and becomes 0 when the current pattern is a row of the list, or 1
    // for the three user-defined names. The comparison is exact, including upper and lower case.
    int type = 2;
    for (std::size_t row = 0; row < state.patterns.size(); ++row)
        if (state.patterns[row] == state.patternName) {
            ads_set_tile(m_dialog, L"pattern_name", IntText(static_cast<int>(row)).c_str());
            type = 0;
            break;
        }
    if (type != 0) {
        if (state.patternName == L"_U" || state.patternName == L"U" || state.patternName == L"B") {
            type = 1;
        } else {
            ads_set_tile(m_dialog, L"pattern_custom", state.patternName.c_str());
        }
    }
    ads_set_tile(m_dialog, L"pattern_type", IntText(type).c_str());
    // Setting the type tile from code runs no callback, so the modes have to be applied here by
    // hand.
    SetTypeModes(m_dialog, type);
}

// Blocks until OnAccept or OnCancel ends the dialog. The handle is dead after that and is cleared,
// so a second Run does nothing until Init has opened a new dialog.
void HatchPatternDialog::Run() {
    if (!m_dialog) return;
    int status = 0;
    ads_start_dialog(m_dialog, &status);
    m_status = status;
    m_dialog = nullptr;
}

// The return value is the register flag and not a sign of success. For the name "_U" the scale
// output carries the line spacing, because a user-defined pattern has no scale field of its own.
int HatchPatternDialog::GetResult(std::wstring* name, double& scale, double& angle, int& isDouble,
                                  int& colour) const {
    const State& state = DialogState();
    if (name) *name = state.patternName;
    scale = state.patternName == L"_U" ? state.spacing : state.scale;
    angle = state.angle;
    isDouble = state.isDouble;
    colour = state.colour;
    return state.registerFlag;
}

int HatchPatternDialog::GetRegister(int& flag) const {
    flag = DialogState().registerFlag;
    return flag;
}

void HatchPatternDialog::SetTypeModes(ads_hdlg dialog, int type) {
    struct Modes {
        bool list, custom, scale, angle, spacing, isDouble;
    };
    // The rows are types 0, 1 and 2, the columns follow the members of Modes. Type 1, for example,
    // enables angle, spacing and double and disables list, custom name and scale. Any other type
    // uses the last row.
    static const Modes kModes[] = {{true, false, true, true, false, false},
                                   {false, false, false, true, true, true},
                                   {false, true, true, true, false, false}};
    const Modes& m = kModes[type == 0 || type == 1 ? type : 2];
    auto mode = [&](const wchar_t* key, bool on) {
        ads_mode_tile(dialog, key, on ? MODE_ENABLE : MODE_DISABLE);
    };
    mode(L"pattern_name", m.list);
    mode(L"pattern_custom", m.custom);
    mode(L"hatch_scale", m.scale);
    mode(L"hatch_angle", m.angle);
    mode(L"hatch_spacing", m.spacing);
    mode(L"d_hatch", m.isDouble);
    if (type == 0) {
        const int row = ReadInt(ReadTile(dialog, L"pattern_name"));
        const State& state = DialogState();
        // The range check covers an empty pattern list, where the tile reads as row 0; the preview
        // is then blank.
        ShowPattern(dialog, row >= 0 && row < static_cast<int>(state.patterns.size())
                                ? state.patterns[row].c_str()
                                : nullptr);
    } else {
        ShowPattern(dialog, nullptr);
    }
}

// The background is filled first, because a slide draws over what is there and would leave the
// previous pattern visible. The slide comes from the library "acad" under the pattern's name; null
// leaves the plain background.
void HatchPatternDialog::ShowPattern(ads_hdlg dialog, const wchar_t* name) {
    short width = 0, height = 0;
    ads_dimensions_tile(dialog, L"pattern_img", &width, &height);
    ads_start_image(dialog, L"pattern_img");
    ads_fill_image(0, 0, width, height, BGLCOLOR);
    if (name) {
        const std::wstring slide = L"acad(" + std::wstring(name) + L")";
        ads_slide_image(0, 0, width, height, slide.c_str());
    }
    ads_end_image();
}

void HatchPatternDialog::ShowColour(ads_hdlg dialog, int index) {
    ads_set_tile(dialog, L"hatch_color_txt", IntText(index).c_str());
    short width = 0, height = 0;
    ads_dimensions_tile(dialog, L"hatch_color_img", &width, &height);
    ads_start_image(dialog, L"hatch_color_img");
    // Indexes 1 to 255 can be shown as a filled tile. Others, such as 0 or 256, have no single
    // colour to show and get a cross on the dialog background.
    if (index >= 1 && index <= 255) {
        ads_fill_image(0, 0, width, height, static_cast<short>(index));
    } else {
        ads_fill_image(0, 0, width, height, DBGLCOLOR);
        ads_vector_image(0, 0, width, height, LINELCOLOR);
        ads_vector_image(0, height, width, 0, LINELCOLOR);
    }
    ads_end_image();
}

void HatchPatternDialog::OnPatternType(ads_callback_packet* packet) {
    if (!packet || !packet->value || !*packet->value) return;
    SetTypeModes(packet->dialog, ReadInt(packet->value));
}

void HatchPatternDialog::OnPatternName(ads_callback_packet* packet) {
    if (!packet || !packet->value || !*packet->value) return;
    const int row = ReadInt(packet->value);
    const State& state = DialogState();
    ShowPattern(packet->dialog, row >= 0 && row < static_cast<int>(state.patterns.size())
                                    ? state.patterns[row].c_str()
                                    : nullptr);
}

void HatchPatternDialog::OnColour(ads_callback_packet* packet) {
    if (!packet) return;
    resbuf* args = acutBuildList(RTSTR, L"acad_colordlg", RTSHORT, 1, 0);
    resbuf* result = nullptr;
    const int rc = acedInvoke(args, &result);
    acutRelRb(args);
    // A cancelled colour dialog gives no number, so the held colour stays. The result list belongs
    // to the caller and is released below on every path.
    if (rc == RTNORM && result && result->restype == RTSHORT) {
        DialogState().colour = result->resval.rint;
        ShowColour(packet->dialog, DialogState().colour);
    }
    if (result) acutRelRb(result);
}

// Reads and checks the tiles before it stores anything: each early return leaves the shared state
// and the host's hatch variables unchanged and the dialog open. Only the last line closes it.
void HatchPatternDialog::OnAccept(ads_callback_packet* packet) {
    if (!packet) return;
    ads_hdlg dialog = packet->dialog;
    State& state = DialogState();
    const int type = ReadInt(ReadTile(dialog, L"pattern_type"));
    std::wstring name;
    if (type == 0) {
        const int row = ReadInt(ReadTile(dialog, L"pattern_name"));
        // A row outside the list leaves the name empty, and the name test further down then
        // refuses it.
        if (row >= 0 && row < static_cast<int>(state.patterns.size())) name = state.patterns[row];
    } else if (type == 1) {
        name = L"_U";
    } else {
        name = ReadWholeTile(dialog, L"pattern_custom");
    }
    // Each enabled value must read, scale and spacing as positive numbers;
    // otherwise the dialog stays open to mend it.
    double scale = state.scale, angle = 0, spacing = state.spacing;
    const std::wstring scaleText = ReadTile(dialog, L"hatch_scale");
    const std::wstring angleText = ReadTile(dialog, L"hatch_angle");
    const std::wstring spacingText = ReadTile(dialog, L"hatch_spacing");
    const bool userDefined = type == 1;
    if (!userDefined && (!ReadReal(scaleText, scale) || scale <= 0)) {
        AlertWith(L"Der Ma\u00dfstab \"%s\" ist keine positive Zahl.", scaleText);
        return;
    }
    if (!ReadReal(angleText, angle)) {
        AlertWith(L"Der Winkel \"%s\" ist keine Zahl.", angleText);
        return;
    }
    if (userDefined && (!ReadReal(spacingText, spacing) || spacing <= 0)) {
        AlertWith(L"Der Abstand \"%s\" ist keine positive Zahl.", spacingText);
        return;
    }
    // The host variable is set first, as a test of the name: if the host refuses it, nothing else
    // has been changed yet.
    if (name.empty() || !SetText(L"HPNAME", name)) {
        AlertWith(L"Das Schraffurmuster \"%s\" ist unbekannt.", name);
        return;
    }
    state.patternName = name;
    // A disabled field keeps its value; it is written back as read.
    if (userDefined) ReadReal(scaleText, scale);
    if (!userDefined) ReadReal(spacingText, spacing);
    state.scale = scale;
    state.angle = angle / 180 * kPi;
    state.spacing = spacing;
    // The value may come from a disabled field whose text didn't read. ReadReal leaves 0 for text
    // that is no number, and this test keeps such a 0 out of the host's variable. The spacing is
    // treated alike.
    if (state.scale > 0) SetReal(L"HPSCALE", state.scale);
    SetReal(L"HPANG", state.angle);
    if (state.spacing > 0) SetReal(L"HPSPACE", state.spacing);
    state.isDouble = ReadInt(ReadTile(dialog, L"d_hatch"));
    SetInt(L"HPDOUBLE", state.isDouble);
    state.registerFlag = ReadInt(ReadTile(dialog, L"hatch_reg"));
    ads_done_dialog(dialog, DLGOK);
}

// The register tile is read on this path too, so GetRegister gives the user's last choice even
// after a cancel.
void HatchPatternDialog::OnCancel(ads_callback_packet* packet) {
    if (!packet) return;
    DialogState().registerFlag = ReadInt(ReadTile(packet->dialog, L"hatch_reg"));
    ads_done_dialog(packet->dialog, DLGCANCEL);
}
