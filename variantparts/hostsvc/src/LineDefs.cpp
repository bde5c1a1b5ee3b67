/*
 * Keeps a table of line classes, each with a name, layer, linetype, colour and three flags that
 * replace these by the current layer or by-layer values. LineClassesRead fills the slots from a
 * file of fixed-size records or, without one, from default texts; the dialog changes them in
 * memory through LineClassSet, and OK writes them back. LineClassGetLocal reads and then resolves
 * one slot into the values to draw with. Everything shares one LineState, in which the used slots
 * run from 0 without a gap.
 */
#include "kmdhost/LineDefs.h"

#include "Cp1252Text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <cwchar>

#include "ed/aced.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/ColorDialog.h"
#include "kmdhost/DclGen.h"
#include "kmdhost/LangText.h"
#include "ui/adsdlg.h"
#include "win/CodePage.h"
#include "win/WinFile.h"

namespace {

struct LineState {
    LineClassDef slots[kLineClassSlots];
    // Put in place of a class's own layer where its currentLayer flag is set. It is not part of
    // the file.
    std::string currentLayer = "0";
    // The slot shown in the dialog; the edit callbacks write to this one.
    int currentSlot = 0;
    // Set only while LineDefinitionsDialog runs; -1 makes PickFromTable refuse.
    int dcl = -1;
    int pickPosition = 0;
    // The classes as the last read left them, and what that read stood on:
    // the file's path, size and time of last write (or its absence) and the
    // language texts of the defaults (see LineClassesRead).
    std::wstring readKey;
    LineClassDef readSlots[kLineClassSlots];
    int readResult = 0;
};

LineState& Lines() {
    static LineState state;
    return state;
}

// Cut before the conversion and again after it, so the limit also holds for the bytes that go into
// the record. Null gives an empty text.
std::string Narrow100(const wchar_t* text) {
    const std::wstring cut = std::wstring(text ? text : L"").substr(0, kLineClassTextChars);
    return Cp1252OfWide(cut).substr(0, kLineClassTextChars);
}

// Low byte first. The range is not checked; LineClassesParse calls it only for records that are
// wholly present.
std::int32_t LtyI32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
        (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

void LtyPutI32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// A text field is 105 bytes wide, which is the distance between the offsets 4, 109 and 214. It
// ends at the first zero or at the full width.
std::string LtyText(std::span<const std::uint8_t> b, std::size_t at) {
    std::string out;
    for (std::size_t i = 0; i < 105 && b[at + i]; ++i)
        out += static_cast<char>(b[at + i]);
    return out.substr(0, kLineClassTextChars);
}

// Counts up to the first unused slot; anything behind it is out of the table, whatever its own
// flag says. Clearing slot 0 therefore empties the whole table.
int SlotsInUse() {
    int n = 0;
    while (n < kLineClassSlots && Lines().slots[n].used)
        ++n;
    return n;
}

// The labels of the one definition that holds linetypes, sellayer and selltype.
constexpr KmdTextRef kLineLabels[] = {
    KmdTextRef{67, L"Liniendefinitionen"},
    KmdTextRef{68, L"Layer, Linientyp, Farbe"},
    KmdTextRef{64, L"Layer"},
    KmdTextRef{69, L"LiTyp"},
    KmdTextRef{66, L"Farbe"},
    KmdTextRef{70, L"aktueller"},
    KmdTextRef{71, L"vom Layer"},
    KmdTextRef{25, L"OK"},
    KmdTextRef{22, L"Abbruch"},
    KmdTextRef{65, L"Linientyp"},
};

// The numbers behind @ are positions in kLineLabels: @002 is Layer, @007 is OK, @009 is Linientyp.
// A change in the order there has to be followed here. All three dialogs sit in one definition, so
// the two pick lists can open from it while linetypes is on screen.
const wchar_t* const kLineDialogs[] = {
    L"linetypes : dialog {",
    L"  label = '@000';",
    L"  : boxed_row { label = '@001';",
    L"    : list_box { key = 'llist1'; height = 3; width = 20; }",
    L"    : column {",
    L"      : row { : edit_box { key = 'edb1'; edit_width = 14; edit_limit = 100; }",
    L"              : button { key = 'layer'; label = '@002'; }",
    L"              : toggle { key = 'tog1'; label = '@005'; } }",
    L"      : row { : edit_box { key = 'edb2'; edit_width = 14; edit_limit = 100; }",
    L"              : button { key = 'ltype'; label = '@003'; }",
    L"              : toggle { key = 'tog2'; label = '@006'; } }",
    L"      : row { : edit_box { key = 'edb3'; edit_width = 10; edit_limit = 100; }",
    L"              : image { key = 'icon3'; width = 2; aspect_ratio = 1.0; }",
    L"              : button { key = 'color'; label = '@004'; }",
    L"              : toggle { key = 'tog3'; label = '@006'; } }",
    L"    }",
    L"  }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ok'; label = '@007'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@008'; is_cancel = true; }",
    L"  }",
    L"}",
    L"sellayer : dialog {",
    L"  label = '@002';",
    L"  : list_box { key = 'list1'; height = 20; width = 30; }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ok'; label = '@007'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@008'; is_cancel = true; }",
    L"  }",
    L"}",
    L"selltype : dialog {",
    L"  label = '@009';",
    L"  : list_box { key = 'list1'; height = 20; width = 30; }",
    L"  : row { alignment = centered; fixed_width = true;",
    L"    : button { key = 'ok'; label = '@007'; is_default = true; }",
    L"    : button { key = 'cancel'; label = '@008'; is_cancel = true; }",
    L"  }",
    L"}",
    nullptr,
};

// The names of a symbol table's records, in table order.
std::vector<std::wstring> TableNames(const wchar_t* table) {
    std::vector<std::wstring> out;
    // The argument 1 restarts the walk at the first record; 0 goes on from the last one.
    for (resbuf* record = acdbTblNext(table, 1); record; record = acdbTblNext(table, 0)) {
        // The name is the entry with group code 2. It is copied before the record's chain is freed
        // below.
        for (const resbuf* rb = record; rb; rb = rb->rbnext)
            if (rb->restype == 2 && rb->resval.rstring) {
                out.emplace_back(rb->resval.rstring);
                break;
            }
        acutRelRb(record);
    }
    return out;
}

// Takes the row as decimal text; a missing value counts as row 0.
void OnPickList(ads_callback_packet* p) {
    if (p->reason == CBR_SELECT || p->reason == CBR_DOUBLE_CLICK)
        Lines().pickPosition = static_cast<int>(std::wcstol(p->value ? p->value : L"0", nullptr, 10));
}

void OnDialogOk(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 1);
}

void OnDialogCancel(ads_callback_packet* p) {
    ads_done_dialog(p->dialog, 0);
}

// Returns 1 on OK, 0 on cancel and -1 if the dialog could not run. It opens from the definition
// that LineDefinitionsDialog has loaded, so outside that dialog it gives -1.
int PickFromTable(const wchar_t* dialogName, const wchar_t* table, std::wstring& name) {
    LineState& s = Lines();
    ads_hdlg dialog = nullptr;
    if (s.dcl < 0 || ads_new_dialog(dialogName, s.dcl, NULLCB, &dialog) != RTNORM || !dialog) return -1;
    const std::vector<std::wstring> names = TableNames(table);
    ads_start_list(dialog, L"list1", LIST_NEW, 0);
    for (const std::wstring& n : names)
        ads_add_list(n.c_str());
    ads_end_list();
    // The highlighted row and pickPosition both start at 0, so OK without a click takes the first
    // name.
    ads_set_tile(dialog, L"list1", L"0");
    s.pickPosition = 0;
    ads_action_tile(dialog, L"list1", OnPickList);
    ads_action_tile(dialog, L"ok", OnDialogOk);
    ads_action_tile(dialog, L"cancel", OnDialogCancel);
    int status = -1;
    if (ads_start_dialog(dialog, &status) != RTNORM) return -1;
    if (status == 0) return 0;
    if (status != 1) return -1;
    // The table is walked again: the chosen record's name as it is now.
    const std::vector<std::wstring> now = TableNames(table);
    if (s.pickPosition >= 0 && s.pickPosition < static_cast<int>(now.size()))
        name = now[static_cast<std::size_t>(s.pickPosition)];
    return 1;
}

void FillColour(ads_hdlg dialog, int colour) {
    short cx = 0;
    short cy = 0;
    if (ads_dimensions_tile(dialog, L"icon3", &cx, &cy) != RTNORM) return;
    ads_start_image(dialog, L"icon3");
    // A negative colour, which OnColourEdit stores for some input, has no swatch of its own and is
    // drawn as 7.
    ads_fill_image(0, 0, cx, cy, static_cast<short>(colour < 0 ? 7 : colour));
    ads_end_image();
}

// Makes a slot current and redraws all fields from the stored class. The edit callbacks end with
// this call, so the dialog shows what was really stored, such as a text cut to its limit. A slot
// out of range changes nothing.
void LineClassSelect(ads_hdlg dialog, int slot) {
    LineState& s = Lines();
    if (slot < 0 || slot >= kLineClassSlots) return;
    s.currentSlot = slot;
    const LineClassDef& d = s.slots[slot];
    ads_set_tile(dialog, L"edb1", WideOfCp1252(d.layer).c_str());
    ads_set_tile(dialog, L"edb2", WideOfCp1252(d.linetype).c_str());
    ads_set_tile(dialog, L"edb3", std::to_wstring(d.colour).c_str());
    FillColour(dialog, d.colour);
    ads_set_tile(dialog, L"tog1", d.currentLayer ? L"1" : L"0");
    ads_set_tile(dialog, L"tog2", d.linetypeByLayer ? L"1" : L"0");
    ads_set_tile(dialog, L"tog3", d.colourByLayer ? L"1" : L"0");
    // A flag that is clear gives its fields back, also after another slot disabled them.
    const int layerMode = d.currentLayer ? MODE_DISABLE : MODE_ENABLE;
    ads_mode_tile(dialog, L"edb1", layerMode);
    ads_mode_tile(dialog, L"layer", layerMode);
    const int typeMode = d.linetypeByLayer ? MODE_DISABLE : MODE_ENABLE;
    ads_mode_tile(dialog, L"edb2", typeMode);
    ads_mode_tile(dialog, L"ltype", typeMode);
    if (d.colourByLayer) {
        ads_mode_tile(dialog, L"edb3", MODE_DISABLE);
        ads_mode_tile(dialog, L"icon3", MODE_DISABLE);
        ads_mode_tile(dialog, L"color", MODE_DISABLE);
    } else {
        ads_mode_tile(dialog, L"edb3", MODE_ENABLE);
        ads_mode_tile(dialog, L"color", MODE_ENABLE);
    }
}

int CurrentSlot() {
    return Lines().currentSlot;
}

void OnLineList(ads_callback_packet* p) {
    if (p->reason == CBR_SELECT || p->reason == CBR_DOUBLE_CLICK)
        LineClassSelect(p->dialog, static_cast<int>(std::wcstol(p->value ? p->value : L"0", nullptr, 10)));
}

// One entry may be reported twice, by the selection and by leaving the field. Storing the same
// value again does no harm.
bool EditReason(const ads_callback_packet* p) {
    return p->reason == CBR_SELECT || p->reason == CBR_LOST_FOCUS;
}

void OnLayerEdit(ads_callback_packet* p) {
    if (!EditReason(p)) return;
    // Null means leave as it is, so only the layer changes here; the callbacks below use the same
    // convention for their own field.
    LineClassSet(CurrentSlot(), nullptr, p->value, nullptr, nullptr, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

void OnLinetypeEdit(ads_callback_packet* p) {
    if (!EditReason(p)) return;
    LineClassSet(CurrentSlot(), nullptr, nullptr, p->value, nullptr, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

void OnColourEdit(ads_callback_packet* p) {
    if (!EditReason(p)) return;
    const wchar_t* text = p->value ? p->value : L"";
    // Text that begins with V gives -1. Anything else is read as a decimal number up to the first
    // other character: "12x" gives 12, and a word gives 0.
    const int colour =
        text[0] == L'V' || text[0] == L'v' ? -1 : static_cast<int>(std::wcstol(text, nullptr, 10));
    LineClassSet(CurrentSlot(), nullptr, nullptr, nullptr, &colour, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

void OnLayerPick(ads_callback_packet* p) {
    std::wstring name;
    // Cancel and a dialog that failed both leave the class untouched.
    if (PickLayer(name) != 1) return;
    ads_set_tile(p->dialog, L"edb1", name.c_str());
    LineClassSet(CurrentSlot(), nullptr, name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

void OnLinetypePick(ads_callback_packet* p) {
    std::wstring name;
    if (PickLinetype(name) != 1) return;
    ads_set_tile(p->dialog, L"edb2", name.c_str());
    LineClassSet(CurrentSlot(), nullptr, nullptr, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

void OnColourPick(ads_callback_packet* p) {
    // The three texts are copied into strings of their own, so each stays valid whatever the next
    // KmdText call does with its buffer.
    const std::wstring title = KmdText({66, L"Farbe"});
    const std::wstring ok = KmdText({25, L"OK"});
    const std::wstring cancel = KmdText({22, L"Abbruch"});
    ColorDialogSetTexts(title.c_str(), ok.c_str(), cancel.c_str());
    int colour = 7;
    if (ColorDialog(&colour) != 1) return;
    ads_set_tile(p->dialog, L"edb3", std::to_wstring(colour).c_str());
    LineClassSet(CurrentSlot(), nullptr, nullptr, nullptr, &colour, nullptr, nullptr, nullptr);
    LineClassSelect(p->dialog, CurrentSlot());
}

// One callback serves all three toggles, and the digit at the end of the key picks the flag: tog2
// sets linetypeByLayer and passes null for the others. The key buffer starts zeroed, so without a
// key no flag is changed.
void OnFlag(ads_callback_packet* p) {
    wchar_t key[8] = {};
    ads_get_attr_string(p->tile, L"key", key, 8);
    const int value = p->value && p->value[0] == L'1' ? 1 : 0;
    const int* flag = &value;
    LineClassSet(CurrentSlot(), nullptr, nullptr, nullptr, nullptr, key[3] == L'1' ? flag : nullptr,
                 key[3] == L'2' ? flag : nullptr, key[3] == L'3' ? flag : nullptr);
    // Locks or frees the fields that depend on the flag just changed.
    LineClassSelect(p->dialog, CurrentSlot());
}

} // namespace

std::wstring LineClassesPath() {
    return std::wstring(GetJointPath()) + L"KMD2ACAD.LTY";
}

// Takes whole records only: a shorter rest at the end is ignored, as are records beyond the number
// of slots. Each record taken counts as used, whatever its first four bytes hold.
std::vector<LineClassDef> LineClassesParse(std::span<const std::uint8_t> bytes) {
    std::vector<LineClassDef> out;
    for (std::size_t at = 0; at + kLineClassRecordSize <= bytes.size() && out.size() < kLineClassSlots;
         at += kLineClassRecordSize) {
        LineClassDef d;
        d.used = true;
        // Record layout: a mark at 0, texts at 4, 109 and 214, numbers at 320, 324, 328 and 332.
        // The last text field ends at 319, so one byte is left over before the colour.
        // LineClassesBytes writes the same offsets, and both must change together.
        d.name = LtyText(bytes, at + 4);
        d.layer = LtyText(bytes, at + 109);
        d.linetype = LtyText(bytes, at + 214);
        d.colour = LtyI32(bytes, at + 320);
        d.currentLayer = LtyI32(bytes, at + 324);
        d.linetypeByLayer = LtyI32(bytes, at + 328);
        d.colourByLayer = LtyI32(bytes, at + 332);
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<std::uint8_t> LineClassesBytes(const std::vector<LineClassDef>& classes) {
    // The zero fill ends the shorter texts and clears the byte between the last text and the
    // colour.
    std::vector<std::uint8_t> out(classes.size() * kLineClassRecordSize, 0);
    std::size_t at = 0;
    for (const LineClassDef& d : classes) {
        LtyPutI32(out, at, 1);
        auto text = [&](std::size_t offset, const std::string& value) {
            for (std::size_t i = 0; i < value.size() && i < kLineClassTextChars; ++i)
                out[at + offset + i] = static_cast<std::uint8_t>(value[i]);
        };
        text(4, d.name);
        text(109, d.layer);
        text(214, d.linetype);
        LtyPutI32(out, at + 320, d.colour);
        LtyPutI32(out, at + 324, d.currentLayer);
        LtyPutI32(out, at + 328, d.linetypeByLayer);
        LtyPutI32(out, at + 332, d.colourByLayer);
        at += kLineClassRecordSize;
    }
    return out;
}

// Changes only those fields whose pointer is not null. Returns 0 for a slot out of range and 1
// otherwise. Nothing reaches the file before LineClassesWrite.
int LineClassSet(int slot, const wchar_t* name, const wchar_t* layer, const wchar_t* linetype,
                 const int* colour, const int* currentLayer, const int* linetypeByLayer,
                 const int* colourByLayer) {
    if (slot < 0 || slot >= kLineClassSlots) return 0;
    LineState& s = Lines();
    LineClassDef& d = s.slots[slot];
    // A slot taken into use starts from default values, and the slot behind it is marked unused so
    // that the table ends there. Filling from 0 upwards thus cuts off old entries: with seven
    // classes held and three read, setting slot 2 clears the mark of slot 3, and SlotsInUse gives
    // 3.
    if (!d.used) {
        d = LineClassDef();
        d.used = true;
        if (slot + 1 < kLineClassSlots) s.slots[slot + 1].used = false;
    }
    if (name) d.name = Narrow100(name);
    if (layer) d.layer = Narrow100(layer);
    if (linetype) d.linetype = Narrow100(linetype);
    if (colour) d.colour = *colour;
    if (currentLayer) d.currentLayer = *currentLayer;
    if (linetypeByLayer) d.linetypeByLayer = *linetypeByLayer;
    if (colourByLayer) d.colourByLayer = *colourByLayer;
    return 1;
}

namespace {

// What a read of the classes stands on: the file's path, size and time of
// last write, or its absence, and the language texts of the defaults.
std::wstring LineClassesKey(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    std::wstring key = path + L"|";
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        key += std::to_wstring(data.dwFileAttributes) + L"|" + std::to_wstring(data.nFileSizeHigh) + L"|" +
               std::to_wstring(data.nFileSizeLow) + L"|" +
               std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L"|" +
               std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
    else
        key += L"none";
    // The language part is needed because the default names are texts: after a change of language
    // they have to be made again.
    return key + L"|" + LangTextsKey();
}

// The classes read from the file, or the defaults where there is none.
int LineClassesReadFile(const std::wstring& path) {
    LineState& s = Lines();
    // Enough to empty the table, since LineClassSet moves the end along slot by slot. A file
    // without a whole record leaves no classes.
    s.slots[0].used = false;
    std::vector<std::uint8_t> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) {
        static constexpr KmdTextRef kDefaults[] = {
            KmdTextRef{76, L"dicke Linie"}, KmdTextRef{77, L"d/uenne Linie"},
            KmdTextRef{78, L"Unsichtbare"}, KmdTextRef{79, L"Mittellinie"},
            KmdTextRef{80, L"Strichlinie"}, KmdTextRef{81, L"d/uenne .._.."},
            KmdTextRef{82, L"dicke .._.."},
        };
        const int one = 1;
        const int zero = 0;
        for (int slot = 0; slot < 7; ++slot) {
            // The first class gets colour 7 and the others their own slot number, so slot 1 gets 1
            // and slot 6 gets 6.
            const int colour = slot + (slot == 0 ? 7 : 0);
            // The current layer and the linetype by layer are switched on, so layer 0 and
            // CONTINUOUS take effect only once those flags are cleared. The colour is the class's
            // own.
            LineClassSet(slot, KmdText(kDefaults[slot]), L"0", L"CONTINUOUS", &colour, &one, &one, &zero);
        }
        return 0;
    }
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    const std::vector<LineClassDef> classes = LineClassesParse(bytes);
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const LineClassDef& d = classes[i];
        const std::wstring name = WideOfCp1252(d.name);
        const std::wstring layer = WideOfCp1252(d.layer);
        const std::wstring linetype = WideOfCp1252(d.linetype);
        // Must go upwards from slot 0, because each new slot marks the next one as unused.
        LineClassSet(static_cast<int>(i), name.c_str(), layer.c_str(), linetype.c_str(), &d.colour,
                     &d.currentLayer, &d.linetypeByLayer, &d.colourByLayer);
    }
    return 1;
}

} // namespace

// Returns what the read gave, 1 for a file and 0 for defaults, also when it is answered from the
// copy. Changes in memory that were not written are lost by this call.
int LineClassesRead() {
    LineState& s = Lines();
    // The classes are read for every element a part places: where neither the
    // file nor the texts changed since the last read, they are what that read
    // gave, whatever was changed in memory since (a dialog cancelled).
    const std::wstring path = LineClassesPath();
    // Taken before the read and compared with a fresh one afterwards, so that a change in between
    // shows.
    const std::wstring key = LineClassesKey(path);
    if (!s.readKey.empty() && key == s.readKey) {
        std::copy(std::begin(s.readSlots), std::end(s.readSlots), std::begin(s.slots));
        return s.readResult;
    }
    s.readKey.clear();
    const int result = LineClassesReadFile(path);
    // Copies all slots with their marks, so restoring them also restores where the table ends.
    std::copy(std::begin(s.slots), std::end(s.slots), std::begin(s.readSlots));
    s.readResult = result;
    // A file that changed while it was read is read again next time.
    if (LineClassesKey(path) == key) s.readKey = key;
    return result;
}

int LineClassesWrite() {
    const std::wstring path = LineClassesPath();
    // Cleared before the write and whatever its outcome, so the next read goes to the file, even
    // if its size and time should look the same.
    Lines().readKey.clear();
    const std::vector<std::uint8_t> bytes = LineClassesBytes(LineClassesInUse());
    FILE* f = _wfopen(path.c_str(), L"wb");
    bool ok = f != nullptr;
    // Record by record, so that a failure leaves what was written.
    for (std::size_t at = 0; ok && at < bytes.size(); at += kLineClassRecordSize)
        ok = std::fwrite(bytes.data() + at, 1, kLineClassRecordSize, f) == kLineClassRecordSize;
    // Buffered records may be written only on closing, so its failure counts too.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        acedAlert((L"Error: <failed to write " + path + L"!").c_str());
        return 0;
    }
    return 1;
}

// Returns a copy, so later changes to the slots do not reach the caller's list.
std::vector<LineClassDef> LineClassesInUse() {
    const int n = SlotsInUse();
    return std::vector<LineClassDef>(Lines().slots, Lines().slots + n);
}

// Frees the text of a result the host filled in.
static void ReleaseText(resbuf& rb) {
    if (rb.restype != RTSTR || !rb.resval.rstring) return;
    // The text was allocated by the host, so it is hung on a host node and freed together with it.
    // The pointer in rb is cleared, which keeps it from being freed or used again and makes a
    // second call do nothing.
    resbuf* holder = acutNewRb(RTSTR);
    holder->resval.rstring = rb.resval.rstring;
    rb.resval.rstring = nullptr;
    acutRelRb(holder);
}

// Finds the word the host itself uses for "by layer": it sets CECOLOR to 256, reads the variable
// back as text and restores the old value. If any of this fails, the word is VONLAYER.
std::wstring ByLayerWord() {
    resbuf saved{};
    if (acedGetVar(L"CECOLOR", &saved) != RTNORM || saved.restype != RTSTR) return L"VONLAYER";
    std::wstring word = L"VONLAYER";
    resbuf set{};
    set.restype = RTSTR;
    // Points at a literal, so this value must not be passed to ReleaseText. The cast is needed
    // because the field is not const.
    set.resval.rstring = const_cast<wchar_t*>(L"256");
    resbuf read{};
    if (acedSetVar(L"CECOLOR", &set) == RTNORM && acedGetVar(L"CECOLOR", &read) == RTNORM) {
        if (read.restype == RTSTR && read.resval.rstring) word = read.resval.rstring;
        ReleaseText(read);
    }
    // The old value has to be set back before its text is freed in the next line.
    acedSetVar(L"CECOLOR", &saved);
    ReleaseText(saved);
    return word;
}

// Resolves the flags of one class as the slots stand in memory. A default first class with current
// layer 0 gives layer 0, the host's by-layer word and colour 7. For a slot not in use it returns 0
// and leaves the outputs untouched.
int LineClassGet(int slot, std::wstring& layer, std::wstring& linetype, int& colour) {
    if (slot < 0 || slot >= kLineClassSlots || slot >= SlotsInUse()) return 0;
    const LineClassDef& d = Lines().slots[slot];
    layer = WideOfCp1252(d.currentLayer ? Lines().currentLayer : d.layer);
    linetype = d.linetypeByLayer ? ByLayerWord() : WideOfCp1252(d.linetype);
    // 256 is the host's colour number for by layer.
    colour = d.colourByLayer ? 256 : d.colour;
    return 1;
}

int LineClassGetLocal(int slot, std::wstring& layer, std::wstring& linetype, int& colour) {
    // Drops edits not yet written, so the answer matches the file or the defaults. Where nothing
    // has changed, this only copies the slots held from the last read.
    LineClassesRead();
    return LineClassGet(slot, layer, linetype, colour);
}

int SetCurrentLayer(const wchar_t* name) {
    if (!name) return 0;
    LineClassesRead();
    // Remembered in this module only; the host's own current layer is not switched. The read above
    // does not touch this field.
    Lines().currentLayer = Narrow100(name);
    const std::wstring stored = std::wstring(L"\n'") + name + L"'";
    // For a layer A1 and the default text this prints 'A1' wird als aktueller Layer gespeichert!
    // on a new line. The null third part is skipped.
    LangPrint3(stored.c_str(), LangGetText(83, L" ", L"wird als aktueller Layer gespeichert", L"!"), nullptr);
    return 1;
}

int PickLayer(std::wstring& name) {
    return PickFromTable(L"sellayer", L"LAYER", name);
}

int PickLinetype(std::wstring& name) {
    return PickFromTable(L"selltype", L"LTYPE", name);
}

// Returns 1 only if the dialog was closed with OK; a failed write is alerted but does not change
// that result.
int LineDefinitionsDialog() {
    LineState& s = Lines();
    // The 10 is the number of entries in kLineLabels and has to follow it.
    if (!DclPrepareLabelled(kLineLabels, 10, kLineDialogs, &s.dcl)) {
        s.dcl = -1;
        return 0;
    }
    // Read before the dialog opens, so that editing starts from the stored classes and not from
    // leftovers in memory.
    LineClassesRead();
    ads_hdlg dialog = nullptr;
    // Stays 0 if the dialog cannot open, which is then handled like a cancel.
    int status = 0;
    if (ads_new_dialog(L"linetypes", s.dcl, NULLCB, &dialog) == RTNORM && dialog) {
        s.currentSlot = 0;
        ads_start_list(dialog, L"llist1", LIST_NEW, 0);
        for (const LineClassDef& d : LineClassesInUse())
            ads_add_list(WideOfCp1252(d.name).c_str());
        ads_end_list();
        ads_set_tile(dialog, L"llist1", L"0");
        // Sets currentSlot and fills the fields to match the row highlighted above, before any
        // callback can run.
        LineClassSelect(dialog, 0);
        ads_action_tile(dialog, L"llist1", OnLineList);
        ads_action_tile(dialog, L"edb1", OnLayerEdit);
        ads_action_tile(dialog, L"edb2", OnLinetypeEdit);
        ads_action_tile(dialog, L"edb3", OnColourEdit);
        ads_action_tile(dialog, L"layer", OnLayerPick);
        ads_action_tile(dialog, L"ltype", OnLinetypePick);
        ads_action_tile(dialog, L"color", OnColourPick);
        for (const wchar_t* key : {L"tog1", L"tog2", L"tog3"})
            ads_action_tile(dialog, key, OnFlag);
        ads_action_tile(dialog, L"ok", OnDialogOk);
        ads_action_tile(dialog, L"cancel", OnDialogCancel);
        ads_start_dialog(dialog, &status);
    }
    // OK writes the table (a failure is alerted); anything else drops the changes.
    const int result = status == 1 ? 1 : 0;
    // On cancel, reading again brings the old classes back, from the copy of the last read if file
    // and texts are unchanged.
    if (result)
        LineClassesWrite();
    else
        LineClassesRead();
    ads_unload_dialog(s.dcl);
    // The handle is no longer valid after the unload, and -1 keeps PickFromTable from using it.
    s.dcl = -1;
    return result;
}

void LineDefsResetForTests() {
    // Also empties readKey, so the next read goes to the file again.
    Lines() = LineState();
}
