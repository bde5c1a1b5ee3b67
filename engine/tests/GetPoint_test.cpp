// The point and entity getters: what each answer puts into the record, the
// result codes, OSMODE around the prompt, and the entity getter's select mode.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/CommandDispatcher.h"
#include "cvacaddb/CorvaneVars.h"
#include "EngineFixture.h"
#include "engine/input/GetPoint.h"
#include "engine/core/InputData.h"
#include "engine/input/Sampler.h"
#include "ed/aced.h"

namespace {

class Getters : public EngineTest {
protected:
    static short Osmode() {
        resbuf rb{};
        EXPECT_EQ(acedGetVar(L"OSMODE", &rb), RTNORM);
        return rb.resval.rint;
    }
    static void SetLastPoint(const AcGePoint3d& ucs) {
        resbuf rb{};
        rb.restype = RT3DPOINT;
        rb.resval.rpoint[0] = ucs.x;
        rb.resval.rpoint[1] = ucs.y;
        rb.resval.rpoint[2] = ucs.z;
        ASSERT_EQ(acedSetVar(L"LASTPOINT", &rb), RTNORM);
    }
    void SetSelectMode(int mode) {
        TheCorvaneVars(AcDb::kForWrite)->SetSelectMode(static_cast<Adesk::Int16>(mode), true);
    }
};

enum class SamplerKind { kPlain, kRect, kTrim };

Sampler* MakeSampler(SamplerKind kind) {
    switch (kind) {
    case SamplerKind::kPlain:
        return new Sampler(0);
    case SamplerKind::kRect:
        return new SamplerSelectRect;
    case SamplerKind::kTrim:
        return new SamplerTrim;
    }
    return nullptr;
}

TEST_F(Getters, GetPointResultTable) {
    // A UCS turned by 90 degrees: the record holds world points, so UCS
    // (x, y) arrives as (-y, x).
    Run(L"_ucs", {L"_z", L"90"});
    struct Case {
        const char* name;
        SamplerKind kind;
        std::function<void(ed::QueueInput&)> answer;
        int result;
        std::vector<AcGePoint3d> points;
    };
    const AcGePoint3d last(-2, 1, 0); // LASTPOINT (1, 2, 0) in the UCS
    const std::vector<Case> cases = {
        {"plain pick",
         SamplerKind::kPlain,
         [](ed::QueueInput& in) { in.push(L"3,4"); },
         GetPointBase::kAccepted,
         {{-4, 3, 0}}},
        {"plain Enter",
         SamplerKind::kPlain,
         [](ed::QueueInput& in) { in.enter(); },
         GetPointBase::kAccepted,
         {last, last}},
        {"plain mb2",
         SamplerKind::kPlain,
         [](ed::QueueInput& in) { in.push(L"mb2"); },
         GetPointBase::kAccepted,
         {last}},
        {"plain Esc",
         SamplerKind::kPlain,
         [](ed::QueueInput& in) { in.cancel(); },
         GetPointBase::kCancelled,
         {}},
        {"drag pick",
         SamplerKind::kRect,
         [](ed::QueueInput& in) { in.sample(L"5,5").push(L"3,4"); },
         GetPointBase::kAccepted,
         {{-4, 3, 0}}},
        {"drag Enter",
         SamplerKind::kRect,
         [](ed::QueueInput& in) { in.sample(L"5,6").enter(); },
         GetPointBase::kAccepted,
         {{-6, 5, 0}, {-6, 5, 0}}},
        {"drag mb2",
         SamplerKind::kRect,
         [](ed::QueueInput& in) { in.sample(L"5,6").push(L"mb2"); },
         GetPointBase::kAccepted,
         {{-6, 5, 0}}},
        {"drag Esc",
         SamplerKind::kRect,
         [](ed::QueueInput& in) { in.sample(L"5,6").cancel(); },
         GetPointBase::kCancelled,
         {}},
        // The trim sampler refuses a record that is no trim record.
        {"drag error", SamplerKind::kTrim, [](ed::QueueInput&) {}, GetPointBase::kInputError, {}},
    };
    for (const Case& c : cases) {
        SetLastPoint(AcGePoint3d(1, 2, 0));
        SetShort(L"OSMODE", 0x4000 | 0x25);
        InputData record;
        GetPoint getter(MakeSampler(c.kind), L"\nPunkt: ");
        c.answer(m_input);
        EXPECT_EQ(getter.Acquire(&record), c.result) << c.name;
        ASSERT_EQ(record.m_points->length(), static_cast<int>(c.points.size())) << c.name;
        for (int i = 0; i < record.m_points->length(); ++i)
            EXPECT_TRUE((*record.m_points)[i].isEqualTo(c.points[i])) << c.name << " point " << i;
        // Written back with running snaps on, whatever was set before.
        EXPECT_EQ(Osmode(), 0x25) << c.name;
    }
    EXPECT_GE(Count(L"Punkt: "), 8);
}

TEST_F(Getters, GetEntitiesRegistersItsSamplerAndFollowsTheSelectMode) {
    const wchar_t* prompt = L"\nElement wählen: ";
    {
        SetSelectMode(0);
        auto* sampler = new Sampler(0);
        GetEntities getter(sampler, prompt);
        InputData record;
        // Select mode 0: accepted at once, without a point; the action selects.
        EXPECT_EQ(getter.Acquire(&record), GetPointBase::kAccepted);
        EXPECT_EQ(record.m_points->length(), 0);
        EXPECT_EQ(record.m_selectAtPoint, 0);
        EXPECT_EQ(Dispatcher()->GetActiveSampler(), sampler);
        EXPECT_EQ(sampler->GetPrompt(), prompt);
        EXPECT_EQ(sampler->GetInput(), &record);
        EXPECT_EQ(Count(L"Element wählen: "), 0);

        SetSelectMode(1);
        m_input.push(L"3,4");
        EXPECT_EQ(getter.Acquire(&record), GetPointBase::kAccepted);
        EXPECT_EQ(record.m_selectAtPoint, 1);
        ASSERT_EQ(record.m_points->length(), 1);
        EXPECT_TRUE((*record.m_points)[0].isEqualTo(AcGePoint3d(3, 4, 0)));
        EXPECT_TRUE(getter.GetAcquiredPoint().isEqualTo(AcGePoint3d(3, 4, 0)));
    }
    // The getter took its sampler with it; nobody may read that prompt now.
    EXPECT_EQ(Dispatcher()->GetActiveSampler(), nullptr);
}

// Enter and "mb2" at an entity pick pick where the cursor stands at this
// prompt; without a cursor there they find nothing and the pick is asked
// again. The last point is never taken for a pick.
TEST_F(Getters, GetEntitiesEnterAndMb2PickAtTheCursor) {
    SetSelectMode(1);
    struct Case {
        const char* name;
        std::function<void(ed::QueueInput&)> answer;
        int result;
    };
    const Case cases[] = {
        {"Enter at the cursor", [](ed::QueueInput& in) { in.sample(L"5,0").enter(); },
         GetPointBase::kAccepted},
        {"mb2 at the cursor", [](ed::QueueInput& in) { in.sample(L"5,0").push(L"mb2"); },
         GetPointBase::kAccepted},
        {"Enter without a cursor", [](ed::QueueInput& in) { in.enter(); }, GetPointBase::kAskAgain},
        {"mb2 without a cursor", [](ed::QueueInput& in) { in.push(L"mb2"); }, GetPointBase::kAskAgain},
    };
    for (const Case& c : cases) {
        SetLastPoint(AcGePoint3d(1, 2, 0));
        GetEntities getter(new Sampler(0), L"\nElement wählen: ");
        InputData record;
        c.answer(m_input);
        EXPECT_EQ(getter.Acquire(&record), c.result) << c.name;
        if (c.result == GetPointBase::kAccepted) {
            ASSERT_EQ(record.m_points->length(), 1) << c.name;
            EXPECT_TRUE((*record.m_points)[0].isEqualTo(AcGePoint3d(5, 0, 0))) << c.name;
        } else {
            EXPECT_EQ(record.m_points->length(), 0) << c.name;
        }
    }
}

} // namespace
