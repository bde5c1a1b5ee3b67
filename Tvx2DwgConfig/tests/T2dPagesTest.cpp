// The settings pages driven by user actions, each page's cases as one
// table: what the page refuses and what reaches the registry.
#include "T2dTestRoot.h"

#include <filesystem>

#include "MainDlg.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "ui/MessageBoxLog.h"
#include "win/WinWindow.h"

namespace {

class T2dPages : public T2dTestRoot {
protected:
    void SetUp() override {
        T2dTestRoot::SetUp();
        win::ResetWindowsForTests();
        ed::session().pushInput(&m_input);
    }
    void TearDown() override {
        ed::session().popInput(&m_input);
        T2dTestRoot::TearDown();
    }
    // One run of the program on these actions; the texts of the message boxes shown.
    std::vector<std::wstring> Run(const std::vector<std::wstring>& lines) {
        ui::ClearMessageBoxLog();
        for (const std::wstring& l : lines)
            m_input.push(l);
        {
            CConfiguratorApp app;
            app.InitInstance();
        }
        std::vector<std::wstring> texts;
        for (const ui::MessageBoxRecord& r : ui::MessageBoxLog())
            texts.push_back(r.text);
        return texts;
    }
    static std::string Data(const std::string& key, const std::string& name) {
        for (const Value& v : Values(key))
            if (v.name == name)
                return v.type == REG_SZ ? v.data.substr(0, v.data.find('\0')) : std::to_string(v.data[0]);
        return "<none>";
    }
    static bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    ed::QueueInput m_input;
};

// Each case ends with OK and the two registry questions answered Yes.
struct PageCase {
    const char* what;
    std::vector<std::wstring> lines;
    std::wstring message; // a message the page shows, or empty
    std::string key, name, data;
};

void RunCases(T2dPages& t, const std::vector<PageCase>& cases,
              const std::function<std::vector<std::wstring>(const std::vector<std::wstring>&)>& run,
              const std::function<std::string(const std::string&, const std::string&)>& data) {
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> lines = c.lines;
        for (const wchar_t* end : {L"ok", L"Yes", L"Yes"})
            lines.push_back(end);
        const std::vector<std::wstring> texts = run(lines);
        if (!c.message.empty()) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.message), texts.end());
        }
        EXPECT_EQ(data(c.key, c.name), c.data);
    }
    (void)t;
}

TEST_F(T2dPages, LayerAndLinestylePagesCheckTheirFieldsAndApply) {
    const std::vector<PageCase> cases = {
        {"pen 5 KONTUR",
         {L"tab 4", L"set 1008 5", L"set 1007 KONTUR", L"apply"},
         L"",
         "Layer\\Pen2Layer",
         "5",
         "KONTUR"},
        {"level 7",
         {L"tab 4", L"click 1003", L"set 1008 7", L"set 1007 L_7", L"apply"},
         L"",
         "Layer\\Layer2Layer",
         "7",
         "L_7"},
        {"a blank is refused",
         {L"tab 4", L"set 1008 6", L"set 1007 \"A B\"", L"apply", L"OK", L"set 1007 AB", L"apply"},
         L"Ungültiges Zeichen",
         "Layer\\Pen2Layer",
         "6",
         "AB"},
        {"sharp s is refused",
         {L"tab 4", L"set 1008 8", L"set 1007 Maß", L"apply", L"OK", L"set 1007 Mass", L"apply"},
         L"Ungültiges Zeichen",
         "Layer\\Pen2Layer",
         "8",
         "Mass"},
        {"32 characters are too many",
         {L"tab 4", L"set 1008 9", L"set 1007 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", L"apply", L"OK",
          L"set 1007 X", L"apply"},
         L"Zuviele Zeichen",
         "Layer\\Pen2Layer",
         "9",
         "X"},
        {"an empty file is Acad.lin",
         {L"tab 5", L"set 1012 40", L"set 1013 DASHED", L"set 1014 \"\"", L"apply"},
         L"",
         "Linestyle",
         "40",
         "Acad.lin@DASHED"},
        {"a file without extension is refused",
         {L"tab 5", L"set 1012 41", L"set 1013 DOT", L"set 1014 x", L"apply", L"OK", L"set 1014 x.lin",
          L"apply"},
         L"Kein gültiges Format",
         "Linestyle",
         "41",
         "x.lin@DOT"},
    };
    RunCases(
        *this, cases, [this](const auto& l) { return Run(l); }, Data);
}

