// Command-line messages, alerts, the progress meter and support files.
#include <fstream>

#include "EdFixture.h"
#include "ed/DocState.h"
#include "ed/ProgressMeter.h"
#include "ed/SupportPath.h"

namespace {

using EdMessages = EdTest;

TEST_F(EdMessages, PrintfAlertAndPrompt) {
    // The host's wide formats: %s is a wide text, %hs and %S narrow ones.
    acutPrintf(L"\n%s: %d %.2f", L"Count", 3, 2.5);
    acedPrompt(L"\nDone.");
    acedAlert(L"Attention");
    // The alert is written as a line of its own between asterisks, with a line break before and
    // after it.
    EXPECT_EQ(transcript(), L"\nCount: 3 2.50\nDone.\n** Attention **\n");
    // The session and the document each keep a transcript. Both are cleared together, since the
    // two are compared with each other further down.
    ed::session().clearTranscript();
    ed::docState(m_doc).transcript.clear();
    // The cast matters: shifting a plain int by 40 places would be undefined, and %I64d reads a
    // 64-bit argument. The width in %-4s pads "ab" on the right to four characters.
    acutPrintf(L"%hs|%S|%c|%-4s|%I64d|%%", "narrow", "also", L'w', L"ab", static_cast<long long>(1) << 40);
    EXPECT_EQ(transcript(), L"narrow|also|w|ab  |1099511627776|%");
    ed::session().clearTranscript();
    ed::docState(m_doc).transcript.clear();
    acedPrompt(L"\nDone.");
    acedAlert(L"Attention");
    size_t before = transcript().size();
    std::wstring big(5000, L'x');
    acutPrintf(L"%s", big.c_str());
    EXPECT_EQ(transcript().size(), before + 5000u) << "long texts are not cut";
    EXPECT_EQ(ed::docState(m_doc).transcript, transcript()) << "the document keeps its own transcript";

    // The 8-bit alert takes the ANSI code page.
    ed::session().clearTranscript();
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow, and "e" is one. The bytes F6, DF and 80 become the two German letters and the euro
    // sign.
    acedAlert("Gr\xF6\xDF"
              "e \x80");
    EXPECT_EQ(transcript(), L"\n** Gr\u00F6\u00DFe \u20AC **\n");
}

TEST_F(EdMessages, ProgressMeterClampsAndRestores) {
    ed::ProgressMeter& m = ed::ProgressMeter::instance();
    EXPECT_EQ(acedSetStatusBarProgressMeter(L"Loading", 0, 0), -1) << "an empty range is refused";
    ASSERT_EQ(acedSetStatusBarProgressMeter(L"Loading", 0, 10), 0);
    acedSetStatusBarProgressMeterPos(5);
    // The bar is 20 places wide, so position 5 of 10 fills 10 of them.
    EXPECT_EQ(m.bar(), L"Loading [##########          ] 50%");
    acedSetStatusBarProgressMeterPos(99);
    EXPECT_EQ(m.position(), 10);
    // Moves the meter back from its end, so that the 10 found after the restore comes from
    // acedRestoreStatusBar and not from the clamped call above.
    acedSetStatusBarProgressMeterPos(3);
    acedRestoreStatusBar();
    EXPECT_EQ(m.position(), 10) << "the last line shows the work whole";
    EXPECT_FALSE(m.active());
    EXPECT_EQ(acedSetStatusBarProgressMeterPos(1), -1);
}

TEST_F(EdMessages, FindFileOnTheSupportPath) {
    std::filesystem::path support = m_root / "drives" / "c" / "Support";
    std::filesystem::create_directories(support);
    std::ofstream(support / "Corvane.lin") << "*X\n";
    // The entry and the name looked for differ in case from the folder and file on disk. The path
    // found is spelled as on disk.
    ed::supportPath().push_back(L"C:\\support");
    ACHAR found[1024];
    EXPECT_EQ(acedFindFile(L"corvane.lin", found, 1024), RTNORM);
    EXPECT_STREQ(found, L"C:\\Support\\Corvane.lin");
    EXPECT_EQ(acedFindFile(L"missing.lin", found, 1024), RTERROR);
    EXPECT_EQ(acedFindFile(L"corvane.lin", found, 5), RTERROR) << "a buffer too small";
    // The support path is shared by reference, so the added entry is taken off again.
    ed::supportPath().pop_back();
    EXPECT_FALSE(acedGetCurViewportObjectId().isNull());
}

} // namespace

namespace {

TEST_F(EdMessages, FileDialogsReadTypedNames) {
    std::filesystem::create_directories(m_root / "drives" / "c" / "temp");
    std::ofstream(m_root / "drives" / "c" / "temp" / "old.dwg") << "x";
    // These answers serve three dialogs in turn: the first two go to the open dialog, "new part"
    // to the first save dialog, and the last three to the second one.
    m_input.push(L"C:\\temp\\missing")
        .push(L"C:\\temp\\old")
        .push(L"new part")
        .push(L"old")
        .push(L"n")
        .cancel();
    resbuf rb{};
    ASSERT_EQ(acedGetFileD(L"Open drawing", L"", L"dwg", 0, &rb), RTNORM);
    EXPECT_STREQ(rb.resval.rstring, L"C:\\temp\\old.dwg") << "a missing file is asked again";
    // The string returned in rb is the caller's to free. Hanging it on a buffer from acutNewRb
    // lets acutRelRb release both, while rb itself lives on the stack.
    resbuf* own = acutNewRb(RTSTR);
    own->resval.rstring = rb.resval.rstring;
    acutRelRb(own);

    resbuf* list = nullptr;
    ASSERT_EQ(acedGetFileNavDialog(L"Save symbol", L"C:\\temp", L"dwg", L"CRVN:SaveSymbol", 1 | 16, &list),
              RTNORM);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->restype, RTSTR);
    EXPECT_STREQ(list->resval.rstring, L"C:\\temp\\new part.dwg");
    acutRelRb(list);
    // An existing file is confirmed; "No" asks again, Esc cancels.
    EXPECT_EQ(acedGetFileNavDialog(L"Save symbol", L"C:\\temp", L"dwg", L"CRVN:SaveSymbol", 1 | 16, &list),
              RTCAN);
    // The cancelled dialog resets the pointer, which until then still held the chain released
    // above.
    EXPECT_EQ(list, nullptr);
}

} // namespace

#include "db/AcDbMText.h"

namespace {

TEST_F(EdMessages, MTextEditorTakesTheTypedContents) {
    AcDbMText text;
    text.setContents(L"old");
    // The three answers are used up by three calls: a text with blanks taken whole, a bare Enter,
    // and a cancel.
    m_input.push(L"new text with blanks").enter().cancel();
    EXPECT_EQ(acedEditMTextInteractive(&text), RTNORM);
    EXPECT_EQ(text.contentsConst(), L"new text with blanks");
    EXPECT_EQ(acedEditMTextInteractive(&text), RTNORM);
    EXPECT_EQ(text.contentsConst(), L"new text with blanks") << "Enter keeps";
    EXPECT_EQ(acedEditMTextInteractive(&text), RTCAN);
}

} // namespace
