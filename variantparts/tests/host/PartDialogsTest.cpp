// The management, options, information and properties dialogs.
#include <cmath>
#include <string>

#include "KmdHostFixture.h"
#include "db/AcDbBlockReference.h"
#include "kmdhost/BrvBridge.h"
#include "kmdhost/InfoDialogs.h"
#include "kmdhost/ManageDialogs.h"
#include "kmdhost/Placement.h"
#include "win/TextCodec.h"

// Plays scripted users against the part dialogs: a test queues input lines, calls a dialog that
// takes them as its answers, then checks the return code, the transcript and the drawing. The
// properties test needs a real entity, so PlacePart builds one through drawing commands and
// Elevation reads the outcome back from the database. Input queue, transcript and system variables
// are shared by the calls of a test, so the lines must be queued before the call, and the
// transcript is cleared where earlier output would blur a search.
class PartDialogsTest : public KmdHostTest {
protected:
    void Push(std::initializer_list<const wchar_t*> lines) {
        for (const wchar_t* l : lines)
            m_input.push(l);
    }
    // A block reference at elevation z, named in `out`.
    void PlacePart(double z, ads_name out) {
        m_input.push(L"_line").push(L"0,0,0").push(L"10,0,0").enter();
        m_input.push(L"._block").push(L"$KMDTEIL").push(L"0,0").push(L"ALL").enter();
        // to_wstring writes six decimals, so -0.5 becomes "5,5,-0.500000"; the elevations used
        // here have two at most and lose nothing.
        const std::wstring at = L"5,5," + std::to_wstring(z);
        // The three empty answers accept the defaults for scale and rotation.
        m_input.push(L"._-insert").push(L"$KMDTEIL").push(at.c_str()).enter().enter().enter();
        run();
        // Gives the reference only because run() has worked off the queue and the insert was the
        // last command to add an entity.
        acdbEntLast(out);
    }
    double Elevation(const ads_name e) {
        AcDbObjectId id;
        acdbGetObjectId(id, e);
        AcDbBlockReference* r = nullptr;
        // -1000 lies far from every expected elevation, so a failed open cannot pass for a part at
        // 0.
        if (acdbOpenObject(r, id, AcDb::kForRead) != Acad::eOk) return -1000;
        const double z = r->position().z;
        r->close();
        return z;
    }
    short Echo() {
        resbuf rb{};
        acedGetVar(L"CMDECHO", &rb);
        return rb.resval.rint;
    }
};

TEST_F(PartDialogsTest, ManagementAndOptionStatuses) {
    struct Case {
        std::initializer_list<const wchar_t*> input;
        int manage;
        int options;
    };
    // Each script goes to both dialogs. A button that belongs to the other dialog ends like the
    // empty script, with -1; "ok" counts as "make" in the management dialog but chooses nothing in
    // the options.
    const Case cases[] = {
        {{L"press make"}, 1, -1},
        {{L"press edit"}, 2, -1},
        {{L"press prop"}, 3, -1},
        {{L"press hide"}, 4, -1},
        {{L"press cancel"}, -1, -1},
        {{L"ok"}, 1, -1},
        {{L"^C"}, -1, -1},
        {{}, -1, -1},
        {{L"press ltypes"}, -1, 1},
        {{L"press attribs"}, -1, 2},
        {{L"press language"}, -1, 3},
    };
    for (const Case& c : cases) {
        Push(c.input);
        const int manage = ManageDialog();
        // Queued again because the first dialog has used up its copy.
        Push(c.input);
        const int options = OptionsDialog();
        // The empty script has no first element to read, so it needs a name of its own.
        const std::wstring first = c.input.size() ? *c.input.begin() : L"(end)";
        EXPECT_EQ(manage, c.manage) << first;
        EXPECT_EQ(options, c.options) << first;
    }
    // With the companion base module only the attribute names can be chosen.
    ASSERT_TRUE(LoadCompanion(L"BRVBASE"));
    BrvBridgeResetForTests(); // the answer is kept for the process
    ASSERT_EQ(BaseModuleMissing(), 0);
    ed::session().clearTranscript();
    // The two disabled tiles come first: were either press accepted, the result would be 1 or 3
    // instead of 2.
    Push({L"press ltypes", L"press language", L"press attribs"});
    EXPECT_EQ(OptionsDialog(), 2);
    EXPECT_NE(transcript().find(L"Tile ltypes is disabled"), std::wstring::npos);
    EXPECT_NE(transcript().find(L"Tile language is disabled"), std::wstring::npos);
    ASSERT_EQ(acedArxUnload(L"BRVBASE"), RTNORM);
}

TEST_F(PartDialogsTest, InformationDialog) {
    Push({L"show", L"ok"});
    EXPECT_EQ(InfoDialog(), 1);
    const std::wstring t = transcript();
    for (const wchar_t* line : {L"\"Vertrieb: \"", L"\"Wexmoor Software Entwicklungs GmbH\"",
                                L"\"Plattform/uebergreifendes Variantensystem.\"", L"\"OK\""})
        EXPECT_NE(t.find(line), std::wstring::npos) << line;
    // Cancelling is no separate outcome here; it returns 1 just as OK does.
    m_input.cancel();
    EXPECT_EQ(InfoDialog(), 1);
}

