/*
 * Checks CvAcadDbConfig's registry settings, library file lookup, colour to lineweight conversion
 * and default group attributes. A test first puts registry values, environment variables or an
 * installation in place, then asks the getters, and often looks at the registry again to tell a
 * default that was only returned from one that was stored. Single settings are read through a
 * local object. TheConfigMgr() keeps one object whose start flags are read once, so whatever they
 * depend on has to be there before its first call.
 */
#include "cvacaddb/CvAcadDbConfig.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ConvTreeKey.h"
#include "cvacaddb/CRVNInputPointFilter.h"
#include "install/CorvaneInstall.h"
#include "cvacaddb/CvMessages.h"
#include "CvdbTestRoot.h"
#include "ed/AcadAppInfo.h"
#include "ui/MessageBoxLog.h"
#include "win/Environment.h"
#include "win/EnvVars.h"
#include "win/WinPath.h"

namespace {

namespace fs = std::filesystem;
using cvdbtest::kConvTree;
using cvdbtest::kProductKey;
using cvdbtest::kUserRoot;

// Ends with a backslash, so file names are joined to it directly.
const std::wstring kLibPath = L"C:\\Program Files\\Wexmoor\\Corvane 2024\\lib\\Q9Z4\\";

// Adds the default installation to the root fixture. A test that does not call Install runs
// without product key, library folder and message catalogue, and several rely on that.
class CvdbConfig : public cvdbtest::ServicesRoot {
protected:
    // Returns nothing because ASSERT needs that. A failure here leaves only this helper, and the
    // calling test goes on.
    void Install() {
        ASSERT_EQ(cvinstall::EnsureDefaultInstallation().outcome, cvinstall::InstallOutcome::LaidOut);
    }
    // Makes a null pointer visible as "<null>", so that it differs from an empty text. It also
    // copies the text, which matters because the getters share one buffer.
    static std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : L"<null>"; }
};

// --- creation, catalogue and start flags ---------------------------------------------

TEST_F(CvdbConfig, MissingProductKeyIsReportedAndTheHostGoesOn) {
    // Differs from the default on purpose: the flag is still 1 at the end, which shows that the
    // stored 0 is not taken over without a catalogue.
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"GroupAuditMode", 0);
    CvAcadDbConfig* config = TheConfigMgr();
    ASSERT_NE(config, nullptr);
    // Repeated calls give the same object, so the messages below come from a single creation.
    EXPECT_EQ(TheConfigMgr(), config);
    const std::wstring& out = ed::session().transcript();
    EXPECT_NE(
        out.find(L"Q9Z4 Error:\nHKEY_LOCAL_MACHINE\\" + kProductKey + L"\nKey kann nicht geöffnet werden."),
        std::wstring::npos)
        << fs::path(out).string();
    EXPECT_NE(out.find(L"Datei \"cvacaddb.txt\" nicht gefunden."), std::wstring::npos);
    EXPECT_EQ(config->ProductInstPath(), L"");
    EXPECT_EQ(config->ProductLibPath(), L"");
    // The version does not depend on the product key and is there even when the key cannot be
    // opened.
    EXPECT_EQ(config->ProductVersion(), L"5.30");
    EXPECT_EQ(config->GetLibPath(L"cvacaddb.txt"), L"");
    // Without a catalogue the texts are the missing-number text, and the start
    // flags keep the values the reactor and the filter start with.
    EXPECT_EQ(TheCvMessageCatalog(), nullptr);
    EXPECT_EQ(CvMessageText(261), L"no message with number 261!");
    EXPECT_EQ(Text(config->GetKMDElementName()), L"no message with number 138!");
    EXPECT_EQ(config->StartFlags().groupAuditMode, 1);
}

