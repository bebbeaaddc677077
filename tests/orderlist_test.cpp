// The order list: appending, cursor moves, the selection sort's tie behaviour
// and the exchange of order data between nodes.
#include <gtest/gtest.h>

#include <vector>

#include "orderlist.h"
#include "testutil.h"

namespace {

// Builds short lists from orders that differ in number and start time, then compares the nodes
// before and after a sort, a swap or a cursor move. The helper fills the order and testutil reads
// the nodes back in list order. The tests treat a node's address and links as its position and the
// order data as contents that may move between nodes. The cursor is shared state of the list, so
// tests reset it with gotohead before reading Current.
orderstruct order(int onumber, int sttime) {
    orderstruct node{};
    node.onumber = onumber;
    node.index = 1;
    node.sttime = sttime;
    node.endtime = sttime + 4;
    node.require = 1;
    node.car[0] = 1;
    node.car[1] = 1;
    return node;
}

std::vector<int> onumbers(OrderListClass &list) {
    std::vector<int> result;
    for (orderstruct *node : testutil::entries(list))
        result.push_back(node->onumber);
    return result;
}

// The pass exchanges data rather than relinking, and takes the first of equal
// start times, so the order among equals depends on the exchanges made.
TEST(OrderListSort, TiesFollowTheExchangesOfTheSelectionSort) {
    // Start times may repeat here, so the order numbers are what tells equal entries apart in the
    // result.
    struct Case {
        std::vector<std::pair<int, int>> input; // (onumber, sttime)
        std::vector<int> sorted;
    };
    // In the first case C (3) is exchanged with A, which leaves C, B, A; B and A tie at 5, so B
    // stays ahead although A was added first. In the last case B goes first, giving B, A, C, D,
    // then D is exchanged with A, giving B, D, C, A.
    const Case cases[] = {
        {{{'A', 5}, {'B', 5}, {'C', 3}}, {'C', 'B', 'A'}},
        {{{'A', 5}, {'B', 3}, {'C', 5}}, {'B', 'A', 'C'}},
        {{{'A', 2}, {'B', 2}, {'C', 2}}, {'A', 'B', 'C'}},
        {{{'A', 9}, {'B', 1}, {'C', 4}, {'D', 1}}, {'B', 'D', 'C', 'A'}},
    };
    for (const Case &c : cases) {
        OrderListClass list;
        for (auto [onumber, sttime] : c.input)
            list.add(order(onumber, sttime));
        list.sort();
        EXPECT_EQ(onumbers(list), c.sorted);
    }
}

// Pointers to nodes stay valid across a sort, but the order found behind a pointer may be another
// one: the first node held order 1 and now holds order 2.
TEST(OrderListSort, LeavesNodeAddressesInPlace) {
    OrderListClass list;
    list.add(order(1, 8));
    list.add(order(2, 3));
    const std::vector<orderstruct *> before = testutil::entries(list);
    list.sort();
    EXPECT_EQ(testutil::entries(list), before);
    EXPECT_EQ(onumbers(list), (std::vector<int>{2, 1}));
}

TEST(OrderListSort, SingleNodeKeepsTheCursor) {
    OrderListClass list;
    list.add(order(1, 8));
    orderstruct *only = list.Current;
    // Stepping on from the only node leaves the cursor off the list, and last() must still report
    // that after the sort.
    list.gotonext();
    list.sort();
    EXPECT_TRUE(list.last());
    list.gotohead();
    EXPECT_EQ(list.Current, only);
}

// A list holding the same data as another before it was sorted ends as
// sorting it would leave it, ties and acceptable-type lists included; one
// that differs anywhere is told apart.
TEST(OrderListSort, TakingASortedListsDataEqualsSortingTheSameData) {
    const std::vector<std::pair<int, int>> cases[] = {
        {{'A', 5}, {'B', 5}, {'C', 3}},
        {{'A', 9}, {'B', 1}, {'C', 4}, {'D', 1}},
        {{'A', 2}, {'B', 2}, {'C', 2}},
    };
    const auto fill = [](OrderListClass &list, const std::vector<std::pair<int, int>> &input) {
        for (std::size_t k = 0; k < input.size(); ++k) {
            orderstruct node = order(input[k].first, input[k].second);
            node.car[0] = 2;
            node.car[2] = static_cast<int>(k) + 3; // tells equal start times apart
            list.add(node);
        }
    };
    const auto data = [](OrderListClass &list) {
        std::vector<std::vector<int>> rows;
        for (orderstruct *node : testutil::entries(list))
            rows.push_back({node->onumber, node->sttime, node->car[0], node->car[1], node->car[2]});
        return rows;
    };
    for (const auto &input : cases) {
        OrderListClass first, second, sorted;
        fill(first, input);
        fill(second, input);
        fill(sorted, input);
        ASSERT_TRUE(second.sameorderdata(first));
        first.sort();
        sorted.sort();
        second.takeorderdata(first);
        EXPECT_EQ(data(second), data(sorted));
        EXPECT_TRUE(second.last());
    }
    OrderListClass one, other, shorter;
    fill(one, cases[1]);
    fill(other, cases[1]);
    fill(shorter, cases[0]);
    testutil::entries(other).back()->car[2] = 99;
    EXPECT_FALSE(other.sameorderdata(one));
    EXPECT_FALSE(shorter.sameorderdata(one));
}

TEST(OrderListSwap, MovesOrderDataButNotCarLinksOrPosition) {
    OrderListClass list;
    orderstruct a = order(1, 5);
    a.car[0] = 3;
    a.car[2] = 7;
    a.car[3] = 8;
    list.add(a);
    list.add(order(2, 6));
    list.add(order(3, 7));
    const std::vector<orderstruct *> nodes = testutil::entries(list);
    // Both nodes get different cars, so that a car travelling with the order data would show.
    nodes[0]->allocatedcar = ACar{4, 2, 1};
    nodes[2]->allocatedcar = ACar{5, 9, 3};
    nodes[2]->alloc = true;

    // The two nodes are the ends of the list with one between them, so a changed link would show
    // at either end.
    list.swap(nodes[0], nodes[2]);

    EXPECT_EQ(nodes[0]->onumber, 3);
    EXPECT_EQ(nodes[0]->car[0], 1);
    EXPECT_TRUE(nodes[0]->alloc);
    EXPECT_EQ(nodes[2]->onumber, 1);
    EXPECT_EQ(nodes[2]->car[0], 3);
    EXPECT_EQ(nodes[2]->car[3], 8);
    EXPECT_FALSE(nodes[2]->alloc);
    // The car type and number stay with the node, while alloc has moved with the order.
    EXPECT_EQ(nodes[0]->allocatedcar.CarID, 4);
    EXPECT_EQ(nodes[0]->allocatedcar.number, 2);
    EXPECT_EQ(nodes[2]->allocatedcar.CarID, 5);
    EXPECT_EQ(nodes[2]->allocatedcar.number, 9);
    EXPECT_EQ(nodes[0]->prev, nullptr);
    EXPECT_EQ(nodes[0]->next, nodes[1]);
    EXPECT_EQ(nodes[2]->prev, nodes[1]);
    EXPECT_EQ(nodes[2]->next, nullptr);
}

TEST(OrderList, CursorRunsOffBothEndsAndComesBackToTheHead) {
    OrderListClass list;
    list.gotohead();
    EXPECT_TRUE(list.last());
    EXPECT_EQ(list.getnumorder(), 0);
    list.add(order(1, 1));
    list.add(order(2, 2));
    EXPECT_EQ(list.getnumorder(), 2);
    list.gotohead();
    // A step off the front returns false and loses the position just as a step off the back does;
    // only gotohead is used to recover it.
    EXPECT_FALSE(list.gotoprev());
    EXPECT_TRUE(list.last());
    list.gotohead();
    EXPECT_TRUE(list.gotonext());
    EXPECT_EQ(list.Current->onumber, 2);
    EXPECT_FALSE(list.gotonext());
    EXPECT_TRUE(list.last());
    list.gotohead();
    EXPECT_EQ(list.Current->onumber, 1);
}

TEST(OrderList, GetcurrentIsACopyOfTheOrderData) {
    OrderListClass list;
    orderstruct a = order(1, 5);
    a.car[0] = 3;
    a.car[2] = 6;
    a.car[3] = 4;
    list.add(a);
    list.gotohead();
    list.Current->allocatedcar = ACar{2, 3, 1};
    orderstruct copy = list.getcurrent();
    EXPECT_EQ(copy.car[0], 3);
    EXPECT_EQ(copy.car[2], 6);
    EXPECT_EQ(copy.car[3], 4);
    // Writes to the copy must not reach the node in the list.
    copy.car[2] = 9;
    copy.alloc = true;
    EXPECT_EQ(list.Current->car[2], 6);
    EXPECT_FALSE(list.Current->alloc);
}

} // namespace