TEST_F(T2dPages, DeletableListsDropTheirRowsFromTheRegistry) {
    // Each run restores the missing defaults at its start, at the end of the lists.
    const std::vector<PageCase> cases = {
        {"pen 4 with the Delete key",
         {L"select 1046 3", L"key 1046 delete"},
         L"",
         "Color\\LineWeight",
         "4",
         "<none>"},
        {"pen 3 with the list's menu",
         {L"select 1046 2", L"rclick 1046 2", L"choose 32773"},
         L"",
         "Color\\Pen",
         "3",
         "<none>"},
        {"fill 2 with the Delete key",
         {L"click 1045", L"select 1000 1", L"key 1000 delete"},
         L"",
         "Color\\Fill",
         "2",
         "<none>"},
        {"linestyle 3", {L"tab 5", L"select 1011 0", L"key 1011 delete"}, L"", "Linestyle", "3", "<none>"},
    };
    RunCases(
        *this, cases, [this](const auto& l) { return Run(l); }, Data);
}

TEST_F(T2dPages, DimensionAndGroupPagesApplyTheirFields) {
    // An arrow the table does not know keeps its value unless it is changed.
    Run({});
    if (HKEY k = Open("Dimension\\Arrows")) {
        RegSetValueExA(k, "3", 0, REG_SZ, reinterpret_cast<const BYTE*>("_Eigen"), 7);
        RegCloseKey(k);
    }
    if (HKEY k = Open("Dimension")) {
        const DWORD nine = 9;
        RegSetValueExA(k, "TolDezimal", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nine), 4);
        RegCloseKey(k);
    }
    const std::vector<PageCase> cases = {
        {"unknown arrow kept", {L"tab 2", L"check 1015", L"apply"}, L"", "Dimension\\Arrows", "3", "_Eigen"},
        {"TolDezimal 9 stored as 0",
         {L"tab 2", L"check 1015", L"apply"},
         L"",
         "Dimension",
         "TolDezimal",
         "0"},
        {"Ändern sets an arrow",
         {L"tab 2", L"select 1017 0", L"press 1018", L"set 1020 Geschlossen", L"ok", L"apply"},
         L"",
         "Dimension\\Arrows",
         "0",
         "_Closed"},
        {"precision 0.000", {L"tab 2", L"set 1004 0.000", L"apply"}, L"", "Dimension", "TolDezimal", "3"},
        {"groups as blocks", {L"tab 3", L"click 1018", L"apply"}, L"", "Group", "TVXGruppen", "1"},
        {"special hatch type",
         {L"tab 3", L"uncheck 1022", L"set 1024 ANSI31", L"apply"},
         L"",
         "Group",
         "Typ",
         "ANSI31"},
    };
    RunCases(
        *this, cases, [this](const auto& l) { return Run(l); }, Data);
}

// The font-set menu works on the set the box names once the user has been
// in the box's text (see the greying rule).
TEST_F(T2dPages, TextPageMakesCopiesAndRenamesFontSets) {
    const std::vector<PageCase> cases = {
        {"a new set from the box",
         {L"tab 6", L"set 1056 XYZ", L"apply"},
         L"",
         "Text\\XYZ",
         "FontDat",
         "isoct.shx"},
        {"a replacement for std",
         {L"tab 6", L"select 1056 3", L"set 1001 @", L"set 1059 64", L"set 1060 %%c", L"apply", L"apply"},
         L"",
         "Text\\std",
         "@",
         "%%c"},
        {"copy DIN1 to DIN1",
         {L"tab 6", L"caret 1056 end", L"mouse 1056 rdown 2 2", L"choose 32775", L"set 1003 DIN1", L"ok",
          L"OK"},
         L"Der Name für den neuen Schriftsatz existiert schon!",
         "Text\\DIN1",
         "FontDat",
         "isoct.shx"},
        {"copy DIN1 to Kopie",
         {L"tab 6", L"caret 1056 end", L"mouse 1056 rdown 2 2", L"choose 32775", L"set 1003 Kopie", L"ok"},
         L"",
         "Text\\Kopie",
         "FontDat",
         "isoct.shx"},
        {"a backslash is refused",
         {L"tab 6", L"caret 1056 end", L"mouse 1056 rdown 2 2", L"choose 32776", L"set 1003 \"a\\b\"", L"ok",
          L"OK"},
         L"Der Name des Schriftsatzes darf keinen \\ und keine Steuerzeichen enthalten!",
         "Text\\DIN1",
         "FontDat",
         "isoct.shx"},
        // A typed name does not show its set: the apply gives it the shown style and font (DIN1's).
        {"rename mass",
         {L"tab 6", L"set 1056 mass", L"key 1056 93", L"choose 32776", L"set 1003 Masse", L"ok", L"apply"},
         L"",
         "Text\\Masse",
         "FontDat",
         "isoct.shx"},
    };
    RunCases(
        *this, cases, [this](const auto& l) { return Run(l); }, Data);
    EXPECT_FALSE(Exists("Text\\mass"));
    EXPECT_TRUE(Exists("Text\\Masse"));
}

