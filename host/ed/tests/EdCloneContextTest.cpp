// The deep-clone contexts of the host's commands and the order of the
// block-write events, as an editor reactor sees them.
#include <string>

#include "EdFixture.h"
#include "db/AcDbAttribute.h"
#include "db/AcDbAttributeDefinition.h"
#include "db/AcDbCircle.h"
#include "db/AcDbIdMapping.h"
#include "db/AcDbText.h"
#include "ed/AcEditorReactor.h"
#include "ed/HostCommandKit.h"
#include "ed/SelectionSets.h"

namespace {

// Writes the events into one string in the order they arrive, the clone events with the context
// number of their mapping. A single comparison then checks kind, order and context, and an abort
// event would show up as an extra entry.
class CloneEvents : public AcEditorReactor {
public:
    void beginDeepClone(AcDbDatabase*, AcDbIdMapping& m) override { add(L"beginDeepClone", m); }
    void beginDeepCloneXlation(AcDbIdMapping& m, Acad::ErrorStatus*) override { add(L"xlation", m); }
    void endDeepClone(AcDbIdMapping& m) override { add(L"endDeepClone", m); }
    void abortDeepClone(AcDbIdMapping& m) override { add(L"abortDeepClone", m); }
    void wblockNotice(AcDbDatabase*) override { log += L"wblockNotice;"; }
    void beginWblock(AcDbDatabase*, AcDbDatabase*, const AcGePoint3d*&) override { log += L"beginWblock;"; }
    void endWblock(AcDbDatabase*) override { log += L"endWblock;"; }
    void abortWblock(AcDbDatabase*) override { log += L"abortWblock;"; }
    std::wstring log;

private:
    void add(const wchar_t* what, AcDbIdMapping& m) {
        log += what;
        log += L"(" + std::to_wstring(static_cast<int>(m.deepCloneContext())) + L");";
    }
};

class EdCloneContexts : public EdTest {
protected:
    void SetUp() override {
        EdTest::SetUp();
        acedEditor->addReactor(&m_events);
    }
    // The reactor is a member of the fixture and is registered by pointer, so it must be taken off
    // the editor before the fixture goes away.
    void TearDown() override {
        acedEditor->removeReactor(&m_events);
        EdTest::TearDown();
    }
    CloneEvents m_events;
};

TEST_F(EdCloneContexts, CommandsCloneWithTheirContexts) {
    // A block of a circle and a tagged attribute, placed once.
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    run();
    // The definition sits at x = 2 with the default 7. The insertion later answers 12, which shows
    // that the exploded text carries the reference's value and not the default.
    ed::appendEntity(new AcDbAttributeDefinition(AcGePoint3d(2, 0, 0), L"7", L"POS", L"Position"));
    const std::wstring block = L"beginDeepClone(2);xlation(2);endDeepClone(2);";
    const std::wstring explode = L"beginDeepClone(1);xlation(1);endDeepClone(1);";
    const std::wstring wblock =
        L"wblockNotice;beginWblock;beginDeepClone(7);xlation(7);endDeepClone(7);endWblock;";
    // The cases form a chain: B1 must be defined before it is inserted, and the reference must
    // exist before it is exploded. Reordering them breaks the later ones.
    struct Case {
        std::vector<std::wstring> input;
        std::wstring events;
    };
    const std::wstring out = (m_root / "part.dwg").wstring();
    const Case cases[] = {
        {{L"._block", L"B1", L"0,0", L"ALL", L""}, block},
        {{L"._-insert", L"B1", L"100,0", L"", L"", L"", L"12"}, L""},
        {{L"._explode", L"L", L""}, explode},
        {{L"._wblock", out, L"", L"0,0", L"ALL", L""}, wblock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.front());
        // Leaves only the events of this case in the log.
        m_events.log.clear();
        for (const std::wstring& answer : c.input)
            answer.empty() ? m_input.enter() : m_input.push(answer);
        run();
        EXPECT_EQ(m_events.log, c.events);
    }

    // The explosion put the block's circle in place and the attribute's value as a text.
    int circles = 0, texts = 0;
    for (const AcDbObjectId& id : ed::currentSpaceEntities()) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        // AcDbAttribute derives from AcDbText, so the cast to AcDbText alone would accept an
        // attribute too. The second cast in the other branch rules that out.
        if (auto* c = AcDbCircle::cast(e)) {
            ++circles;
            // The circle's centre (0, 0) in the block plus the insertion point (100, 0). The text
            // follows the same way, 2 + 100 = 102.
            EXPECT_TRUE(c->center().isEqualTo(AcGePoint3d(100, 0, 0)));
        } else if (auto* t = AcDbText::cast(e); t && !AcDbAttribute::cast(e)) {
            ++texts;
            EXPECT_EQ(t->textStringConst(), L"12");
            EXPECT_TRUE(t->position().isEqualTo(AcGePoint3d(102, 0, 0)));
        }
        e->close();
    }
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(texts, 1);
    // The circle and the text are also still present after the WBLOCK, which ran last.
    EXPECT_EQ(ed::currentSpaceEntities().size(), 2u) << "the reference is gone";
}

TEST_F(EdCloneContexts, ClipboardCopiesWriteABlockAndPastesInsert) {
    m_input.push(L"_circle").push(L"0,0").push(L"1");
    run();
    m_events.log.clear();
    m_input.push(L"._copyclip").push(L"ALL").enter();
    run();
    // The same sequence and context as in the WBLOCK case above.
    EXPECT_EQ(m_events.log,
              L"wblockNotice;beginWblock;beginDeepClone(7);xlation(7);endDeepClone(7);endWblock;");
    m_events.log.clear();
    m_input.push(L"._pasteclip").push(L"50,0");
    run();
    // Pasting clones with context 6 and raises no block-write events.
    EXPECT_EQ(m_events.log, L"beginDeepClone(6);xlation(6);endDeepClone(6);");
    // The circle copied and its pasted twin.
    EXPECT_EQ(ed::currentSpaceEntities().size(), 2u);
}

} // namespace
