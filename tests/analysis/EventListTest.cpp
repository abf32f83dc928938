// The fixed-room event list of the analysis: order kept on insertion and removal, refusals at
// the edges and when full, and equality over the entries in use only.

#include "analysis/EventList.h"

#include <gtest/gtest.h>
#include <vector>

namespace otdr {
namespace {

std::vector<int> Positions(const EventList& list)
{
    std::vector<int> out;
    for (const EventEntry& e : list)
        out.push_back(e.position);
    return out;
}

TEST(EventList, InsertAndRemoveKeepTheOrderAndTheEntries)
{
    EventList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.PushBack({.position = 100}));
    EXPECT_TRUE(list.PushBack({.position = 300, .reflective = true}));
    EXPECT_TRUE(list.Insert(1, {.position = 200, .origin = EventOrigin::Forced}));
    EXPECT_TRUE(list.Insert(0, {.position = 50, .origin = EventOrigin::Scan}));
    EXPECT_EQ(Positions(list), (std::vector<int>{50, 100, 200, 300}));
    EXPECT_EQ(list[2].origin, EventOrigin::Forced);
    EXPECT_TRUE(list.Back().reflective);

    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(Positions(list), (std::vector<int>{50, 200, 300}));
    EXPECT_EQ(list[0].origin, EventOrigin::Scan);
    EXPECT_EQ(list[1].origin, EventOrigin::Forced);  // the origin moves with its event

    // Out of range: nothing changes.
    const EventList before = list;
    EXPECT_FALSE(list.Insert(-1, {.position = 1}));
    EXPECT_FALSE(list.Insert(4, {.position = 1}));
    EXPECT_FALSE(list.Remove(-1));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(list, before);
}

TEST(EventList, AFullListRefusesAndKeepsItsEntries)
{
    EventList list;
    for (int i = 0; i < EventList::Capacity; ++i)
        ASSERT_TRUE(list.PushBack({.position = i}));
    EXPECT_TRUE(list.Full());
    EXPECT_EQ(list.Size(), 199);
    const EventList full = list;
    EXPECT_FALSE(list.PushBack({.position = 1000}));
    EXPECT_FALSE(list.Insert(0, {.position = 1000}));
    EXPECT_EQ(list, full);
    // One taken out makes room for one.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_TRUE(list.Insert(0, {.position = 7}));
    EXPECT_TRUE(list.Full());
    EXPECT_EQ(list[0].position, 7);
}

TEST(EventList, TruncateAndEqualityLookOnlyAtTheEntriesInUse)
{
    EventList a;
    EventList b;
    for (int p : {10, 20, 30})
        a.PushBack({.position = p});
    b.PushBack({.position = 10});
    EXPECT_NE(a, b);
    a.Truncate(1);
    EXPECT_EQ(a, b);  // the entries cut off do not count
    a.Truncate(5);    // more than there are: nothing changes
    EXPECT_EQ(a.Size(), 1);
    a.PushBack({.position = 40});
    b.PushBack({.position = 40, .reflective = true});
    EXPECT_NE(a, b);  // the reflective flag counts
    b[1].reflective = false;
    b[1].origin = EventOrigin::Scan;
    EXPECT_NE(a, b);  // and so does the origin
    a.Clear();
    EXPECT_TRUE(a.Empty());
    EXPECT_FALSE(a.Remove(0));
}

}  // namespace
}  // namespace otdr
