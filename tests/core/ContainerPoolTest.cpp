/*
 * Tests ContainerPool, the node pool behind LinkedList, and the list itself: the pool's name, the
 * order in which it hands back returned nodes, its count of nodes out, and the hook called when a
 * node is released. Nodes leave the pool through Append and go back through Remove and Clear, so
 * after those the handed-out count is zero again.
 */
#include "core/LinkedList.h"

#include <gtest/gtest.h>

namespace {

TEST(ContainerPool, NamesItselfAfterTheGivenName)
{
    ContainerPool<int> named("Tokens");
    // The given name is wrapped in CTR<...>; no name gives an empty string, and a long name is cut
    // to 31 characters.
    EXPECT_STREQ(named.Name(), "CTR<Tokens>");
    ContainerPool<int> unnamed;
    EXPECT_STREQ(unnamed.Name(), "");
    ContainerPool<int> longName("a name far longer than thirty-one characters");
    EXPECT_EQ(std::string(longName.Name()).size(), 31u);
}

TEST(ContainerPool, HandsBackTheMostRecentlyReturnedNodeFirst)
{
    ContainerPool<int> pool("test");
    LinkedList<int> list(&pool);
    Container<int>* a = list.Append();
    Container<int>* b = list.Append();
    list.Remove(a);
    list.Remove(b);
    EXPECT_EQ(pool.HandedOut(), 0u);
    // Last returned is first handed out: b before a.
    EXPECT_EQ(list.Append(), b);
    EXPECT_EQ(list.Append(), a);
    EXPECT_EQ(pool.HandedOut(), 2u);
}

TEST(LinkedList, KeepsOrderAndLinksThroughRemovalAndClear)
{
    ContainerPool<int> pool;
    LinkedList<int> list(&pool);
    for (int i = 1; i <= 4; ++i) list.Append()->item = i;
    list.Remove(list.First()->next);  // 2
    list.Remove(list.Last());         // 4

    std::vector<int> forward;
    // Next is called on the list type with the node and gives null after the last node.
    for (Container<int>* node = list.First(); node != nullptr; node = LinkedList<int>::Next(node))
        forward.push_back(node->item);
    EXPECT_EQ(forward, (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Last()->previous, list.First());
    EXPECT_EQ(list.Count(), 2u);

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(pool.HandedOut(), 0u);
    // The whole chain went back; the last node of the chain comes out first.
    list.Append();
    list.Append();
    EXPECT_EQ(pool.HandedOut(), 2u);
}

struct CountingPool : ContainerPool<int> {
    int released = 0;
    // Counts each node the pool is told it has released.
    void OnRelease(Container<int>*) override { ++released; }
};

TEST(LinkedList, ClearCallsOnReleaseForEveryNode)
{
    CountingPool pool;
    LinkedList<int> list(&pool);
    for (int i = 0; i < 3; ++i) list.Append();
    list.Clear();
    EXPECT_EQ(pool.released, 3);
}

} // namespace