TEST_F(CvdbConfig, InstallationGivesTheCatalogueAndStartFlagsReadOnce) {
    // Has to come before the first TheConfigMgr(), which looks for the library folder and the
    // catalogue when it creates the object.
    Install();
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"UseCorvaneScaleForACAD", 1);
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"GroupAuditMode", 0);
    // A number other than 0 or 1: the flag is expected as 1, so the stored 5 is taken as plain on.
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"ShowCorvaneCoordinates", 5);
    SetText(HKEY_CURRENT_USER, kUserRoot, L"ShowCorvaneGroupnames", L"1"); // not a number: ignored
    CvAcadDbConfig* config = TheConfigMgr();
    EXPECT_EQ(ed::session().transcript(), L"");
    EXPECT_EQ(config->ProductLibPath(), kLibPath);
    EXPECT_EQ(CvMessageText(261), L"OK");
    EXPECT_EQ(CvMessageText(309), L"L\u00E4nge:");
    EXPECT_EQ(Text(config->GetKMDJointName()), CvMessageText(136));
    EXPECT_EQ(config->StartFlags().useCorvaneScale, 1);
    EXPECT_EQ(config->StartFlags().groupAuditMode, 0);
    EXPECT_EQ(config->StartFlags().showCoordinates, 1);
    EXPECT_EQ(config->StartFlags().showGroupNames, 0);
    // The cursor aid's two flags start from them.
    EXPECT_TRUE(TheCRVNInputPointFilter()->GetShowCoordinates());
    EXPECT_FALSE(TheCRVNInputPointFilter()->GetShowGroupNames());

    // Changed after the flags were read. The old 0 has to stay, since the flags belong to the
    // start of the process.
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"GroupAuditMode", 1);
    EXPECT_EQ(TheConfigMgr()->StartFlags().groupAuditMode, 0);
}

// --- numbers ------------------------------------------------------------------------------

TEST_F(CvdbConfig, NumbersReadOnlyAsStoredNumbers) {
    CvAcadDbConfig config;
    // Nothing is stored yet, so each value in this block is the getter's own default.
    EXPECT_EQ(config.GetActPropsMask(), 31);
    EXPECT_EQ(config.GetCenterAxisPct(), 30);
    EXPECT_EQ(config.GetLoadCtrls(), 9);
    EXPECT_EQ(config.GetLTScalePatterns(), 2);
    EXPECT_EQ(config.GetSaveCvData(), 1);
    EXPECT_EQ(config.GetCoordTableNrOfLines(), 12);
    EXPECT_EQ(config.GetCoordTableFloatWidthFac(), 5);
    EXPECT_EQ(config.GetGrpCreatePartRefUseExisting(), 0);
    EXPECT_EQ(config.GetGrpRemovePartRefsRecursive(), 1);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot, L"ACTPROPSMASK"), REG_NONE); // defaults are not written

    // A text "1" would read as 49 if the type were ignored.
    SetText(HKEY_CURRENT_USER, kUserRoot, L"CenterAxisPct", L"1");
    EXPECT_EQ(config.GetCenterAxisPct(), 30);
    // A binary value without data, so both its type and its length are wrong; the default of 12
    // lines has to come back.
    SetText(HKEY_CURRENT_USER, kUserRoot + L"\\CoordTable", L"Lines", L"", REG_BINARY, false);
    EXPECT_EQ(config.GetCoordTableNrOfLines(), 12);

    EXPECT_EQ(config.SetCenterAxisPct(45), ERROR_SUCCESS);
    EXPECT_EQ(config.GetCenterAxisPct(), 45);
    // The setter and the getter spell the name differently, but both work on
    // GrpRemovePartRefRecursive in the PartReferences subkey.
    config.SetGrpRemovePartRefRecursive(0);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot + L"\\PartReferences", L"GrpRemovePartRefRecursive"),
              REG_DWORD);
    EXPECT_EQ(config.GetGrpRemovePartRefsRecursive(), 0);
    config.SetCoordTableNrOfLines(40);
    EXPECT_EQ(config.GetCoordTableNrOfLines(), 40);
}

TEST_F(CvdbConfig, LoadCtrlsAlsoRegistersDemandLoading) {
    CvAcadDbConfig config;
    // One call does two things: it stores the number for the user and enters the application below
    // the host's product key for the whole machine. Both are checked.
    EXPECT_EQ(config.SetLoadCtrls(2), ERROR_SUCCESS);
    EXPECT_EQ(config.GetLoadCtrls(), 2);
    const std::wstring app = std::wstring(acrxProductKey()) + L"\\Applications\\CORVANE2024";
    EXPECT_EQ(QueryText(HKEY_LOCAL_MACHINE, app, L"DESCRIPTION"), L"Corvane 2024 Module");
}

