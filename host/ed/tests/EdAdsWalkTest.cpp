// The entity walk at the ads level (first/next over a drawing with erased
// entities and a block reference with attributes) and the host's limits on
// extended data in acdbEntMod.
#include <string>
#include <vector>

#include "EdFixture.h"
#include "win/WinProcess.h"

namespace {

// Collects the group 0 string of each entity in a walk started from nullptr. The cap of 100 ends
// the loop even if the walk never reports its end, so a walk that runs in circles fails a
// comparison instead of hanging the test.
std::vector<std::wstring> WalkTypes() {
    std::vector<std::wstring> types;
    ads_name n;
    // The same name serves as input and output, so each step goes on from the entity just
    // returned.
    for (int rc = acdbEntNext(nullptr, n); rc == RTNORM && types.size() < 100; rc = acdbEntNext(n, n)) {
        resbuf* data = acdbEntGet(n);
        for (resbuf* rb = data; rb; rb = rb->rbnext)
            if (rb->restype == 0) types.push_back(rb->resval.rstring);
        // The type strings were copied into the vector before this, so releasing the list does not
        // touch them.
        acutRelRb(data);
    }
    return types;
}

void Line(double y) {
    ads_point a = {0, y, 0}, b = {1, y, 0};
    // RTDXF0 stands for group 0 here, because a plain 0 in the argument list ends it.
    resbuf* list = acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, 0);
    acdbEntMake(list);
    acutRelRb(list);
}

} // namespace

TEST_F(EdTest, AdsWalkSkipsErasedAndStepsThroughAttributes) {
    Line(0);
    Line(1);
    ads_name second;
    // Has to come before the third line is made, since acdbEntLast gives the newest entity.
    // Erasing this one then leaves a gap in the middle of the walk.
    ASSERT_EQ(acdbEntLast(second), RTNORM);
    Line(2);
    EXPECT_EQ(WalkTypes(), (std::vector<std::wstring>{L"LINE", L"LINE", L"LINE"}));
    ASSERT_EQ(acdbEntDel(second), RTNORM);
    EXPECT_EQ(WalkTypes().size(), 2u);
    // The walk goes on from an entity that is not the last one returned.
    ads_name first, next;
    ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
    Line(3);
    // Both calls start from first, so the second repeats the step rather than advancing. Each has
    // to pass over the erased line.
    ASSERT_EQ(acdbEntNext(first, next), RTNORM);
    ASSERT_EQ(acdbEntNext(first, next), RTNORM);
    EXPECT_EQ(WalkTypes().size(), 3u);

    ads_point o = {0, 0, 0};
    resbuf* def = acutBuildList(RTDXF0, L"ATTDEF", 10, o, 40, 1.0, 1, L"x", 2, L"T", 3, L"P", 70, 0, 0);
    ASSERT_EQ(acdbEntMake(def), RTNORM);
    acutRelRb(def);
    m_input.push(L"_block").push(L"W").push(L"0,0").push(L"_all").push(L"");
    m_input.push(L"_insert").push(L"W").push(L"5,5").push(L"1").push(L"1").push(L"0").push(L"v");
    // The answers above are only queued, so this line exists before run() reads them and _all
    // takes it into W. The line at 10 is made after the run and is the single LINE at the end of
    // the walk.
    Line(9);
    run();
    Line(10);
    EXPECT_EQ(WalkTypes(), (std::vector<std::wstring>{L"INSERT", L"ATTRIB", L"SEQEND", L"LINE"}));

    // The block's first entity (-2) is the first one it still holds.
    resbuf* before = acdbTblSearch(L"BLOCK", L"W", 0);
    resbuf* head = before;
    while (head && head->restype != -2)
        head = head->rbnext;
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(acdbEntDel(head->resval.rlname), RTNORM);
    resbuf* after = acdbTblSearch(L"BLOCK", L"W", 0);
    resbuf* now = after;
    while (now && now->restype != -2)
        now = now->rbnext;
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(ads_name_equal(now->resval.rlname, head->resval.rlname));
    // head and now point into these lists, so neither may be released before the comparison.
    acutRelRb(before);
    acutRelRb(after);
}

TEST_F(EdTest, AdsEntModRefusesExtendedDataBeyondTheLimits) {
    Line(0);
    ads_name n;
    ASSERT_EQ(acdbEntLast(n), RTNORM);
    acdbRegApp(L"KMDTEST");
    auto modify = [&](const std::wstring& text, int items) {
        // acdbEntGet without application names returns no extended data, so the -3 group added
        // below is the only one in the list.
        resbuf* data = acdbEntGet(n);
        resbuf* tail = data;
        while (tail->rbnext)
            tail = tail->rbnext;
        // Everything is chained onto data, so one release at the end frees the entity's list and
        // the added items together.
        tail->rbnext = acutNewRb(-3);
        tail = tail->rbnext;
        tail->rbnext = acutBuildList(1001, L"KMDTEST", 0);
        tail = tail->rbnext;
        for (int i = 0; i < items; ++i) {
            tail->rbnext = acutBuildList(1000, text.c_str(), 0);
            tail = tail->rbnext;
        }
        const int rc = acdbEntMod(data);
        acutRelRb(data);
        return rc;
    };
    EXPECT_EQ(modify(std::wstring(255, L'a'), 1), RTNORM);
    EXPECT_EQ(modify(std::wstring(256, L'a'), 1), RTERROR);
    // Each string is within the 255 allowed above, so only the total of 100 * 200 = 20,000
    // characters can cause the refusal.
    EXPECT_EQ(modify(std::wstring(200, L'a'), 100), RTERROR); // about 20 KB
    // The entity keeps what it had.
    resbuf* apps = acutBuildList(RTSTR, L"KMDTEST", 0);
    resbuf* data = acdbEntGetX(n, apps);
    int texts = 0;
    for (resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000) {
            ++texts;
            EXPECT_EQ(std::wstring(rb->resval.rstring).size(), 255u);
        }
    // One string of 255 characters is what the first call stored. A partly applied refusal would
    // change the count or the length.
    EXPECT_EQ(texts, 1);
    acutRelRb(data);
    acutRelRb(apps);
}

TEST(WinModules, HandleOfTheModuleHoldingAnAddress) {
    HMODULE self = nullptr;
    // With this flag the second argument is read as an address inside the module, not as a name,
    // hence the cast of a function pointer.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(&acdbEntNext), &self));
    wchar_t path[1024] = {};
    ASSERT_GT(GetModuleFileNameW(self, path, 1024), 0u);
    EXPECT_NE(std::wstring(path).find(L"host_ed"), std::wstring::npos) << path;
    // A loaded module is found by its file name wherever it lies.
    EXPECT_EQ(GetModuleHandleW(L"no_such_module.arx"), nullptr);
}
