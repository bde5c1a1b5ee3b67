// DCL dialogs: a file with prototypes, clusters and callbacks driven from
// the queue; damaged files fail to load without harm.
#include <sys/stat.h>

#include "UiFixture.h"

#include "ui/DclDialog.h"
#include "ui/DclParser.h"
#include "ui/adsdlg.h"
#include "win/CodePage.h"
#include "win/Environment.h"
#include "win/WinFile.h"
#include "win/WinGdi.h"
#include "win/TextCodec.h"
#include "win/EnvVars.h"

namespace {

// my_edit is a prototype whose attributes a use can override: pattern_custom raises the limit from
// 12 to 2035, while hatch_scale keeps 12. The radio buttons' keys serve as the values of their
// cluster pattern_type.
const char* kHatchDcl = R"(// hatch dialog
@include "base.dcl"
my_edit : edit_box { edit_width = 10; edit_limit = 12; }

HatchPat : dialog {
  label = "Schraffur";
  : boxed_radio_row {
    key = "pattern_type";
    label = "Typ";
    : radio_button { key = "0"; label = "Muster"; value = "1"; }
    : radio_button { key = "1"; label = "Benutzer"; }
    : radio_button { key = "2"; label = "Eigenes"; }
  }
  : popup_list { key = "pattern_name"; }
  : my_edit { key = "pattern_custom"; edit_limit = 2035; }
  : my_edit { key = "hatch_scale"; label = "Faktor"; }
  : toggle { key = "d_hatch"; label = "Doppelt"; }
  : image_button { key = "pattern_img"; width = 10; aspect_ratio = 1.0; color = 0; }
  : slider { key = "level"; min_value = -99; max_value = 99; }
  : list_box { key = "rows"; list = "a\nb\nc"; multiple_select = true; }
  spacer_1;
  ok_cancel_help;
}
Other : dialog { ok_only; }
)";

struct Seen {
    std::vector<std::wstring> calls;
    int done = 0;
};
// The callbacks are plain functions without captured state, so they reach the running test's
// record through this pointer. It must be set before a callback runs and must not outlive the Seen
// object on the test's stack.
Seen* gSeen = nullptr;

// Notes a call as key=value/reason. Choosing row 2 of pattern_name gives "pattern_name=2/1", and
// the double click on row 1 of rows gives "rows=1/4".
void Record(ads_callback_packet* p) {
    wchar_t key[64];
    ads_get_attr_string(p->tile, L"key", key, 64);
    gSeen->calls.push_back(std::wstring(key) + L"=" + p->value + L"/" + std::to_wstring(p->reason));
}

// The cluster passes the key of the chosen button as its value. With "2" the name list is disabled
// and the custom edit enabled; with "0" it is the reverse, and with "1" both are disabled.
void OnType(ads_callback_packet* p) {
    Record(p);
    const bool pattern = std::wstring(p->value) == L"0";
    ads_mode_tile(p->dialog, L"pattern_name", pattern ? MODE_ENABLE : MODE_DISABLE);
    ads_mode_tile(p->dialog, L"pattern_custom", std::wstring(p->value) == L"2" ? MODE_ENABLE : MODE_DISABLE);
}

// Reads the tiles before ending the dialog, because its handle no longer answers afterwards. The
// length passed counts the terminator: 5 leaves room for "MYPA" out of "MYPATTERN", although the
// buffer itself is larger.
void OnAccept(ads_callback_packet* p) {
    Record(p);
    wchar_t v[21];
    ads_get_tile(p->dialog, L"hatch_scale", v, 21);
    gSeen->calls.push_back(std::wstring(L"scale:") + v);
    ads_get_tile(p->dialog, L"pattern_custom", v, 5); // cut to 4 characters
    gSeen->calls.push_back(std::wstring(L"custom:") + v);
    ads_done_dialog(p->dialog, DLGOK);
}