// --- texts --------------------------------------------------------------------------------

TEST_F(CvdbConfig, TextGettersShareOneBufferAndReadAnyLength) {
    CvAcadDbConfig config;
    const std::wstring keys = kUserRoot + L"\\Keys";
    // Longer than a usual path buffer of 260 characters, so a read into a fixed buffer of that
    // size would cut it or fail.
    const std::wstring longText(300, L'k');
    SetText(HKEY_CURRENT_USER, keys, L"Angle", longText);
    SetText(HKEY_CURRENT_USER, keys, L"Radius", L"7", REG_DWORD, false); // not a text: default

    EXPECT_EQ(Text(config.GetAngleKey()), longText);
    // The pointer leads into the shared buffer and is good only until the next text getter runs,
    // so it is compared before the radius key is asked for.
    const wchar_t* second = config.GetLengthKey();
    EXPECT_EQ(Text(second), L"L");
    EXPECT_EQ(Text(config.GetRadiusKey()), L"R");
    EXPECT_EQ(Text(config.GetAbsoluteXKey()), L"AX");
    EXPECT_EQ(Text(config.GetCenterlineLayer()), L"AM_7");
    EXPECT_EQ(Text(config.GetConstructionLayer()), L"AM_CL");

    config.SetTrimRelativeKey(L"TR");
    // Null is ignored and does not clear the stored key, so "TR" stays.
    config.SetTrimRelativeKey(nullptr);
    EXPECT_EQ(Text(config.GetTrimRelativeKey()), L"TR");
    // With no value stored the given default comes back, and a null default stays null instead of
    // turning into an empty text.
    EXPECT_EQ(Text(config.ReadRegistryString(HKEY_CURRENT_USER, keys.c_str(), L"Nothing", nullptr)),
              L"<null>");

    config.SetKMDElementName(L"Teil <NAME>");
    EXPECT_EQ(Text(config.GetKMDElementName()), L"Teil <NAME>");
}

TEST_F(CvdbConfig, SymbolPathKeepsTheFolder) {
    CvAcadDbConfig config;
    EXPECT_EQ(Text(config.GetCurSymbolPath()), L"<null>");
    // A name without a folder has nothing to keep, so no value is written at all.
    config.SetCurSymbolPath(L"bare.dwg");
    EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot, L"SymbolPath"), REG_NONE);
    config.SetCurSymbolPath(L"C:\\Symbole\\Normteile\\m8.dwg");
    // The file name is cut off and the closing backslash stays, unlike the Tarvix folder, which is
    // kept without one.
    EXPECT_EQ(Text(config.GetCurSymbolPath()), L"C:\\Symbole\\Normteile\\");
    // A stored empty text is answered like a missing value, with null.
    SetText(HKEY_CURRENT_USER, kUserRoot, L"SymbolPath", L"");
    EXPECT_EQ(Text(config.GetCurSymbolPath()), L"<null>");
}

