/*
 * Checks ParseInterval, which turns an interval text into milliseconds or into nothing, and checks
 * that the usage of watch and serve names the accepted forms. The cases pin the grammar: a decimal
 * number followed at once by a lowercase ms, s, m or h, with no spaces and no comma decimal. The
 * result is rounded to the nearest millisecond and must lie within 100 ms and one hour, both
 * bounds included.
 */
#include "ctl/CtlOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// 250.4ms rounds down to 250 and 250.6ms rounds up to 251. 1.01h is 3636000 ms, 36 s over the
// hour, so it is refused. A bare number without a unit is refused too.
TEST(ParseInterval, TakesANumberWithItsUnitFrom100msTo1h) {
    const struct {
        const char* text;
        std::optional<int> milliseconds;
    } cases[] = {
        {"500ms", 500},
        {"2s", 2000},
        {"1.5s", 1500},
        {"5m", 300000},
        {"1.5m", 90000},
        {"1h", 3600000},
        {"60m", 3600000},
        {"3600s", 3600000},
        {"0.5h", 1800000},
        {"100ms", 100},
        {"0.1s", 100},
        {"250.4ms", 250},
        {"250.6ms", 251},
        {"99ms", std::nullopt},
        {"3600001ms", std::nullopt},
        {"61m", std::nullopt},
        {"1.01h", std::nullopt},
        {"2h", std::nullopt},
        {"0s", std::nullopt},
        {"-1s", std::nullopt},
        {"500", std::nullopt},
        {"", std::nullopt},
        {"ms", std::nullopt},
        {"s", std::nullopt},
        {"2 s", std::nullopt},
        {" 2s", std::nullopt},
        {"2sec", std::nullopt},
        {"2S", std::nullopt},
        {"1d", std::nullopt},
        {"nans", std::nullopt},
        {"infs", std::nullopt},
        {"1,5s", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInterval(c.text), c.milliseconds) << "'" << c.text << "'";
    }
}

TEST(ParseInterval, HelpNamesTheAcceptedForms) {
    for (const char* topic : {"watch", "serve"}) {
        const std::string usage = UsageText(topic);
        for (const char* form : {"100ms .. 1h", "500ms", "2s", "5m", "1h"}) {
            EXPECT_NE(usage.find(form), std::string::npos) << topic << ": " << form;
        }
    }
}

} // namespace
