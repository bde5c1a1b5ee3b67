/*
 * Runs one variant through the engine and turns what it yields into lists for drawing, asking the
 * user for missing values on the way. EvaluateVariant walks the elements: graphic ones go to the
 * inserter list, face edges to the outline tracer too, and requests are answered in place by a
 * given length, InputDialog, a measured distance or ChoiceDialog. Answers go both to the engine
 * and to the part's tag texts. In an edit, DataListReset must save the old tag texts before new
 * ones are added, since RecordedAnswer takes its proposals from them. An engine error empties the
 * lists again.
 */
#include "kmdhost/Evaluate.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ed/aced.h"
#include "kmd/KmdEngine.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/ElementList.h"
#include "kmdhost/FaceTrace.h"
#include "kmdhost/LispRegistry.h"
#include "kmdhost/Transliterate.h"
#include "kmdhost/TypedInput.h"
#include "kmdhost/XData.h"

namespace {

constexpr int kValueBufferChars = 64;
// Matches edit_limit of the edb1 tile, so OnAnswer and OnOk keep all that can be typed.
constexpr int kAnswerChars = 25;

// The data list: the element tag's texts shown by the data list dialog.
struct DataList {
    StrList* texts = nullptr;
    int index = -1;
};

DataList& Data() {
    static DataList data;
    return data;
}

// The answer the edited part's tag records for the `occurrence`-th request
// (counted from 0) that has this key: the text after "key : " in the data
// list, as the tag shows it.
std::optional<std::wstring> RecordedAnswer(const std::wstring& key, int occurrence) {
    // The key takes the way out and back in, so that it is compared in the spelling the data list
    // shows.
    const std::wstring stored = Transliterate((key + L" : ").c_str(), kTranslitOut);
    const std::wstring shown = Transliterate(stored.c_str(), kTranslitIn);
    for (const StrList* item = Data().texts; item; item = item->next) {
        if (!item->text || std::wcsncmp(item->text, shown.c_str(), shown.size()) != 0) continue;
        // Counts matches down: with "L : 40" and "L : 52.4" in the list, occurrence 1 skips the
        // first, reaches 0 and returns 52.4 at the second.
        if (occurrence-- == 0) return std::wstring(item->text + shown.size());
    }
    return std::nullopt;
}

// How often each request key was met in the running evaluation.
struct RequestCounts {
    std::vector<std::pair<std::wstring, int>> seen;
    int Next(const std::wstring& key) {
        for (auto& [k, n] : seen)
            if (k == key) return n++;
        // The first meeting answers 0 and stores 1, so the next call for this key answers 1.
        seen.emplace_back(key, 1);
        return 0;
    }
};

// The title is also the key under which a choice is written to the tag and looked up again, so
// both sides must take it from here.
std::wstring ChoiceTitle() {
    const wchar_t* title = ChoiceGetTitle();
    return title && *title ? title : L"List";
}

// A length as the program's answer: the number without trailing zeros, as
// sizes are written in attribute texts ("M10x40", "M10x52.4").
void LengthText(wchar_t* buffer, double length) {
    // Fifteen significant digits hide the binary rounding: 52.4 stays 52.4 and 40.0 becomes 40.
    std::swprintf(buffer, kValueBufferChars, L"%.15g", length);
}

const wchar_t* NameOrNone(const wchar_t* name) {
    return name ? name : L"<none>";
}

// ----- normkmd04: numeric input -----

constexpr KmdTextRef kInputLabels[] = {
    KmdTextRef{0, L"Kelmonda"}, KmdTextRef{23, L"Eingabe"}, KmdTextRef{19, L"Data"},
    KmdTextRef{24, L"Messen"},  KmdTextRef{25, L"OK"},      KmdTextRef{22, L"Abbruch"},
};

// The marks count the entries of kInputLabels by position: @003 is the fourth, Messen. Reordering
// the labels means renumbering the marks, and the closing null ends the lines.
const wchar_t* const kInputDialog[] = {
    L"normkmd04 : dialog {",
    L"  label = '@000';",
    L"  : text { key = 'txt1'; width = 25; }",
    L"  : edit_box { key = 'edb1'; label = '@001'; width = 25; edit_width = 25; edit_limit = 25;",
    L"               allow_accept = true; }",
    L"  : row {",
    L"    : button { key = 'editdata'; label = '@002'; }",
    L"    : button { key = 'measure'; label = '@003'; }",
    L"    : button { key = 'ok'; label = '@004'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@005'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// Follows the edit box into the string InputDialog gave as client data, which is what that dialog
// returns on OK.
void OnAnswer(ads_callback_packet* p) {
    if ((p->reason == CBR_SELECT || p->reason == CBR_LOST_FOCUS) && p->client_data && p->value)
        *static_cast<std::wstring*>(p->client_data) = std::wstring(p->value).substr(0, kAnswerChars);
}
void OnOk(ads_callback_packet* p) {
    // A numeric request takes lengths only: anything else is refused and the
    // dialog stays open for another answer.
    wchar_t value[kAnswerChars + 1] = {};
    if (ads_get_tile(p->dialog, L"edb1", value, kAnswerChars + 1) == RTNORM && AlertNotALength(value)) {
        ads_mode_tile(p->dialog, L"edb1", MODE_SETFOCUS);
        return;
    }
    ads_done_dialog(p->dialog, 1);
}
void OnCancel(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}
// Any status but 0 and 1 makes InputDialog return 5. The dialog closes first, so that
// EvaluateVariant can ask for a distance in the drawing.
void OnMeasure(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 7);
}
void OnEditData(ads_callback_packet*) {
    DataListDialog();
}

// ----- normkmd05: choice -----

constexpr KmdTextRef kChoiceLabels[] = {
    KmdTextRef{0, L"Kelmonda"},
    KmdTextRef{19, L"Data"},
    KmdTextRef{22, L"Abbruch"},
};

// There is no OK button: picking a list line is the answer and closes the dialog through OnChoice.
const wchar_t* const kChoiceDialog[] = {
    L"normkmd05 : dialog {",
    L"  label = '@000';",
    L"  : text { key = 'txt1'; width = 25; }",
    L"  : list_box { key = 'list1'; width = 25; height = 9; }",
    L"  : row {",
    L"    : button { key = 'editdata'; label = '@001'; }",
    L"    : button { key = 'cancel'; label = '@002'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

struct ChoiceContext {
    std::vector<std::wstring> options;
    std::wstring title;
};

void OnChoice(ads_callback_packet* p) {
    if (p->reason != CBR_SELECT && p->reason != CBR_DOUBLE_CLICK) return;
    auto* c = static_cast<ChoiceContext*>(p->client_data);
    if (!c || !p->value) return;
    wchar_t* end = nullptr;
    const long index = std::wcstol(p->value, &end, 10);
    // The tile's value is the line number as text; one without digits or outside the options is
    // ignored and the dialog stays open.
    if (end == p->value || index < 0 || static_cast<std::size_t>(index) >= c->options.size()) return;
    // The choice is stored here, before closing, so ChoiceDialog's result carries no index and a
    // cancel leaves engine and tag as they were.
    ChoiceSetIndex(static_cast<int>(index));
    XDataAddText(c->title.c_str(), c->options[static_cast<std::size_t>(index)].c_str(), 0);
    ads_done_dialog(p->dialog, 1);
}

// ----- normkmd20: data list -----

constexpr KmdTextRef kDataLabels[] = {
    KmdTextRef{35, L"Kelmonda-Edit"},
    KmdTextRef{25, L"OK"},
};

const wchar_t* const kDataDialog[] = {
    L"normkmd20 : dialog {",
    L"  label = '@000';",
    L"  : list_box { key = 'list1'; width = 70; height = 5; }",
    L"  : button { key = 'ok'; label = '@001'; is_cancel = true; fixed_width = true; alignment = centered; }",
    L"}",
    nullptr,
};

void OnDataOk(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

void PrintText(const wchar_t* text) {
    if (text && *text) acutPrintf(L"\n%s", text);
}

void ShowText(ads_hdlg dialog, const wchar_t* text) {
    if (dialog && text && *text) ads_set_tile(dialog, L"messages", text);
}

// Adds the element's outline to the face tracer: arcs across angle 0 as two pieces.
void AddOutline(int kind, int lineClass, double v1, double v2, double v3, double v4, double v5) {
    constexpr double kFullTurn = 6.283185307179586;
    switch (kind) {
    case kElemLine:
        FaceOutlineAdd(kOutlineLine, lineClass, v1, v2, v3, v4, v5);
        break;
    case kElemArc:
        // A start angle above the end angle means the arc passes 0: from 5.5 to 1.0 it is added as
        // 5.5 to 6.283 and 0 to 1.0, so each piece runs upwards.
        if (v4 > v5) {
            FaceOutlineAdd(kOutlineArc, lineClass, v1, v2, v3, v4, kFullTurn);
            FaceOutlineAdd(kOutlineArc, lineClass, v1, v2, v3, 0.0, v5);
        } else {
            FaceOutlineAdd(kOutlineArc, lineClass, v1, v2, v3, v4, v5);
        }
        break;
    case kElemEllipse:
        FaceOutlineAdd(kOutlineEllipse, lineClass, v1, v2, v3, v4, v5);
        break;
    case kElemRectangle:
        FaceOutlineAdd(kOutlineRectangle, lineClass, v1, v2, v3, v4, v5);
        break;
    default:
        FaceOutlineAdd(kind, lineClass, v1, v2, v3, v4, v5);
        break;
    }
}

// Appends an assembly: its matrices to the placement list, then its opening
// record, one record per component and the closing record.
void EmitAssembly() {
    MatrixListClear();
    // Matrices are counted from 1, the components below from 0; both loops end at the first result
    // that is not positive.
    for (int m = 1;; ++m) {
        PlacementMatrix matrix{};
        if (LibGetMatrix(m, matrix.m) <= 0) break;
        if (!MatrixListAppend(matrix)) break;
    }
    const int cls = ElemGetLineClass();
    // The mark kind and id set off the opening and closing records from the components between
    // them; the opening one carries the assembly's own values, the closing one zeros.
    InserterListAppend(kElemAssembly, cls, kAssemblyMarkKind, kAssemblyMarkId, ElemGetValue1(),
                       ElemGetValue2(), ElemGetValue3(), ElemGetValue4(), ElemGetValue5(), 0.0, nullptr,
                       nullptr, 0);
    int kind = 0, number = 0;
    double v[6] = {};
    for (int i = 0; ElemGetComponent(i, &kind, &number, v) > 0; ++i)
        InserterListAppend(kElemAssembly, cls, kind, number, v[0], v[1], v[2], v[3], v[4], v[5], nullptr,
                           nullptr, 0);
    InserterListAppend(kElemAssembly, cls, kAssemblyMarkKind, kAssemblyMarkId, 0, 0, 0, 0, 0, 0, nullptr,
                       nullptr, 0);
}

} // namespace

// Returns 1 after telling the user, 0 for a number. The form is checked by hand because wcstod
// alone would also take hexadecimal, inf or nan and stop quietly at the first wrong character:
// 12abc would pass as 12.
int AlertNotANumber(const wchar_t* text, bool whole) {
    // Blanks around, an optional sign, digits with at most one point and an
    // exponent (not for whole numbers); no other form of the C runtime.
    const wchar_t* p = text ? text : L"";
    while (*p == L' ')
        ++p;
    const wchar_t* start = p;
    if (*p == L'+' || *p == L'-') ++p;
    bool digits = false, point = false, ok = true;
    for (; *p && *p != L' ' && ok; ++p) {
        if (*p >= L'0' && *p <= L'9') {
            digits = true;
        } else if (*p == L'.' && !point && !whole) {
            point = true;
        } else if ((*p == L'e' || *p == L'E') && digits && !whole) {
            // The exponent: a sign and digits to the end.
            const wchar_t* q = p + 1;
            if (*q == L'+' || *q == L'-') ++q;
            if (*q < L'0' || *q > L'9') ok = false;
            while (*q >= L'0' && *q <= L'9')
                ++q;
            p = q - 1;
        } else {
            ok = false;
        }
    }
    while (*p == L' ')
        ++p;
    // Text left after the blanks, as in "1 2", is refused, and so is a number too large for a
    // double, such as 1e999, which wcstod turns into infinity.
    if (ok && digits && !*p && std::isfinite(std::wcstod(start, nullptr))) return 0;
    acedAlert(whole ? L"Bitte eine ganze Zahl eingeben." : L"Bitte eine Zahl eingeben.");
    return 1;
}

int AlertNotALength(const wchar_t* text) {
    if (AlertNotANumber(text, false)) return 1;
    const double length = std::wcstod(text, nullptr);
    // Zero is refused and kLongestLength itself allowed; the alert spells the limit out, so the
    // two have to change together.
    if (length > 0 && length <= kLongestLength) return 0;
    acedAlert(L"Bitte eine L\u00e4nge gr\u00f6\u00dfer als 0 und h\u00f6chstens 1000000 eingeben.");
    return 1;
}

int EmitElement(int kind, int lineClass, double v1, double v2, double v3, double v4, double v5, int faceFlag,
                const wchar_t* text, const wchar_t* tag) {
    if (faceFlag) AddOutline(kind, lineClass, v1, v2, v3, v4, v5);
    return InserterListAppend(kind, lineClass, 0, 0, v1, v2, v3, v4, v5, 0.0, text, tag, faceFlag);
}

int FindValueDirect(double length) {
    int index = 0;
    for (const wchar_t* option = ChoiceFirstOption(); option; option = ChoiceNextOption(), ++index) {
        // Takes the first option above the length in list order, which is the next larger one when
        // the options rise: 40 among 30, 40, 50 gives 50 at index 2, as an equal one does not
        // count.
        if (std::wcstod(option, nullptr) > length) {
            const std::wstring text = option;
            ChoiceSetIndex(index);
            XDataAddText(ChoiceTitle().c_str(), text.c_str(), 0);
            return 1;
        }
    }
    ShowAlert(0, L"ListValue is out of range!");
    return 0;
}

// Returns 1 with the answer in the buffer, 0 for cancel or when the dialog's definition fails, 5
// when measuring is wanted and -1 when the dialog could not be shown. The buffer also brings the
// proposal in, and changes only with 1.
int InputDialog(const wchar_t* prompt, wchar_t* buffer, int bufferChars, int editMode) {
    if (!buffer || bufferChars <= 0) return 0;
    int dcl = -1;
    if (!DclPrepareLabelled(kInputLabels, 6, kInputDialog, &dcl)) return 0;
    ads_hdlg dialog = nullptr;
    int status = -1;
    // Starts as the proposal, so OK without typing returns it.
    std::wstring answer = buffer;
    bool shown = false;
    if (ads_new_dialog(L"normkmd04", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        // The library keeps its texts' umlauts as slash sequences.
        ads_set_tile(dialog, L"txt1", Transliterate(prompt ? prompt : L"", kTranslitIn).c_str());
        ads_set_tile(dialog, L"edb1", buffer);
        ads_mode_tile(dialog, L"edb1", MODE_SETFOCUS);
        // The string lives on this stack frame, which is enough because ads_start_dialog returns
        // only after the dialog has closed.
        ads_client_data_tile(dialog, L"edb1", &answer);
        ads_action_tile(dialog, L"edb1", OnAnswer);
        ads_action_tile(dialog, L"ok", OnOk);
        ads_action_tile(dialog, L"cancel", OnCancel);
        ads_action_tile(dialog, L"measure", OnMeasure);
        ads_action_tile(dialog, L"editdata", OnEditData);
        if (!editMode) ads_mode_tile(dialog, L"editdata", MODE_DISABLE);
        shown = ads_start_dialog(dialog, &status) == RTNORM;
    }
    ads_unload_dialog(dcl);
    if (!shown) return -1;
    if (status == 1) {
        std::wcsncpy(buffer, answer.c_str(), static_cast<std::size_t>(bufferChars) - 1);
        buffer[bufferChars - 1] = L'\0';
        return 1;
    }
    return status == 0 ? 0 : 5;
}

int ChoiceDialog(int editMode, const wchar_t* preset) {
    int dcl = -1;
    if (!DclPrepareLabelled(kChoiceLabels, 3, kChoiceDialog, &dcl)) return 0;
    ChoiceContext context;
    context.title = ChoiceTitle();
    // The list tile, the preset search and OnChoice use this one copy, so a line number means the
    // same option in each.
    for (const wchar_t* option = ChoiceFirstOption(); option; option = ChoiceNextOption())
        context.options.emplace_back(option);
    ads_hdlg dialog = nullptr;
    int status = -1;
    bool shown = false;
    if (ads_new_dialog(L"normkmd05", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        ads_set_tile(dialog, L"txt1", Transliterate(context.title.c_str(), kTranslitIn).c_str());
        ads_start_list(dialog, L"list1", LIST_NEW, 0);
        for (const std::wstring& option : context.options)
            ads_add_list(option.c_str());
        ads_end_list();
        std::size_t first = 0;
        for (std::size_t i = 0; preset && i < context.options.size(); ++i)
            if (context.options[i] == preset) {
                first = i;
                break;
            }
        ads_set_tile(dialog, L"list1", std::to_wstring(first).c_str());
        ads_client_data_tile(dialog, L"list1", &context);
        ads_action_tile(dialog, L"list1", OnChoice);
        ads_action_tile(dialog, L"cancel", OnCancel);
        ads_action_tile(dialog, L"editdata", OnEditData);
        if (!editMode) ads_mode_tile(dialog, L"editdata", MODE_DISABLE);
        shown = ads_start_dialog(dialog, &status) == RTNORM;
    }
    ads_unload_dialog(dcl);
    if (!shown) return -1;
    return status == 1 ? 1 : 0;
}

void DataListReset() {
    DataList& d = Data();
    d.index = -1;
    // Texts once read are kept until DataListClear, so opening the data list during an edit still
    // shows the old part's texts though new ones are being added to the tag.
    if (d.texts) return;
    for (const wchar_t* text = XDataNextText(1); text; text = XDataNextText(0))
        StrListAppend(&d.texts, text, nullptr, 0);
}

void DataListClear() {
    DataList& d = Data();
    d.index = -1;
    StrListFree(&d.texts);
}

int DataListDialog() {
    DataListReset();
    int dcl = -1;
    if (!DclPrepareLabelled(kDataLabels, 2, kDataDialog, &dcl)) return 0;
    ads_hdlg dialog = nullptr;
    int status = -1;
    bool shown = false;
    if (ads_new_dialog(L"normkmd20", dcl, NULLCB, &dialog) == RTNORM && dialog) {
        ads_start_list(dialog, L"list1", LIST_NEW, 0);
        for (const StrList* item = Data().texts; item; item = item->next)
            ads_add_list(item->text ? item->text : L"");
        ads_end_list();
        ads_action_tile(dialog, L"ok", OnDataOk);
        shown = ads_start_dialog(dialog, &status) == RTNORM;
    }
    ads_unload_dialog(dcl);
    return shown ? 1 : -1;
}

// The three lists describe one evaluation and are emptied together, at its start and after an
// error.
void ClearElementLists() {
    InserterListClear();
    FaceOutlineClear();
    MatrixListClear();
}

void PrintLibError(int code) {
    PrintText(LibErrorText(code));
}
void PrintFormulaError(int code) {
    PrintText(FormulaErrorText(code));
}
void ShowLibErrorText(ads_hdlg dialog, int code) {
    ShowText(dialog, LibErrorText(code));
}
void ShowFormulaErrorText(ads_hdlg dialog, int code) {
    ShowText(dialog, FormulaErrorText(code));
}
void ClearMessages(ads_hdlg dialog) {
    if (dialog) ads_set_tile(dialog, L"messages", L"");
}

// Returns 1 when the lists are ready for insertion, 0 when the engine reported an error, which is
// then printed and the lists left empty.
int EvaluateVariant(const wchar_t* libraryName, const wchar_t* variantName, const wchar_t* selectorName,
                    int view, int groupSwitch, int regionsOff, int selectionIndex, int editMode,
                    const double* givenLength) {
    // The edited part's texts are kept before the new evaluation's replace them.
    if (editMode) DataListReset();
    wchar_t buffer[kValueBufferChars];
    // Views are counted from 0 in the argument and from 1 in the tag.
    std::swprintf(buffer, kValueBufferChars, L"%d", view + 1);
    XDataAddText(KmdText({46, L"Bibliothek"}), NameOrNone(libraryName), 1);
    XDataAddText(KmdText({47, L"Variante"}), NameOrNone(variantName), 0);
    XDataAddText(KmdText({48, L"Ansicht"}), buffer, 0);
    XDataAddText(KmdText({49, L"Selektor"}), NameOrNone(selectorName), 0);

    const bool traced = groupSwitch && !regionsOff;
    // An edit offers the answers the edited part recorded.
    RequestCounts counts;
    // The given length answers the next request only (a plain flag and
    // value: the compiler cannot follow an optional through the loop).
    bool hasLength = givenLength != nullptr;
    const double length = givenLength ? *givenLength : 0.0;

    // Old errors are cleared first, so the checks after the loop do not report those of an earlier
    // run.
    LibClearError();
    FormulaClearError();
    LibSelectValue(selectionIndex);
    ClearElementLists();

    const int runView = view >= 1 && view <= 4 ? view : 0;
    for (int kind = ElemFirst(runView); kind != 0; kind = ElemNext()) {
        if (kind == kElemAttribute) {
            EmitElement(kind, ElemGetLineClass(), ElemGetValue1(), ElemGetValue2(), ElemGetValue3(),
                        ElemGetValue4(), ElemGetValue5(), 0, ElemGetText(), ElemGetTag());
        } else if (kind == kElemAssembly) {
            EmitAssembly();
        } else if (kind == kElemRequestInput) {
            const wchar_t* asked = InputGetPrompt();
            // The prompt is copied because it is used after further engine calls. It is also the
            // key of the recorded answer, so an edit finds that answer only under the same
            // wording.
            const std::wstring prompt =
                asked && *asked ? std::wstring(asked) : std::wstring(KmdText({50, L"L/aenge"})) + L":";
            bool answered = false;
            if (hasLength) {
                LengthText(buffer, length);
                answered = true;
            } else {
                if (editMode) {
                    // Counting the prompt lets two requests with the same wording each find their
                    // own answer.
                    const std::optional<std::wstring> recorded = RecordedAnswer(prompt, counts.Next(prompt));
                    if (recorded && !recorded->empty()) {
                        std::wcsncpy(buffer, recorded->c_str(), kValueBufferChars - 1);
                        buffer[kValueBufferChars - 1] = L'\0';
                    }
                }
                // A measured distance that is no length asks again.
                for (bool again = true; again;) {
                    again = false;
                    const int result = InputDialog(prompt.c_str(), buffer, kValueBufferChars, editMode);
                    if (result == 1) {
                        answered = true;
                    } else if (result == 5) {
                        double distance = 0.0;
                        // Any other result, such as a cancelled pick, ends the loop without an
                        // answer.
                        if (GetDistanceOrKeyword(prompt.c_str(), nullptr, &distance) == 1) {
                            wchar_t measured[kValueBufferChars];
                            // The text is checked, as it is the text the engine receives; it goes
                            // into the buffer only once accepted, so a refused one does not
                            // replace the proposal.
                            LengthText(measured, distance);
                            again = AlertNotALength(measured) != 0;
                            if (!again) {
                                std::wcscpy(buffer, measured);
                                answered = true;
                            }
                        }
                    }
                }
            }
            // Without an answer the engine gets no value and the tag no line, and the walk goes on
            // to the next element.
            if (answered) {
                InputSetValue(buffer);
                XDataAddText(prompt.c_str(), buffer, 0);
            }
            // The given length is spent on the first request, of either kind.
            hasLength = false;
        } else if (kind == kElemRequestChoice) {
            // A given length that no option exceeds has already brought an alert; the user then
            // chooses in the dialog.
            if (!hasLength || FindValueDirect(length) <= 0) {
                std::optional<std::wstring> recorded;
                if (editMode) {
                    const std::wstring title = ChoiceTitle();
                    recorded = RecordedAnswer(title, counts.Next(title));
                }
                ChoiceDialog(editMode, recorded ? recorded->c_str() : nullptr);
            }
            hasLength = false;
        } else {
            EmitElement(kind, ElemGetLineClass(), ElemGetValue1(), ElemGetValue2(), ElemGetValue3(),
                        ElemGetValue4(), ElemGetValue5(), traced && ElemIsFaceEdge() ? 1 : 0, ElemGetText(),
                        ElemGetTag());
        }
    }

    // Errors are looked at once, after the walk; the library's comes before the formula's, so one
    // message is printed. Emptying the lists keeps a partial variant from being inserted.
    if (const int code = LibGetError()) {
        ClearElementLists();
        PrintLibError(code);
        return 0;
    }
    if (const int code = FormulaGetError()) {
        ClearElementLists();
        PrintFormulaError(code);
        return 0;
    }
    return 1;
}