TEST_F(PartDialogsTest, RegionsOfElevationsAndTexts) {
    struct Elevation {
        double z;
        int region;
    };
    // Regions are hundredths of the elevation, clamped to -99..99: 3 gives 300 and so 99. Further
    // digits are cut, 0.123 to 12, yet 0.29 must give 29 although 0.29 * 100 is slightly below 29
    // in floating point.
    for (const Elevation& c :
         {Elevation{-0.5, -50}, Elevation{3, 99}, Elevation{-3, -99}, Elevation{0.123, 12},
          Elevation{0.29, 29}, Elevation{-0.07, -7}, Elevation{0.99, 99}, Elevation{0, 0}})
        EXPECT_EQ(RegionOfElevation(c.z), c.region) << c.z;
    // Every region stored as its elevation reads back as itself, in the
    // properties dialog and in the main dialog's edit mode.
    for (int region = -99; region <= 99; ++region) {
        EXPECT_EQ(RegionOfElevation(region * 0.01), region);
        EXPECT_EQ(RegionOfEditedZ(region * 0.01), region);
    }
    // Cut, not rounded: 12.7 hundredths stay 12.
    EXPECT_EQ(RegionOfEditedZ(0.127), 12);
    EXPECT_EQ(RegionOfEditedZ(std::nan("")), 0);
    struct Text {
        const wchar_t* text;
        int region;
    };
    // 17 is the fallback and comes back for null, empty or partly numeric text, so "12x" is not
    // read as 12. Blanks around a number are allowed, and numbers out of range are clamped rather
    // than refused.
    for (const Text& c : {Text{L"-5", -5}, Text{L"abc", 17}, Text{L"999", 99}, Text{L"-999", -99},
                          Text{L"12x", 17}, Text{L"", 17}, Text{L" 42 ", 42}, Text{nullptr, 17}})
        EXPECT_EQ(RegionOfText(c.text, 17), c.region) << (c.text ? c.text : L"(null)");
}

TEST_F(PartDialogsTest, PropertiesChangeTheElevation) {
    struct Case {
        double z;
        std::initializer_list<const wchar_t*> input;
        double after;
    };
    // OK alone already writes the clamped region back, so a part at 3 drops to 0.99. A refused
    // text keeps the last valid region: the slider's -40 survives "1x" and ends as -0.4. Cancel
    // drops the typed 7.
    const Case cases[] = {
        {-0.5, {L"ok"}, -0.5},
        {3, {L"ok"}, 0.99},
        {0.29, {L"ok"}, 0.29},
        {0, {L"set regionedb -5", L"ok"}, -0.05},
        {0.2, {L"set regionedb abc", L"ok"}, 0.2},
        {0.2, {L"set regionedb 999", L"show", L"ok"}, 0.99},
        {0.2, {L"set regionsld -40", L"set regionedb 1x", L"ok"}, -0.4},
        {0.2, {L"set regionedb 7", L"cancel"}, 0.2},
    };
    for (const Case& c : cases) {
        ads_name part;
        PlacePart(c.z, part);
        resbuf echo{};
        echo.restype = RTSHORT;
        // Echo is switched on beforehand so that a run leaving it off shows in the check below.
        echo.resval.rint = 1;
        acedSetVar(L"CMDECHO", &echo);
        ed::session().clearTranscript();
        Push(c.input);
        EXPECT_EQ(PropertiesRun(part), 1);
        EXPECT_NEAR(Elevation(part), c.after, 1e-12) << c.z << " " << *c.input.begin();
        EXPECT_EQ(Echo(), 1);
        bool refused = false; // a typed text that is no number
        for (const wchar_t* typed : c.input)
            refused = refused || std::wstring(typed) == L"set regionedb abc" ||
                      std::wstring(typed) == L"set regionedb 1x";
        EXPECT_EQ(transcript().find(L"Bitte eine ganze Zahl eingeben.") != std::wstring::npos, refused)
            << *c.input.begin();
        // Singles out the "999" row; the part that starts at 3 also ends at 0.99, but its script
        // has no "show" to list the tiles.
        if (c.after == 0.99 && c.z == 0.2) {
            // Both region tiles show the clamped value.
            EXPECT_NE(transcript().find(L"regionedb  edit_box \"Ebene\" = \"99\""), std::wstring::npos)
                << win::WideToUtf8(transcript());
            EXPECT_NE(transcript().find(L"regionsld  slider = \"99\""), std::wstring::npos);
        }
    }
    // A part without attributes: nothing for the attribute editor, and no
    // input error from trying.
    ads_name part;
    PlacePart(0, part);
    // Counted after placing the part, so only errors raised by the dialog run make a difference.
    const int errors = ed::session().errorCount();
    ed::session().clearTranscript();
    Push({L"show", L"cancel"});
    EXPECT_EQ(PropertiesRun(part), 1);
    EXPECT_NE(transcript().find(L"attribs  button \"Attribute\" (disabled)"), std::wstring::npos)
        << transcript();
    EXPECT_EQ(transcript().find(L"no attributes"), std::wstring::npos) << transcript();
    EXPECT_EQ(ed::session().errorCount(), errors);
}
