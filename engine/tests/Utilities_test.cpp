// The shared helpers: loaded-application test, FILEDIA suppression, the
// yes/no question, OSMODE restore and the protocol class look-up.
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "EngineFixture.h"
#include "engine/core/EngineUtilities.h"
#include "db/AcDbLine.h"
#include "ed/aced.h"

namespace {

// Checks the shared helpers through what they leave behind: return values, system variables,
// prompts and transcript messages.
class Utilities : public EngineTest {
protected:
    // A failed read is recorded as a test failure, yet the call still returns, giving 0 from the
    // zeroed buffer.
    static int ShortVar(const wchar_t* name) {
        resbuf rb{};
        EXPECT_EQ(acedGetVar(name, &rb), RTNORM);
        return rb.resval.rint;
    }
};

TEST_F(Utilities, IsArxAppLoadedMatchesWholeNamesExactly) {
    EXPECT_TRUE(IsArxAppLoaded(L"drafter24.arx"));
    EXPECT_FALSE(IsArxAppLoaded(L"DRAFTER24.ARX"));
    EXPECT_FALSE(IsArxAppLoaded(L"drafter24"));
    EXPECT_FALSE(IsArxAppLoaded(L"acadm.arx"));
    EXPECT_FALSE(IsArxAppLoaded(nullptr));
}

// Suppressions nest: after two of them the first restore keeps 0, and only the second brings back
// the saved 1.
TEST_F(Utilities, NestedFileDiaSuppressionRestoresTheOuterValue) {
    SetShort(L"FILEDIA", 1);
    SuppressFileDia();
    SuppressFileDia();
    EXPECT_EQ(ShortVar(L"FILEDIA"), 0);
    RestoreFileDia();
    EXPECT_EQ(ShortVar(L"FILEDIA"), 0); // the outer suppression still holds
    RestoreFileDia();
    EXPECT_EQ(ShortVar(L"FILEDIA"), 1);
    // Starting from 0 makes an unmatched restore visible, since writing the old 1 back again would
    // change the value.
    SetShort(L"FILEDIA", 0);
    RestoreFileDia(); // one too many changes nothing
    EXPECT_EQ(ShortVar(L"FILEDIA"), 0);
}

TEST_F(Utilities, AskYesNoAnswers) {
    struct Case {
        const wchar_t* answer; // "^C" cancels
        int defaultAnswer;
        int result;
    };
    // An empty answer takes the default, but only 1 counts as yes, so 7 gives 0; cancelling gives
    // 0 even with default 1.
    for (const Case& c : {Case{L"", 1, 1}, Case{L"", 0, 0}, Case{L"", 7, 0}, Case{L"Ja", 0, 1},
                          Case{L"nein", 1, 0}, Case{L"^C", 1, 0}}) {
        SCOPED_TRACE(c.answer);
        QueueAnswers({c.answer}, false);
        EXPECT_EQ(AskYesNo(309, c.defaultAnswer), c.result);
        // The prompt offers Ja whatever default was passed.
        EXPECT_EQ(m_input.prompts().back(), L"Fläche berechnen? [Ja/Nein] <Ja>: ");
    }
}

TEST_F(Utilities, RestoreOsmodeSwitchesRunningSnapsBackOn) {
    resbuf saved{};
    saved.restype = RTSHORT;
    // The sum is 32767, the largest 16-bit short; bit 16384 switches running snaps off, so
    // restoring must drop it and leave 16383.
    saved.resval.rint = static_cast<short>(16383 + 16384);
    SetShort(L"OSMODE", 0);
    RestoreOsmode(&saved);
    EXPECT_EQ(ShortVar(L"OSMODE"), 16383);
}

TEST_F(Utilities, ProtocolLookupChecksTheInterfaceVersion) {
    ASSERT_NE(EngineProtocolClass(), nullptr);
    AcDbLine line;
    EXPECT_NE(EngineProtocolsOf(&line), nullptr);
    EXPECT_EQ(EngineProtocolsOf(nullptr), nullptr);

    // Earlier output must go first, because the count below covers the whole transcript.
    ed::session().clearTranscript();
    EXPECT_TRUE(AcceptProtocolVersion(kCorvaneEntityProtocolsVersion));
    EXPECT_FALSE(AcceptProtocolVersion(kCorvaneEntityProtocolsVersion + 1));
    EXPECT_FALSE(AcceptProtocolVersion(kCorvaneEntityProtocolsVersion + 1));
    EXPECT_EQ(Count(L"interface version"), 1); // reported once
}

class UtilitiesWithoutLibrary : public EngineTest {
protected:
    // GoogleTest constructs the fixture before calling SetUp, so the flag is already cleared when
    // SetUp runs.
    UtilitiesWithoutLibrary() { m_loadOnSetUp = false; }
};

// A failed lookup must not stick: the same call has to succeed once the modules are loaded.
TEST_F(UtilitiesWithoutLibrary, LookupFailsUntilTheClassIsRegistered) {
    EXPECT_EQ(EngineProtocolClass(), nullptr);
    ASSERT_TRUE(LoadModules());
    EXPECT_NE(EngineProtocolClass(), nullptr);
}

} // namespace
