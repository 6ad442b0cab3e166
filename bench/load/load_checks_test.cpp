// The rules the load test judges answers by: whose marker a listed record carries, and the
// latency percentiles it prints.

#include "load_stats.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace {

TEST(LoadMarkers, OwnershipOfListedText)
{
    const std::string run = "LBa1";
    struct Case {
        std::string text;
        int reader;
        bool foreign;
    };
    const Case cases[] = {
        {load::marker(run, 3, 7, 12), 3, false},
        {load::marker(run, 3, 7, 12), 2, true},
        // Subscriber 1's prefix is a prefix of subscriber 12's text only without the dash.
        {load::marker(run, 12, 0, 1), 1, true},
        {load::marker(run, 1, 0, 1), 12, true},
        {load::marker("LBa2", 3, 0, 1), 3, true}, // another run's record
        {"SC Client Test SRL", 0, true},          // no marker at all
        {"", 0, true},
        {load::subscriberPrefix(run, 0), 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(load::foreignTo(c.text, run, c.reader), c.foreign) << c.text << " read by " << c.reader;
}

TEST(LoadMarkers, EveryMarkerIsUnique)
{
    std::set<std::string> seen;
    for (int subscriber : {0, 1, 11})
        for (int worker : {0, 1, 10})
            for (long serial : {1L, 11L, 111L})
                EXPECT_TRUE(seen.insert(load::marker("LB1", subscriber, worker, serial)).second);
}

TEST(LoadPercentile, NearestRank)
{
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0); // 1 .. 100
    std::vector<double> reversed(hundred.rbegin(), hundred.rend());
    struct Case {
        std::vector<double> samples;
        double fraction;
        double expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},         {{7}, 0.5, 7},          {{7}, 0.99, 7},          {{3, 1, 2}, 0.5, 2},
        {{3, 1, 2}, 1.0, 3},  {{3, 1, 2}, 0.0, 1},    {hundred, 0.5, 50},      {hundred, 0.99, 99},
        {reversed, 0.95, 95}, {{1, 2, 3, 4}, 0.5, 2}, {{1, 2, 3, 4}, 0.51, 3},
    };
    for (const Case &c : cases) {
        std::vector<double> samples = c.samples;
        EXPECT_DOUBLE_EQ(load::percentile(samples, c.fraction), c.expected)
            << c.samples.size() << " samples at " << c.fraction;
    }
}

} // namespace
