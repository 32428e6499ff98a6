/*
 * Tests LaunchArguments::parse, which turns the program's options into a LaunchArguments value or
 * an error that names the mistake. Options may be written as --name value or --name=value, and an
 * environment lookup supplies the device and container when no option does. The argc/argv form
 * skips the program's own name.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/LaunchArguments.h"

using platform::LaunchArguments;

namespace {

// Builds the environment lookup from a map: a listed name gives its value and any other name gives
// nothing, so the tests never read the real environment.
LaunchArguments::Environment environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

}  // namespace

TEST(LaunchArguments, ParsesOptionsAndFallsBackOnTheEnvironment) {
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        LaunchArguments expected;
    };
    // Expected values list fields in order: device, device profile, container, headless, script,
    // screenshots, then the random seed as the eighth field. Options win over environment
    // variables, and empty variables count as unset. A repeated option keeps its last value, and
    // the seed accepts leading zeros and values up to 4294967295.
    const std::vector<Case> cases {
        { {}, {}, {} },
        { { "--device", "ipad", "--device-profile", "p.json", "--container", "/tmp/c", "--headless",
            "--script", "s.txt", "--screenshots", "shots" },
          {},
          { "ipad", "p.json", "/tmp/c", true, "s.txt", "shots" } },
        { { "--device=iphone-se", "--container=/data/app" }, {}, { "iphone-se", {}, "/data/app" } },
        { {}, { { "LUMARO_DEVICE", "ipad" }, { "LUMARO_CONTAINER", "/env/c" } }, { "ipad", {}, "/env/c" } },
        { { "--device", "iphone", "--container", "/cli" },
          { { "LUMARO_DEVICE", "ipad" }, { "LUMARO_CONTAINER", "/env" } },
          { "iphone", {}, "/cli" } },
        { {}, { { "LUMARO_DEVICE", "" }, { "LUMARO_CONTAINER", "" } }, {} },
        { { "--device", "ipad", "--device", "iphone-max" }, {}, { "iphone-max" } },
        { { "--script", "a b/c d.txt" }, {}, { {}, {}, {}, false, "a b/c d.txt" } },
        { { "--random-seed", "7" }, {}, { {}, {}, {}, false, {}, {}, {}, 7U } },
        { { "--random-seed=4294967295" }, {}, { {}, {}, {}, false, {}, {}, {}, 4294967295U } },
        { { "--random-seed", "007" }, {}, { {}, {}, {}, false, {}, {}, {}, 7U } },
    };
    for (const auto& c : cases) {
        auto result = LaunchArguments::parse(c.arguments, environment(c.environment));
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(*result.arguments, c.expected) << ::testing::PrintToString(c.arguments);
    }
}

TEST(LaunchArguments, MistakesAreErrorsThatSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    // Single-dash options and bare words are unexpected arguments, and an option followed by
    // another option has no value. The seed must be plain digits: a sign, a space, letters or
    // 4294967296, one past the 32-bit maximum, are refused.
    const std::vector<Case> cases {
        { { "--devise", "ipad" }, "unknown option \"--devise\"" },
        { { "--verbose" }, "unknown option \"--verbose\"" },
        { { "ipad" }, "unexpected argument \"ipad\"" },
        { { "-d", "ipad" }, "unexpected argument \"-d\"" },
        { { "--" }, "unexpected argument \"--\"" },
        { { "--device" }, "option --device needs a value" },
        { { "--device=" }, "option --device needs a value" },
        { { "--container", "--headless" }, "option --container needs a value" },
        { { "--headless=yes" }, "option --headless takes no value" },
        { { "--random-seed" }, "option --random-seed needs a value" },
        { { "--random-seed", "4294967296" },
          "needs a whole number from 0 to 4294967295, not \"4294967296\"" },
        { { "--random-seed", "-1" }, "needs a whole number" },
        { { "--random-seed", "+3" }, "needs a whole number" },
        { { "--random-seed", "12abc" }, "needs a whole number" },
        { { "--random-seed", " 5" }, "needs a whole number" },
    };
    for (const auto& c : cases) {
        auto result = LaunchArguments::parse(c.arguments, environment({}));
        // Only part of each message is checked, so the wording around it may change.
        EXPECT_FALSE(result) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
    }
}

TEST(LaunchArguments, ReadsTheProgramsArgumentsWithoutItsName) {
    // argv[0] is the program's path and is skipped; argc counts it, hence 4.
    const char* argv[] { "/app/Lumaro", "--headless", "--screenshots", "out" };
    auto result = LaunchArguments::parse(4, argv);
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.arguments->headless);
    EXPECT_EQ(result.arguments->screenshots, std::filesystem::path("out"));
}
