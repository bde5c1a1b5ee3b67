/*
 * Tests ISList, a ring of nodes that hold untyped pointers, and its iterator ISListIter. The list
 * compares and copies pointers, not the values behind them, and it does not own the data. The
 * tests store addresses of ints and use Values to read a list back as numbers. Several append once
 * more after a change, since that shows whether the tail is still right.
 */
#include "common/ISList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Next gives null at the end of the list, which ends the loop; a stored null pointer would end it
// too early.
std::vector<int> Values(const ISList& list) {
    std::vector<int> out;
    ISListIter it(list);
    while (void* data = it.Next())
        out.push_back(*static_cast<int*>(data));
    return out;
}

// Gets the data pointers themselves. The difference cannot overflow with the small values used
// here.
int CompareInsert(void* a, void* b) {
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}

// Gets pointers to the stored pointers, as with qsort, hence the double dereference. The result is
// 1, 0 or -1.
int CompareSort(const void* a, const void* b) {
    int x = **static_cast<int* const*>(a);
    int y = **static_cast<int* const*>(b);
    return (x > y) - (x < y);
}

// v[i] is i, so an index names both an address and its value, and using an index twice stores the
// same pointer twice.
struct Data {
    int v[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

} // namespace

TEST(CommonISList, EmptyListGivesNull) {
    ISList list;
    EXPECT_EQ(list.PopFront(), nullptr);
    ISListIter it(list);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Remove(nullptr), 0);
}

TEST(CommonISList, OneElementIteratesThenRestarts) {
    int x = 7;
    ISList list;
    list.Append(&x);
    EXPECT_EQ(list.Count(), 1);
    ISListIter it(list);
    EXPECT_EQ(it.Next(), &x);
    EXPECT_EQ(it.Next(), nullptr);
    // After the null the iterator begins again at the first element.
    EXPECT_EQ(it.Next(), &x);
}

TEST(CommonISList, AppendPrependPopFront) {
    Data d;
    ISList list;
    list.Append(&d.v[2]);
    list.Prepend(&d.v[1]);
    list.Append(&d.v[3]);
    list.Prepend(&d.v[0]);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.PopFront(), &d.v[0]);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    // The tail stays the tail after prepending and popping.
    list.Append(&d.v[4]);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST(CommonISList, RemoveEveryOccurrence) {
    Data d;
    struct Case {
        std::vector<int> start;
        int remove;
        int removed;
        std::vector<int> rest;
    } cases[] = {
        {{5, 1, 5, 2, 5}, 5, 3, {1, 2}},
        {{1, 2, 3}, 3, 1, {1, 2}}, // the tail goes: its predecessor is the new tail
        {{1, 2, 3}, 1, 1, {2, 3}},
        {{4, 4, 4}, 4, 3, {}},        // the list becomes empty
        {{1, 2, 3}, 6, 0, {1, 2, 3}}, // absent pointer: nothing changes
        {{6}, 6, 1, {}},
    };
    // Example: 5 1 5 2 5 without 5 returns 3 and leaves 1 2; with 7 appended the list reads 1 2 7.
    for (const Case& c : cases) {
        ISList list;
        for (int v : c.start)
            list.Append(&d.v[v]);
        EXPECT_EQ(list.Remove(&d.v[c.remove]), c.removed);
        EXPECT_EQ(Values(list), c.rest);
        EXPECT_EQ(list.Count(), static_cast<int>(c.rest.size()));
        list.Append(&d.v[7]); // the ring is still sound
        std::vector<int> expected = c.rest;
        expected.push_back(7);
        EXPECT_EQ(Values(list), expected);
    }
}

TEST(CommonISList, InsertSortedPutsNewBeforeEqual) {
    int a = 1, b = 3, c = 3, e = 5, f = 9, g = 0;
    ISList list;
    list.InsertSorted(&b, CompareInsert); // empty list: appended
    list.InsertSorted(&e, CompareInsert);
    list.InsertSorted(&a, CompareInsert);
    list.InsertSorted(&c, CompareInsert); // equal to b: goes in front of it
    list.InsertSorted(&f, CompareInsert); // largest: becomes the tail
    list.InsertSorted(&g, CompareInsert);
    // Compared by address, since b and c both hold 3 and only the pointers show their order.
    ISListIter it(list);
    EXPECT_EQ(it.Next(), &g);
    EXPECT_EQ(it.Next(), &a);
    EXPECT_EQ(it.Next(), &c);
    EXPECT_EQ(it.Next(), &b);
    EXPECT_EQ(it.Next(), &e);
    EXPECT_EQ(it.Next(), &f);
    EXPECT_EQ(it.Next(), nullptr);
}

TEST(CommonISList, SortKeepsNodesAndRing) {
    Data d;
    ISList list;
    for (int v : {4, 1, 7, 1, 0, 3})
        list.Append(&d.v[v]);
    list.Sort(CompareSort);
    // Both 1s are the same pointer, so this says nothing about the order of equal elements.
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 1, 3, 4, 7}));
    EXPECT_EQ(list.Count(), 6);
    list.Append(&d.v[2]);
    list.Prepend(&d.v[5]);
    EXPECT_EQ(Values(list), (std::vector<int>{5, 0, 1, 1, 3, 4, 7, 2}));

    ISList single;
    single.Append(&d.v[3]);
    single.Sort(CompareSort);
    EXPECT_EQ(Values(single), (std::vector<int>{3}));
}

TEST(CommonISList, CopyAssignAndSelfAssign) {
    Data d;
    ISList a;
    for (int v : {1, 2, 3})
        a.Append(&d.v[v]);
    ISList b(a);
    // A copy has nodes of its own: the 4 must not appear in a.
    b.Append(&d.v[4]);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3, 4}));

    b = a; // the old nodes of b are freed (the leak checker would see them)
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
    const ISList& same = b;
    // Self-assignment must not free the nodes before they are copied.
    b = same;
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));
    b.Assign(a);
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 3}));

    ISList moved(std::move(b));
    EXPECT_EQ(Values(moved), (std::vector<int>{1, 2, 3}));
    a = std::move(moved);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
}

TEST(CommonISList, DestroyFreesNodesNotData) {
    int* data = new int(42);
    {
        ISList list;
        list.Append(data);
        // Stored twice, so a list that deleted its data would delete this int twice.
        list.Append(data);
        list.RemoveAll();
        EXPECT_EQ(list.Count(), 0);
        list.Append(data);
    }
    EXPECT_EQ(*data, 42);
    delete data;
}