// A text factor or a hatch value out of its range is refused with the range
// and the value stored before stays; one in range is taken.
TEST_F(T2dPages, FactorsOutOfRangeKeepTheStoredValue) {
    Run({L"cancel"});
    const std::string single = Data("Text", "Einzeilenfaktor");
    const std::string paragraph = Data("Text", "Absatzfaktor");
    const std::string spacing = Data("Group", "Abstand");
    const std::wstring factorRange = L"Bitte eine Zahl zwischen 0.01 und 100 eingeben.";
    struct Case {
        const char* what;
        std::vector<std::wstring> lines;
        std::wstring message;
        const char* key;
        const char* name;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"single-line factor 0", {L"tab 6", L"set 1055 0"}, factorRange, "Text", "Einzeilenfaktor", single},
        {"paragraph factor -1", {L"tab 6", L"set 1054 -1"}, factorRange, "Text", "Absatzfaktor", paragraph},
        {"line spacing 1000", {L"tab 6", L"set 1061 1000"}, factorRange, "Text", "Absatzfaktor", paragraph},
        {"hatch spacing 0",
         {L"tab 3", L"uncheck 1022", L"set 1025 0"},
         L"Bitte eine Zahl zwischen 0.001 und 100000 eingeben.",
         "Group",
         "Abstand",
         spacing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> lines = c.lines;
        for (const wchar_t* end : {L"apply", L"OK", L"cancel"})
            lines.push_back(end);
        const std::vector<std::wstring> texts = Run(lines);
        EXPECT_TRUE(Has(texts, c.message)) << (texts.empty() ? std::wstring() : texts.back());
        EXPECT_EQ(Data(c.key, c.name), c.kept);
        EXPECT_EQ(m_input.remaining(), 0u);
    }
    Run({L"tab 6", L"set 1055 2", L"apply", L"ok", L"Yes", L"Yes"});
    EXPECT_EQ(Data("Text", "Einzeilenfaktor"), "2");
}

// Moving the focus: leaving the character or code field fills the other,
// and entering a field of the set while the box names a new set makes it
// (the new sets last: they change the order of the box).
TEST_F(T2dPages, TextPageFollowsTheFocus) {
    const std::vector<PageCase> cases = {
        {"the code from the character",
         {L"tab 6", L"select 1056 3", L"set 1001 @", L"key 1001 Tab", L"set 1060 %%c"},
         L"",
         "Text\\std",
         "@",
         "%%c"},
        {"the character from the code",
         {L"tab 6", L"select 1056 3", L"select 1031 0", L"set 1059 35", L"set 1060 X"},
         L"",
         "Text\\std",
         "#",
         "X"},
        {"a new set when the focus moves on",
         {L"tab 6", L"set 1056 XYZ", L"set 1057 MeinStil"},
         L"",
         "Text\\XYZ",
         "AutoCADStil",
         "MeinStil"},
        {"then its font file",
         {L"tab 6", L"set 1056 Neu", L"key 1056 Tab", L"set 1058 romans.shx"},
         L"",
         "Text\\Neu",
         "FontDat",
         "romans.shx"},
    };
    RunCases(
        *this, cases, [this](const auto& l) { return Run(l); }, Data);
    // A refused code takes the focus back during the apply: one message, and
    // the box's new name is not made by that focus move.
    const std::vector<std::wstring> texts =
        Run({L"tab 6", L"set 1059 300", L"set 1056 Neu2", L"apply", L"OK"});
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Bitte eine ganze Zahl zwischen 0 und 127 eingeben."),
              1);
    EXPECT_FALSE(Exists("Text\\Neu2"));
}