TEST_F(CvdbConfig, TarvixPathDefaultCacheAndChanges) {
    CvAcadDbConfig config;
    EXPECT_EQ(Text(config.GetHomePath()), L"C:\\Users\\corvane");
    config.SetHomePathTarvix(L"D:\\tvx\\a.tvx"); // no cache yet: nothing
    // The first call finds no value, builds the default below the home folder, stores it in the
    // registry and keeps it in the object. The steps below tell these two places apart.
    EXPECT_EQ(Text(config.GetHomePathTarvix()), L"C:\\Users\\corvane\\Tarvix");
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath"), L"C:\\Users\\corvane\\Tarvix");

    // Changed behind the object's back: GetHomePathTarvix goes on giving its kept text, while
    // GetTarvixPath reads the registry and sees the new one.
    SetText(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath", L"E:\\other");
    EXPECT_EQ(Text(config.GetHomePathTarvix()), L"C:\\Users\\corvane\\Tarvix");
    EXPECT_EQ(Text(config.GetTarvixPath()), L"E:\\other");

    // Now that there is a kept path it is replaced by the file's folder, without the closing
    // backslash. The registry is left alone, as the last check of this test shows.
    config.SetHomePathTarvix(L"D:\\tvx\\a.tvx");
    EXPECT_EQ(Text(config.GetHomePathTarvix()), L"D:\\tvx");
    // A name without a folder leaves the kept path as it was.
    config.SetHomePathTarvix(L"nofolder.tvx");
    EXPECT_EQ(Text(config.GetHomePathTarvix()), L"D:\\tvx");
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath"), L"E:\\other");
}

TEST_F(CvdbConfig, StoredLongTextsAreNeverReplacedByDefaults) {
    // 217 characters in all: 15 for the share, 200 for the folder and 2 for the end.
    const std::wstring longPath = L"\\\\server\\share\\" + std::wstring(200, L'p') + L"\\x";
    SetText(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath", longPath);
    SetText(HKEY_CURRENT_USER, kUserRoot, L"InventorImportIniFile", longPath + L".ini");
    SetText(HKEY_CURRENT_USER, kUserRoot, L"InventorImportTmpDWGFile", longPath + L".dwg");
    CvAcadDbConfig config;
    EXPECT_EQ(Text(config.GetTarvixPath()), longPath);
    EXPECT_EQ(Text(config.GetInventorImportIniFile()), longPath + L".ini");
    EXPECT_EQ(Text(config.GetInventorImportTmpDwgFile()), longPath + L".dwg");
    // Read again from the registry, because a getter that took the long text for missing would
    // have written its default over it.
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath"), longPath);
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"InventorImportTmpDWGFile"), longPath + L".dwg");

    // A value of another type is not overwritten either.
    SetDword(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath", 3);
    // The default is returned but not stored. Only an absent value is filled in; one of another
    // type stays as it is.
    EXPECT_EQ(Text(config.GetTarvixPath()), L"C:\\Users\\corvane\\Tarvix");
    EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath"), REG_DWORD);
}

TEST_F(CvdbConfig, InventorDefaultsWrittenWhenAbsent) {
    {
        // The inner block ends this object's life before the reset and the installation that
        // follow.
        CvAcadDbConfig config; // no installation: no library folder
        EXPECT_EQ(Text(config.GetInventorImportIniFile()), L"");
        // Even the empty path is written, so the value exists as a text afterwards.
        EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot, L"InventorImportIniFile"), REG_SZ);
        // The user's own temporary folder, not one every user can write.
        EXPECT_EQ(Text(config.GetInventorImportTmpDwgFile()),
                  L"C:\\Users\\corvane\\AppData\\Local\\Temp\\inv.dwg");
        EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"InventorImportTmpDWGFile"),
                  L"C:\\Users\\corvane\\AppData\\Local\\Temp\\inv.dwg");
    }
    // Drops what the process has kept so far, so that the next object sees the installation made
    // on the following line.
    CvAcadDbConfig::ResetForTests();
    Install();
    // Created before the getter is asked, with MapPath turning the platform path into the place
    // where the test root keeps it.
    std::ofstream(win::MapPath(kLibPath + L"invimport.ini")) << "[x]\n";
    CvAcadDbConfig config;
    EXPECT_EQ(Text(config.GetInventorImportIniFile()), kLibPath + L"invimport.ini");
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, kUserRoot, L"InventorImportIniFile"), kLibPath + L"invimport.ini");
}

TEST_F(CvdbConfig, HomePathIsKeptAndNothingWithoutTheHomeVariables) {
    win::SetEnv(L"HOMEDRIVE", L"D:");
    win::SetEnv(L"HOMEPATH", L"\\Users\\x");
    {
        CvAcadDbConfig config;
        EXPECT_EQ(Text(config.GetHomePath()), L"D:\\Users\\x");
        // Changed after the first call: the object keeps the path it built from drive and folder,
        // and only a new object would look again.
        win::SetEnv(L"HOMEPATH", L"\\changed");
        EXPECT_EQ(Text(config.GetHomePath()), L"D:\\Users\\x");
    }
    // The Linux account's HOME is not the platform's home folder.
    win::UnsetEnv(L"HOMEDRIVE");
    win::UnsetEnv(L"HOMEPATH");
    win::SetEnv(L"HOME", L"/home/x");
    CvAcadDbConfig config;
    EXPECT_EQ(Text(config.GetHomePath()), L"<null>");
    // Without a home folder there is no default to build, so the answer is empty and, as the next
    // check shows, nothing is stored that would hide a later home folder.
    EXPECT_EQ(Text(config.GetTarvixPath()), L"");
    EXPECT_EQ(Query(HKEY_CURRENT_USER, kUserRoot, L"TarvixPath"), REG_NONE);
}

