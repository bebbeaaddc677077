// The progress line's estimate of the time a phase has left.
#include <gtest/gtest.h>

#include <string>

#include "progress.h"

namespace {

TEST(Progress, SpansReadInTheLargestUnitsThatMatter) {
    struct Case {
        long millis;
        const char *text;
    };
    const Case cases[] = {
        {0, "0 s"},
        {499, "0 s"},
        {500, "1 s"},
        {59499, "59 s"},
        {59500, "1 min 0 s"},
        {754000, "12 min 34 s"},
        {3599499, "59 min 59 s"},
        {3600000, "1 h 0 min"},
        {72 * 3600000L + 61000, "72 h 1 min"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spanoftime(c.millis), c.text) << c.millis << " ms";
}

TEST(Progress, TimeLeftGoesByThePaceOfTheIterationsDone) {
    struct Case {
        long phasemillis;
        int done;
        int left;
        const char *text;
    };
    const Case cases[] = {
        {5000, 0, 10, ""},                         // nothing done yet: no pace to go by
        {5000, 10, 0, ""},                         // nothing left
        {5000, 10, 10, ", about 5 s left"},        // 0.5 s an iteration
        {2000, 1, 298, ", about 9 min 56 s left"}, // 2 s an iteration
        {90000, 3, 297, ", about 2 h 28 min left"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timeleft(c.phasemillis, c.done, c.left), c.text)
            << c.phasemillis << " ms for " << c.done << ", " << c.left << " left";
}

} // namespace