class UiDclTest : public UiTest {
protected:
    // A failed assertion in this helper only leaves the helper; the calling test goes on.
    void Write(const wchar_t* name, std::string_view text) {
        FILE* f = _wfopen(name, L"wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

} // namespace

TEST_F(UiDclTest, DialogWithCallbacksClustersListsAndImages) {
    Write(L"C:\\tvx2dwg.dcl", kHatchDcl);
    Seen seen;
    gSeen = &seen;
    int id = -1;
    ASSERT_EQ(ads_load_dialog(L"C:\\tvx2dwg.dcl", &id), RTNORM);
    ads_hdlg h = nullptr;
    ASSERT_EQ(ads_new_dialog(L"HatchPat", id, NULLCB, &h), RTNORM);
    // A name the file does not contain gives RTERROR. The dialog is then opened again, so the
    // calls below work on a handle from a successful open.
    EXPECT_EQ(ads_new_dialog(L"Missing", id, NULLCB, &h), RTERROR);
    ASSERT_EQ(ads_new_dialog(L"HatchPat", id, NULLCB, &h), RTNORM);
    for (const wchar_t* k : {L"pattern_name", L"d_hatch", L"rows", L"level", L"pattern_img"}) {
        ads_action_tile(h, k, Record);
    }
    ads_action_tile(h, L"pattern_type", OnType);
    ads_action_tile(h, L"accept", OnAccept);

    wchar_t v[64];
    // The cluster starts at "0" because that button carries value = "1" in the file.
    ASSERT_EQ(ads_get_tile(h, L"pattern_type", v, 64), RTNORM);
    EXPECT_STREQ(v, L"0");
    // ads_add_list takes no handle: its rows go to the list opened here until ads_end_list. The
    // selection "1" is set after that, when the row it names exists.
    ASSERT_EQ(ads_start_list(h, L"pattern_name", LIST_NEW, 0), RTNORM);
    for (const wchar_t* n : {L"ANSI31", L"ANSI32", L"BRICK"}) {
        ads_add_list(n);
    }
    ads_end_list();
    ads_set_tile(h, L"pattern_name", L"1");
    ads_set_tile(h, L"hatch_scale", L"1.000000");
    short cx = 0;
    short cy = 0;
    ASSERT_EQ(ads_dimensions_tile(h, L"pattern_img", &cx, &cy), RTNORM);
    // A width of 10 gives 60 pixels, and the aspect ratio of 1.0 makes the height the same.
    EXPECT_EQ(cx, 60);
    EXPECT_EQ(cy, 60);
    ads_start_image(h, L"pattern_img");
    // The fill lays the dialog's background colour, then the vector draws a red diagonal over it.
    // The pixel checks at the end of this part rely on that: (5, 5) lies on the diagonal and (5,
    // 6) beside it.
    ads_fill_image(0, 0, cx, cy, -15);
    ads_vector_image(0, 0, cx - 1, cy - 1, 1);
    ads_slide_image(0, 0, cx, cy, L"acad(ANSI32)");
    ads_end_image();

    // The order matters. Choosing type 2 disables pattern_name, so the next select is refused;
    // type 9 does not exist and is the second error. Level 500 is clamped to the slider's maximum
    // of 99.
    for (const wchar_t* l : {L"set pattern_name 2", L"set pattern_type 2", L"select pattern_name 0",
                             L"set pattern_custom MYPATTERN", L"set hatch_scale 2.5", L"press d_hatch",
                             L"set level 500", L"select rows 0 2", L"dblclick rows 1",
                             L"press pattern_img 3 4", L"set pattern_type 9", L"show", L"ok"}) {
        m_input.push(l);
    }
    // Starts at a value the checks do not expect, so DLGOK must come from the call.
    int status = -5;
    ASSERT_EQ(ads_start_dialog(h, &status), RTNORM);
    EXPECT_EQ(status, DLGOK);
    // The refused actions leave no entry, nor do the two edits, which have no callback. The last
    // two entries are added by OnAccept.
    const std::vector<std::wstring> expected = {
        L"pattern_name=2/1", L"pattern_type=2/1", L"d_hatch=1/1", L"level=99/1", L"rows=0 2/1",
        L"rows=1/4",         L"pattern_img=/1",   L"accept=/1",   L"scale:2.5",  L"custom:MYPA"};
    EXPECT_EQ(seen.calls, expected);
    // The list was disabled by choosing type 2; the custom text stopped at the edit limit of 2035.
    EXPECT_NE(transcript().find(L"Tile pattern_name is disabled"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"No radio button 9 in pattern_type"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"pattern_type  boxed_radio_row \"Typ\" = \"2\""), std::wstring::npos);
    EXPECT_EQ(inputErrors(), 2);
    // The handle is gone after the dialog.
    EXPECT_EQ(ads_get_tile(h, L"hatch_scale", v, 64), RTERROR);
    const ui::dcl::ImageRecord* img = ui::dcl::LastImage(L"pattern_img");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->slides, std::vector<std::wstring>{L"acad(ANSI32)"});
    EXPECT_EQ(img->pixels.pixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(img->pixels.pixel(5, 6), GetSysColor(COLOR_BTNFACE));

    // Cancel without a callback ends with status 0; the end of the input too.
    ads_hdlg h2 = nullptr;
    // One loaded file serves several dialogs in turn; its id stays usable until ads_unload_dialog,
    // after which opening by it fails.
    ASSERT_EQ(ads_new_dialog(L"HatchPat", id, NULLCB, &h2), RTNORM);
    m_input.cancel();
    ASSERT_EQ(ads_start_dialog(h2, &status), RTNORM);
    EXPECT_EQ(status, DLGCANCEL);
    ASSERT_EQ(ads_new_dialog(L"Other", id, NULLCB, &h2), RTNORM);
    m_input.enter();
    ASSERT_EQ(ads_start_dialog(h2, &status), RTNORM);
    EXPECT_EQ(status, DLGOK);
    EXPECT_EQ(ads_unload_dialog(id), RTNORM);
    EXPECT_EQ(ads_new_dialog(L"Other", id, NULLCB, &h2), RTERROR);
    // The record is about to go out of scope, so the pointer to it is cleared.
    gSeen = nullptr;
}

TEST_F(UiDclTest, MalformedFilesFailToLoad) {
    const std::vector<std::pair<const char*, const wchar_t*>> cases = {
        {"d : dialog { key = \"a\" }", L"line 1: ';' expected"},
        {"d : dialog { : nosuchtile { } }", L"unknown tile type \"nosuchtile\""},
        {"d : dialog { label = \"open string; }", L"a string is not closed"},
        {"d : dialog {\n : row {\n", L"line 3: '}' missing"},
        {"d dialog {}", L"':' expected"},
        {"d : dialog { = 5; }", L"unexpected character"},
    };
    // The transcript is cleared for each file, so a message found belongs to that file. The id
    // starts at 7 to show that a failed load sets it to -1.
    for (const auto& [text, message] : cases) {
        Write(L"C:\\bad.dcl", text);
        ed::session().clearTranscript();
        int id = 7;
        EXPECT_EQ(ads_load_dialog(L"C:\\bad.dcl", &id), RTERROR) << text;
        EXPECT_EQ(id, -1);
        EXPECT_NE(transcript().find(message), std::wstring::npos)
            << text << " -> " << win::WideToUtf8(transcript());
    }
    // Nesting beyond the bound is refused, not followed.
    std::string deep = "d : dialog {";
    for (int i = 0; i < 200; ++i) {
        deep += ": row {";
    }
    Write(L"C:\\deep.dcl", deep);
    int id = 0;
    EXPECT_EQ(ads_load_dialog(L"C:\\deep.dcl", &id), RTERROR);
    EXPECT_EQ(ads_load_dialog(L"C:\\nowhere.dcl", &id), RTERROR);
    // A file larger than any dialog file: refused at its first megabyte, in one line naming it.
    Write(L"C:\\big.dcl", "d : dialog { ok_only; }\n//" + std::string(1u << 20, 'x'));
    ed::session().clearTranscript();
    // The dialog at the start of the file is complete, and the filler after it is a comment, so
    // only the size can be the reason for the refusal.
    EXPECT_EQ(ads_load_dialog(L"C:\\big.dcl", &id), RTERROR);
    EXPECT_EQ(transcript(),
              L"\nError in dialog file \"C:\\big.dcl\": the file is too large (more than 1048576 bytes).\n");
    // A FIFO of the name is refused at once, never waited on.
    ASSERT_EQ(::mkfifo(win::MapPath(L"C:\\fifo.dcl").c_str(), 0600), 0);
    ed::session().clearTranscript();
    // No process holds the pipe open for writing, so an ordinary blocking open for reading would
    // hang the test here.
    EXPECT_EQ(ads_load_dialog(L"C:\\fifo.dcl", &id), RTERROR);
    EXPECT_EQ(transcript(), L"\nCannot read dialog file \"C:\\fifo.dcl\".\n");

    // Found through the support path, with or without the extension.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\support", nullptr));
    Write(L"C:\\support\\x.dcl", "x : dialog { ok_only; }");
    // The path is a list separated by semicolons. Its first folder is not created here, so the
    // search has to go on to the second.
    win::SetEnv(L"ACAD", L"C:\\nothing;C:\\support");
    EXPECT_EQ(ads_load_dialog(L"x", &id), RTNORM);
    EXPECT_EQ(ads_load_dialog(L"x.dcl", &id), RTNORM);
    // Removed so that later tests in this process do not search the folder.
    win::UnsetEnv(L"ACAD");
}

namespace {

// Prototypes count with the tiles they expand to: a few hundred bytes that
// would expand to billions of tiles, or nest beyond the bound, are refused.
TEST(DclPrototypeLimits, ExpandedTilesAndDepthAreBounded) {
    struct Case {
        const char* what;
        std::string text;
        const wchar_t* message;
    };
    // p0 holds two texts and each further level uses the one before it twice, so p40 would expand
    // to 2 to the power of 41 texts. The source itself stays small, so its length gives no
    // warning.
    std::string doubling = "p0 : row { : text { label = \"x\"; } : text { } }\n";
    std::string deep = "q0 : row { }\n";
    std::string chain = "c0 : row { }\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i), prev = std::to_string(i - 1);
        doubling += "p" + n + " : row { : p" + prev + " { } : p" + prev + " { } }\n";
    }
    // Each level adds one tile only, so the total stays near a hundred and the depth is what
    // exceeds the bound.
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i), prev = std::to_string(i - 1);
        deep += "q" + n + " : column { : q" + prev + " { } }\n";
    }
    // No dialog uses this chain, so the refusal has to come while the prototypes themselves are
    // being read.
    for (int i = 1; i <= 5000; ++i) {
        const std::string n = std::to_string(i), prev = std::to_string(i - 1);
        chain += "c" + n + " : row { : c" + prev + " { } }\n";
    }
    const Case cases[] = {
        {"doubling", doubling + "d : dialog { : p40 { } }", L"too many tiles"},
        {"deep", deep + "d : dialog { : q100 { } }", L"tiles nested too deeply"},
        {"chain", chain, L"tiles nested too deeply"},
    };
    for (const Case& c : cases) {
        ui::dcl::DclFile file;
        const auto result =
            ui::dcl::ParseDcl(std::span<const std::uint8_t>(
                                  reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()),
                              file);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(result.message.find(c.message), std::wstring::npos)
            << c.what << ": " << win::WideToUtf8(result.message);
    }
    // Within the bounds the same shapes load.
    const std::string small =
        "p0 : row { : text { } }\np1 : row { : p0 { } : p0 { } }\nd : dialog { : p1 { } }";
    ui::dcl::DclFile file;
    EXPECT_TRUE(ui::dcl::ParseDcl(std::span<const std::uint8_t>(
                                      reinterpret_cast<const std::uint8_t*>(small.data()), small.size()),
                                  file)
                    .ok);
    ASSERT_EQ(file.dialogs.count(L"d"), 1u);
    // The dialog's one child is the expanded p1, whose two children are the expanded p0 rows.
    EXPECT_EQ(file.dialogs[L"d"].children.at(0).children.size(), 2u);
}

} // namespace