// --- library files ----------------------------------------------------------------------

TEST_F(CvdbConfig, LibPathNeverOverflowsTheCallersBuffer) {
    Install();
    CvAcadDbConfig config;
    const std::wstring full = kLibPath + L"cvacaddb.txt";
    EXPECT_EQ(config.GetLibPath(L"cvacaddb.txt"), full);
    EXPECT_EQ(config.GetLibPath(L"absent.txt"), L"");
    EXPECT_EQ(config.GetLibPath(nullptr), L"");

    // Room for the path, its terminator and four marks behind it; a mark that has changed would
    // show a write past the given size.
    std::vector<wchar_t> buffer(full.size() + 1 + 4, L'#');
    config.GetLibPath(L"cvacaddb.txt", buffer.data(), full.size() + 1);
    EXPECT_EQ(std::wstring(buffer.data()), full);
    std::fill(buffer.begin(), buffer.end(), L'#');
    // One character short, as the terminator no longer fits. The result is an empty text and not a
    // cut path, which could name another file.
    config.GetLibPath(L"cvacaddb.txt", buffer.data(), full.size());
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[full.size()], L'#');
    buffer[0] = L'#';
    // With size 0 there is no room even for a terminator, so the mark in the first place must
    // stay. A null file name leaves the buffer alone as well.
    config.GetLibPath(L"cvacaddb.txt", buffer.data(), 0);
    config.GetLibPath(nullptr, buffer.data(), buffer.size());
    EXPECT_EQ(buffer[0], L'#');
    // A null buffer with a size above 0 has to be accepted; the test only needs the call to
    // return.
    config.GetLibPath(L"cvacaddb.txt", nullptr, 10);
}

// --- pens and lineweights -----------------------------------------------------------------------

TEST_F(CvdbConfig, PensAndLineweightsFromTheConversionTree) {
    const std::wstring pens = kConvTree + L"\\Color\\Pen";
    const std::wstring weights = kConvTree + L"\\Color\\LineWeight";
    // Pens and lineweights are joined by their number: Pen gives a pen's colour, LineWeight its
    // weight. Pens 1 and 2 share colour 7 with weights 35 and 50, so a lookup of colour 7 has two
    // candidates.
    SetText(HKEY_LOCAL_MACHINE, pens, L"1", L"7");
    SetText(HKEY_LOCAL_MACHINE, pens, L"2", L"7");
    SetText(HKEY_LOCAL_MACHINE, pens, L"3", L"3");
    SetText(HKEY_LOCAL_MACHINE, pens, L"4", L"4");
    SetText(HKEY_LOCAL_MACHINE, pens, L"5", L"5");
    SetDword(HKEY_LOCAL_MACHINE, pens, L"6", 6); // not text: ignored
    SetText(HKEY_LOCAL_MACHINE, pens, L"8", L"rot");
    SetText(HKEY_LOCAL_MACHINE, weights, L"1", L"35");
    SetText(HKEY_LOCAL_MACHINE, weights, L"2", L"50");
    SetText(HKEY_LOCAL_MACHINE, weights, L"3", L"0");
    SetText(HKEY_LOCAL_MACHINE, weights, L"4", L"dick");
    SetText(HKEY_LOCAL_MACHINE, weights, L"5", L"ByLayer");
    SetText(HKEY_LOCAL_MACHINE, weights, L"6", L"70");

    CvAcadDbConfig config;
    EXPECT_EQ(config.GetPenColor(1), 7);
    // Pen 8 is there but "rot" is no number, which gives 0; pen 99 is absent and gives 1.
    EXPECT_EQ(config.GetPenColor(8), 0);
    EXPECT_EQ(config.GetPenColor(99), 1);
    EXPECT_EQ(config.ReadLineWeight(L"5"), -1);
    EXPECT_EQ(config.ReadLineWeight(L"99"), 0);

    // A value no lineweight has. It is set again before the failing lookups to show that they do
    // not write to it.
    int lw = 1234;
    EXPECT_EQ(config.LookupLW(7, lw), 1);
    EXPECT_EQ(lw, 50); // the pen enumerated last wins
    EXPECT_EQ(config.LookupLW(5, lw), 1);
    // "ByLayer" is a valid lineweight and is given as -1, so the return value and not the sign
    // tells whether one was found.
    EXPECT_EQ(lw, -1);
    lw = 1234;
    EXPECT_EQ(config.LookupLW(3, lw), 0); // "0" is no lineweight
    EXPECT_EQ(config.LookupLW(4, lw), 0); // nor is a word that is no number
    EXPECT_EQ(config.LookupLW(6, lw), 0); // the pen value was not text
    EXPECT_EQ(lw, 1234);

    // Read once for the process.
    SetText(HKEY_LOCAL_MACHINE, weights, L"3", L"25");
    EXPECT_EQ(config.LookupLW(3, lw), 0);
}