// The three commands of the "Fontmap" menu are grayed while the selection in
// the box's text field ends at its first position: after the page shows a
// set (the caret at the start) until the user clicks into the text or types.
TEST_F(T2dPages, FontmapMenuIsGrayedByTheCaret) {
    const struct {
        std::vector<std::wstring> lines;
        bool grayed;
    } cases[] = {
        {{L"tab 6"}, true},
        {{L"tab 6", L"caret 1056 end"}, false},
        {{L"tab 6", L"caret 1056 2"}, false},
        {{L"tab 6", L"caret 1056 0 2"}, false},
        {{L"tab 6", L"caret 1056 2", L"caret 1056 0"}, true},
        {{L"tab 6", L"set 1056 ISO"}, false},
        {{L"tab 6", L"set 1056 \"\""}, true},
        {{L"tab 6", L"key 1055 Tab"}, false}, // Tab into the box selects its text
        {{L"tab 6", L"select 1056 1"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> lines = c.lines;
        lines.push_back(L"mouse 1056 rdown 2 2");
        ed::session().clearTranscript();
        Run(lines);
        const std::wstring& shown = ed::session().transcript();
        for (const wchar_t* item :
             {L"32774  Aktuellen Schriftsatz löschen", L"32775  Aktuellen Schriftsatz kopieren",
              L"32776  Aktuellen Schriftsatz umbenennen"}) {
            EXPECT_NE(shown.find(std::wstring(item) + (c.grayed ? L" (disabled)\n" : L"\n")),
                      std::wstring::npos)
                << c.lines.back() << " " << item;
        }
    }
}

TEST_F(T2dPages, ProfileSaveAndLoadThroughTheMenuKeepTheTemplate) {
    const std::filesystem::path file = m_root / "drives" / "c" / "p.t2a";
    Run({L"tab 4", L"set 1008 5", L"set 1007 KONTUR", L"apply", L"tab 4", L"mouse . rdown 3 3",
         L"choose 57604", L"C:\\p.t2a", L"ok"});
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Data("Layer\\Pen2Layer", "5"), "<none>");
    // Loading the file and saving it to the registry: the template stays.
    Run({L"mouse . rdown 3 3", L"choose 57601", L"C:\\p.t2a", L"tab 7", L"show", L"mouse . rdown 3 3",
         L"choose 32772", L"Yes", L"ok"});
    EXPECT_EQ(Data("Layer\\Pen2Layer", "5"), "KONTUR");
    EXPECT_EQ(Data("", "Template"), "corvane2006.dwt");
    // The page shows the template that the save stored, not an empty name.
    EXPECT_NE(ed::session().transcript().find(L"1022   edit           = \"corvane2006.dwt\""),
              std::wstring::npos);
}

TEST_F(T2dPages, AnEmptyTemplateNameIsRefusedAndNothingIsWritten) {
    ed::session().clearTranscript();
    Run({L"tab 7", L"set 1022 x.dwt", L"apply", L"set 1022 ", L"ok", L"OK", L"show", L"cancel", L"No"});
    const std::wstring& shown = ed::session().transcript();
    EXPECT_NE(shown.find(L"Bitte geben Sie den Namen der Vorlagendatei an."), std::wstring::npos) << shown;
    // The dialog stayed open on the page after the refusal.
    EXPECT_NE(shown.find(L"1022   edit           = \"\""), std::wstring::npos) << shown;
    EXPECT_EQ(Data("", "Template"), "corvane2006.dwt");
}

TEST_F(T2dPages, InfoPageOffersTheProfileMenuToo) {
    Run({L"tab 4", L"set 1008 5", L"set 1007 KONTUR", L"apply", L"tab 4", L"mouse . rdown 3 3",
         L"choose 57604", L"C:\\p.t2a", L"ok"});
    ASSERT_EQ(Data("Layer\\Pen2Layer", "5"), "<none>");
    // From the Info page: the file loaded, then written to the registry.
    ed::session().clearTranscript();
    Run({L"tab 0", L"mouse . rdown 3 3", L"choose 57601", L"C:\\p.t2a", L"tab 0", L"mouse . rdown 3 3",
         L"choose 32772", L"Yes", L"ok"});
    EXPECT_EQ(ed::session().transcript().find(L"No control"), std::wstring::npos);
    EXPECT_EQ(Data("Layer\\Pen2Layer", "5"), "KONTUR");
}

} // namespace
