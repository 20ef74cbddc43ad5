#include "engine/OwnedInOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Logged {
    Logged(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Logged() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

// The engine's graph relies on it: a plain array of owners would delete last to first.
TEST(OwnedInOrderTest, DeletesFirstToLastAndSkipsEmptySlots) {
    std::vector<int> log;
    {
        OwnedInOrder<Logged, 4> owned;
        owned[2] = std::make_unique<Logged>(log, 2);
        owned[0] = std::make_unique<Logged>(log, 0);
        owned[3] = std::make_unique<Logged>(log, 3);
    }
    EXPECT_EQ(log, (std::vector<int>{0, 2, 3}));
}

} // namespace