TEST_F(CvdbConfig, LineweightsOnAMachineWithoutTheConversionTreeComeFromItsDefaults) {
    // Without the engine nothing wrote the tree yet: the library writes the
    // same defaults and converts with them (pen 1 is colour 1 at 25).
    CvAcadDbConfig config;
    int lw = 1234;
    EXPECT_EQ(config.LookupLW(1, lw), 1);
    EXPECT_EQ(lw, 25);
    // Shows that the lookup has written the defaults of the tree beyond the pens, as this value
    // can be read from it now.
    EXPECT_EQ(convtree::ConvTreeKey(L"").QueryText(L"Template").value_or(L""), L"corvane2007.dwt");
}

// --- default group attributes ----------------------------------------------------------------

TEST_F(CvdbConfig, DefaultGroupAttributesRoundTrip) {
    CvAcadDbConfig config;
    // No key yet: saving creates it, so the list the user confirmed is kept.
    *config.GetDefaultGroupAttributes() = {
        {L"BENENNUNG", L"Welle", 0}, {L"NORM", L"", 1}, {L"ZNR", L"Z-\u00C4 1", 1}};
    config.SaveDefaultGroupAttributes();
    // Stored in the same key as the attributes but none of them: loading must still give three
    // entries, and clearing the list must leave this number behind.
    SetDword(HKEY_CURRENT_USER, kUserRoot + L"\\DefaultGroupAttributes", L"GrpCreateAttLeafs", 0);

    // Emptied in memory first, so that the entries checked below can only come from the registry.
    config.GetDefaultGroupAttributes()->clear();
    config.LoadDefaultGroupAttributes();
    const std::vector<CAttDef>& list = *config.GetDefaultGroupAttributes();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, L"BENENNUNG");
    EXPECT_EQ(list[0].value, L"Welle");
    EXPECT_EQ(list[0].invisible, 0);
    EXPECT_EQ(list[1].value, L"");
    EXPECT_EQ(list[1].invisible, 1);
    // The umlaut and the blank have to survive being stored as text.
    EXPECT_EQ(list[2].value, L"Z-\u00C4 1");

    EXPECT_EQ(config.ClearDefaultGroupAttributes(), ERROR_SUCCESS);
    // Clearing works on the stored list; loading again then has to replace the three entries still
    // in memory with none.
    config.LoadDefaultGroupAttributes();
    EXPECT_TRUE(config.GetDefaultGroupAttributes()->empty());
    EXPECT_EQ(config.GetGrpCreateAttLeafs(), 0); // the key's own values stay
}

TEST_F(CvdbConfig, MissingCompanionIsShownOnlyWhenAsked) {
    // The installation supplies the catalogue, so the message box below is compared with the real
    // text of number 323 and not with the missing-number text.
    Install();
    CvAcadDbConfig* config = TheConfigMgr();
    ui::ClearMessageBoxLog();
    EXPECT_EQ(config->IsCVMAvailable(0), 0);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    EXPECT_EQ(config->IsCVMAvailable(1), 0);
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].text, CvMessageText(323));
}

} // namespace
