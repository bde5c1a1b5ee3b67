// The colour dialog and the local line definitions: the file KMD2ACAD.LTY
// byte by byte, the class queries, and the dialogs with their picks.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "KmdHostFixture.h"
#include "db/AcDbSymbolTable.h"
#include "kmdhost/ColorDialog.h"
#include "kmdhost/LineDefs.h"
#include "ui/DclDialog.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

namespace {

constexpr const wchar_t* kLty = L"C:\\Corvane\\Kelmonda\\KMD2ACAD.LTY";

std::vector<std::uint8_t> ReadAll(const wchar_t* path) {
    std::vector<std::uint8_t> out;
    FILE* f = _wfopen(path, L"rb");
    if (!f) return out;
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

void WriteAll(const wchar_t* path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = _wfopen(path, L"wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

LineClassDef Def(const std::string& name, const std::string& layer, int colour, int flags) {
    LineClassDef d;
    d.used = true;
    d.name = name;
    d.layer = layer;
    d.linetype = "DASHED";
    d.colour = colour;
    d.currentLayer = flags & 1;
    d.linetypeByLayer = (flags >> 1) & 1;
    d.colourByLayer = (flags >> 2) & 1;
    return d;
}

} // namespace

class SiteDialogsTest : public KmdHostTest {
protected:
    void SetUp() override {
        KmdHostTest::SetUp();
        CreateDirectoryW(L"C:\\Corvane", nullptr);
        CreateDirectoryW(L"C:\\Corvane\\Kelmonda", nullptr);
    }
    void AddLayer(const wchar_t* name) {
        AcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
        auto* record = new AcDbLayerTableRecord;
        record->setName(name);
        ASSERT_EQ(layers->add(record), Acad::eOk);
        record->close();
        layers->close();
    }
    void Push(std::initializer_list<const wchar_t*> lines) {
        for (const wchar_t* l : lines)
            m_input.push(l);
    }
};

TEST_F(SiteDialogsTest, ColourDialogPresses) {
    struct Case {
        std::initializer_list<const wchar_t*> presses;
        int start;
        int result;
        int colour;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {{L"show", L"ok"}, 7, 1, 7, L"<007>"},
        {{L"press icon012", L"press icon200", L"show", L"ok"}, 7, 1, 200, L"<200>"},
        {{L"press icon012", L"press icon255", L"cancel"}, 9, 0, 9, L"<255>"},
        {{L"press icon000", L"show"}, 3, 0, 3, L"<000>"}, // the end of the input cancels
    };
    for (const Case& c : cases) {
        ed::session().clearTranscript();
        Push(c.presses);
        int colour = c.start;
        EXPECT_EQ(ColorDialog(&colour), c.result);
        EXPECT_EQ(colour, c.colour);
        const std::wstring t = transcript();
        if (std::wstring(c.shown) != L"<255>") {
            EXPECT_NE(t.find(std::wstring(L"  ") + c.shown + L"     "), std::wstring::npos) << c.shown;
        }
    }
    // Labels are the process's; a long one is cut at 150 characters.
    ColorDialogSetTexts(std::wstring(200, L'T').c_str(), nullptr, L"Zurück");
    Push({L"show", L"cancel"});
    EXPECT_EQ(ColorDialog(nullptr), 0);
    EXPECT_NE(transcript().find(L"\"" + std::wstring(150, L'T') + L"\""), std::wstring::npos);
    EXPECT_EQ(transcript().find(std::wstring(151, L'T')), std::wstring::npos);
    EXPECT_NE(transcript().find(L"<000>"), std::wstring::npos);

    // A dialog that cannot be shown gives -1 and leaves the colour.
    ui::dcl::FailNextStart();
    int colour = 5;
    EXPECT_EQ(ColorDialog(&colour), -1);
    EXPECT_EQ(colour, 5);
}

TEST_F(SiteDialogsTest, LineDefinitionFileByteForByte) {
    // Two records with bytes behind the texts' ends: read as texts, written back with zeros.
    std::vector<LineClassDef> classes = {Def("dicke Linie", "KONTUR", 7, 0), Def("Mitte", "ACHSEN", -1, 7)};
    std::vector<std::uint8_t> bytes = LineClassesBytes(classes);
    ASSERT_EQ(bytes.size(), 2 * kLineClassRecordSize);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 'd');
    EXPECT_EQ(bytes[109], 'K');
    EXPECT_EQ(bytes[214], 'D');
    EXPECT_EQ(bytes[320], 7);
    EXPECT_EQ(bytes[336 + 320], 0xFF);
    EXPECT_EQ(bytes[336 + 332], 1);
    const std::vector<std::uint8_t> clean = bytes;
    bytes[4 + 20] = 'x'; // behind the name's zero
    bytes[319] = 0x55;   // the unused byte
    bytes[336] = 9;      // the used flag is not read
    WriteAll(kLty, bytes);
    EXPECT_EQ(LineClassesRead(), 1);
    const std::vector<LineClassDef> read = LineClassesInUse();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "Mitte");
    EXPECT_EQ(read[1].colour, -1);
    EXPECT_EQ(read[1].colourByLayer, 1);
    ASSERT_EQ(LineClassesWrite(), 1);
    EXPECT_EQ(ReadAll(kLty), clean);

    // Twelve records: slots 0 to 10, the twelfth ignored; a cut tail is ignored.
    std::vector<LineClassDef> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(Def("K" + std::to_string(i), "L", i, 0));
    std::vector<std::uint8_t> many = LineClassesBytes(twelve);
    WriteAll(kLty, many);
    LineClassesRead();
    ASSERT_EQ(LineClassesInUse().size(), 11u);
    EXPECT_EQ(LineClassesInUse().back().name, "K10");
    many.resize(2 * kLineClassRecordSize + 100);
    WriteAll(kLty, many);
    LineClassesRead();
    EXPECT_EQ(LineClassesInUse().size(), 2u);

    // A zero-length file: no classes; no file: the defaults.
    WriteAll(kLty, {});
    EXPECT_EQ(LineClassesRead(), 1);
    EXPECT_TRUE(LineClassesInUse().empty());
    std::wstring layer, linetype;
    int colour = 0;
    EXPECT_EQ(LineClassGetLocal(0, layer, linetype, colour), 0);
    _wremove(kLty);
    EXPECT_EQ(LineClassesRead(), 0);
    const std::vector<LineClassDef> defaults = LineClassesInUse();
    ASSERT_EQ(defaults.size(), 7u);
    EXPECT_EQ(defaults[1].name, "d/uenne Linie");
    EXPECT_EQ(defaults[0].colour, 7);
    EXPECT_EQ(defaults[6].colour, 6);
    EXPECT_EQ(defaults[3].linetype, "CONTINUOUS");

    // A write that cannot create the file alerts.
    CreateDirectoryW(kLty, nullptr);
    ed::session().clearTranscript();
    EXPECT_EQ(LineClassesWrite(), 0);
    EXPECT_NE(transcript().find(L"Error: <failed to write C:\\Corvane\\Kelmonda\\KMD2ACAD.LTY!"),
              std::wstring::npos);
}

// A read gives the classes of the file as it is on disk: changed there
// behind the module's back (the same size, written later) they are read
// again; changed in memory only (a dialog cancelled) they are the file's.
TEST_F(SiteDialogsTest, LineClassesFollowTheFileOnDisk) {
    WriteAll(kLty, LineClassesBytes({Def("a", "KONTUR", 5, 0)}));
    ASSERT_EQ(LineClassesRead(), 1);
    const int colour = 3;
    LineClassSet(0, L"changed", nullptr, nullptr, &colour, nullptr, nullptr, nullptr);
    ASSERT_EQ(LineClassesRead(), 1);
    ASSERT_EQ(LineClassesInUse().size(), 1u);
    EXPECT_EQ(LineClassesInUse()[0].name, "a");
    EXPECT_EQ(LineClassesInUse()[0].colour, 5);
    const std::filesystem::path file = win::MapPath(kLty);
    const auto written = std::filesystem::last_write_time(file);
    WriteAll(kLty, LineClassesBytes({Def("b", "ACHSEN", 6, 0)}));
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    ASSERT_EQ(LineClassesRead(), 1);
    EXPECT_EQ(LineClassesInUse()[0].name, "b");
    EXPECT_EQ(LineClassesInUse()[0].colour, 6);
    _wremove(kLty);
    EXPECT_EQ(LineClassesRead(), 0);
    EXPECT_EQ(LineClassesInUse().size(), 7u);
}

TEST_F(SiteDialogsTest, ClassQueries) {
    WriteAll(kLty, LineClassesBytes({Def("a", "KONTUR", 5, 0), Def("b", "KONTUR", 5, 1 | 2 | 4)}));
    std::wstring layer, linetype;
    int colour = 0;
    ASSERT_EQ(LineClassGetLocal(0, layer, linetype, colour), 1);
    EXPECT_EQ(layer, L"KONTUR");
    EXPECT_EQ(linetype, L"DASHED");
    EXPECT_EQ(colour, 5);
    // The flags: the stored current layer, the host's BYLAYER word, colour 256.
    resbuf before{};
    ASSERT_EQ(LineClassGetLocal(1, layer, linetype, colour), 1);
    EXPECT_EQ(layer, L"0");
    EXPECT_EQ(linetype, L"BYLAYER");
    EXPECT_EQ(colour, 256);
    ed::session().clearTranscript();
    ASSERT_EQ(SetCurrentLayer(L"MITTE"), 1);
    EXPECT_NE(transcript().find(L"\n'MITTE' wird als aktueller Layer gespeichert!"), std::wstring::npos);
    LineClassGetLocal(1, layer, linetype, colour);
    EXPECT_EQ(layer, L"MITTE");
    EXPECT_EQ(SetCurrentLayer(nullptr), 0);
    // The word is asked of the host without changing its colour.
    resbuf red{};
    red.restype = RTSTR;
    red.resval.rstring = const_cast<wchar_t*>(L"1");
    ASSERT_EQ(acedSetVar(L"CECOLOR", &red), RTNORM);
    EXPECT_EQ(ByLayerWord(), L"BYLAYER");
    ASSERT_EQ(acedGetVar(L"CECOLOR", &before), RTNORM);
    EXPECT_STREQ(before.resval.rstring, L"1");
    resbuf* holder = acutNewRb(RTSTR);
    holder->resval.rstring = before.resval.rstring;
    acutRelRb(holder);

    // A slot above 10 is refused; a new slot takes the defaults of what is omitted.
    EXPECT_EQ(LineClassSet(11, L"x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(LineClassSet(2, nullptr, std::wstring(120, L'L').c_str(), nullptr, nullptr, nullptr, nullptr,
                           nullptr),
              1);
    const std::vector<LineClassDef> now = LineClassesInUse();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[2].layer, std::string(100, 'L'));
    EXPECT_EQ(now[2].colour, 7);
    EXPECT_EQ(now[2].currentLayer, 0);
}

