#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bugreporter/service/QuorvelLanguage.h"
#include "platform/foundation/StringsFile.h"

// The string tables of the bug reporter's resource bundle: one "Localizable.strings" per interface
// language other than English, keyed by the English texts that the framework looks up.

namespace {

namespace fs = std::filesystem;

// The codes of the framework's languages that have a table: every one but English, whose texts
// are the keys themselves.
std::vector<std::string> tableLanguageCodes() {
    std::vector<std::string> codes;
    for (const auto& language : quorvel::QuorvelLanguage::allCases()) {
        if (language.code() != "en") {
            codes.emplace_back(language.code());
        }
    }
    return codes;
}

// Exactly as the framework shows them, misspellings included.
constexpr std::array<std::string_view, 27> kKeys = {
    "Okay",
    "Description here",
    "Email(Optional)",
    "Replace Image?",
    "Replace Video?",
    "Send",
    "Please add a description before continuing.",
    "Please enter valid email address.",
    "Please attach feedback image.",
    "Thanks for your help!",
    "Bug submitted",
    "Shake your mobile to report a bug",
    "Tap any where to dismiss",
    "Pen",
    "Hide",
    "Stop",
    "Prior to use bug reporting, your app must need 'NSPhotoLibraryUsageDescription' permission in your "
    "project plist.",
    "We need your Photo library access prior to record screen. Please go to the Privacy Setting in your "
    "iPhone "
    "and enable it.",
    "Cancel",
    "Settings",
    "Record Screen?",
    "Stop Recording?",
    "Stop Recording",
    "Cancel Video",
    "Choose Video?",
    "Annotate your bug",
    "Add Details",
};

fs::path sourceResources() {
    return fs::path(LUMARO_SOURCE_DIR) / "bugreporter" / "resources";
}

fs::path shippedBundle() {
    return fs::path(LUMARO_APP_DIR) / "Frameworks" / "QuorvelSwift.bundle";
}

fs::path tablePath(const fs::path& root, std::string_view code) {
    return root / (std::string(code) + ".lproj") / "Localizable.strings";
}

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Every problem of one table, so that a failure names them all at once.
std::vector<std::string> problemsOf(const platform::StringsTable& table) {
    std::vector<std::string> problems;
    if (table.empty()) {
        return { "the table is missing, empty or does not parse" };
    }
    const std::set<std::string> expected(kKeys.begin(), kKeys.end());
    for (const auto& key : expected) {
        if (!table.contains(key)) {
            problems.push_back("missing key \"" + key + "\"");
        }
    }
    for (const auto& [key, value] : table) {
        if (!expected.contains(key)) {
            problems.push_back("unexpected key \"" + key + "\"");
        } else if (isBlank(value)) {
            problems.push_back("empty value for \"" + key + "\"");
        }
    }
    std::sort(problems.begin(), problems.end());
    return problems;
}

}  // namespace

TEST(LanguageTables, EveryLanguageHasATableWithExactlyTheKeysAndNoEmptyValue) {
    for (const auto& code : tableLanguageCodes()) {
        SCOPED_TRACE(std::string(code));
        const auto path = tablePath(sourceResources(), code);
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(problemsOf(platform::StringsFile::load(path)), std::vector<std::string> {});
    }
}

TEST(LanguageTables, EveryStringsFileParsesAndNoFolderIsForAnUnknownLanguage) {
    const auto codes = tableLanguageCodes();
    const std::set<std::string> known(codes.begin(), codes.end());
    for (const auto& entry : fs::recursive_directory_iterator(sourceResources())) {
        const auto& path = entry.path();
        if (entry.is_directory() && path.extension() == ".lproj") {
            EXPECT_TRUE(known.contains(path.stem().string())) << path;
        }
        if (entry.is_regular_file() && path.extension() == ".strings") {
            EXPECT_FALSE(platform::StringsFile::load(path).empty()) << path << " does not parse";
        }
    }
}

// The build copies the tables into the application's framework bundle, where the lookups read them.
TEST(LanguageTables, ShippedBundleCarriesTheSameTables) {
    for (const auto& code : tableLanguageCodes()) {
        SCOPED_TRACE(std::string(code));
        EXPECT_EQ(platform::StringsFile::load(tablePath(shippedBundle(), code)),
                  platform::StringsFile::load(tablePath(sourceResources(), code)));
    }
}