TEST_F(SiteDialogsTest, LineDefinitionsDialog) {
    AddLayer(L"ACHSEN");
    AddLayer(L"KONTUR");
    WriteAll(kLty, LineClassesBytes({Def("dick", "A", 1, 1), Def("duenn", "B", 2, 0)}));
    const std::vector<std::uint8_t> before = ReadAll(kLty);
    // Slot 0 has the current-layer flag: its layer box is disabled; slot 1's is not.
    Push({L"set edb1 X", L"select llist1 1", L"set edb3 VONLAYER", L"press layer", L"select list1 2", L"ok",
          L"press color", L"press icon042", L"ok", L"set edb2 CENTER", L"press tog3", L"cancel"});
    EXPECT_EQ(LineDefinitionsDialog(), 0);
    EXPECT_NE(transcript().find(L"Tile edb1 is disabled"), std::wstring::npos);
    EXPECT_EQ(ReadAll(kLty), before) << "cancel keeps the file";

    ed::session().clearTranscript();
    Push({L"select llist1 1", L"set edb3 vonlayer", L"press layer", L"select list1 2", L"ok",
          L"set edb2 CENTER", L"press tog1", L"press tog1", L"ok"});
    EXPECT_EQ(LineDefinitionsDialog(), 1);
    const ui::dcl::ImageRecord* image = ui::dcl::LastImage(L"icon3");
    ASSERT_NE(image, nullptr);
    LineClassesRead();
    std::vector<LineClassDef> classes = LineClassesInUse();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[1].colour, -1);
    EXPECT_EQ(classes[1].layer, "KONTUR");
    EXPECT_EQ(classes[1].linetype, "CENTER");
    EXPECT_EQ(classes[1].currentLayer, 0);
    EXPECT_EQ(classes[0].layer, "A");

    // The colour button starts the palette at 7; its choice lands in the box and the class.
    Push({L"press color", L"press icon042", L"ok", L"press tog3", L"ok"});
    EXPECT_EQ(LineDefinitionsDialog(), 1);
    LineClassesRead();
    classes = LineClassesInUse();
    EXPECT_EQ(classes[0].colour, 42);
    EXPECT_EQ(classes[0].colourByLayer, 1);
    // The layer pick: cancel leaves the box; OK without choosing takes the first record.
    Push({L"select llist1 1", L"press layer", L"cancel", L"press ltype", L"ok", L"ok"});
    EXPECT_EQ(LineDefinitionsDialog(), 1);
    LineClassesRead();
    EXPECT_EQ(LineClassesInUse()[1].layer, "KONTUR");
    EXPECT_EQ(LineClassesInUse()[1].linetype, "ByBlock");
}
