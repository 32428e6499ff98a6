/*
 * Keeps the high-score property list in the documents folder. It is seeded from the bundled copy
 * when missing, extended one entry per call to append, and read back as sorted entries. append and
 * read both go through path() and PropertyList, so they always see the same file. scoreNumber
 * gives read its sort key, describe formats a dictionary for the log, and dateString builds the
 * text stored as an entry's date.
 */
#include "game/HighScoreFile.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/PropertyList.h"

namespace lumaro {

namespace {

// The number n of a key "Score<n>", if it is one.
std::optional<long long> scoreNumber(const std::string& key) {
    // Examples: "Score12" gives 12, while "Score", "Scores", "Score1a", "Score-1" and "Score+1"
    // give none; from_chars takes no leading '+' or spaces.
    static const std::string prefix = "Score";
    // The key must be longer than the prefix, so a bare "Score" has no number.
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    long long number = 0;
    const char* first = key.data() + prefix.size();
    const char* last = key.data() + key.size();
    auto [end, error] = std::from_chars(first, last, number);
    // A number too large for long long sets result_out_of_range, so it counts as no number; `end
    // != last` rejects trailing text.
    if (error != std::errc() || end != last || number < 0) {
        return std::nullopt;
    }
    return number;
}

// "{ Score0 = (date, turns); ... }", as the log shows a dictionary.
std::string describe(const platform::PlistDictionary& dictionary) {
    // For example { Score0 = ("2024-01-01 10:00:00", "12"); } is one entry; a value that is not an
    // array, or an item that is not a string, is shown as ?.
    std::string text = "{\n";
    for (const auto& [key, value] : dictionary) {
        text += "    " + key + " = ";
        if (const auto* list = value.array()) {
            text += "(";
            for (std::size_t i = 0; i < list->size(); ++i) {
                const std::string* item = (*list)[i].string();
                text += (i ? ", " : "") + (item ? "\"" + *item + "\"" : std::string("?"));
            }
            text += ")";
        } else {
            text += "?";
        }
        text += ";\n";
    }
    return text + "}";
}

}  // namespace

std::filesystem::path HighScoreFile::path() {
    return platform::AppContainer::documents() / fileName;
}

void HighScoreFile::createEditableCopyIfNeeded() {
    auto& files = platform::FileManager::defaultManager();
    const auto target = path();
    // An existing file is never replaced, so saved scores survive later launches.
    if (files.fileExists(target)) {
        return;
    }
    // The documents folder may not exist yet in a fresh container.
    (void)files.createDirectory(target.parent_path(), true);
    // Both the directory creation and the copy ignore failures, so after this call the file may
    // still be missing; append then starts a new one.
    const auto seed = std::filesystem::path(platform::Bundle::main()->resourcePath()) / fileName;
    (void)files.copyItem(seed, target);
}

bool HighScoreFile::append(const std::string& date, const std::string& turns) {
    const auto file = path();
    platform::PlistDictionary dictionary;
    if (platform::FileManager::defaultManager().fileExists(file)) {
        auto read = platform::PropertyList::readFile(file);
        // The message is logged before the failure line so the log still shows what was lost.
        if (!read.ok() || !read.value().isDictionary()) {
            // Something is there that we cannot read: keep it rather than replace it.
            platform::log::line("Saving " + date + "'s highscore of " + turns);
            platform::log::line("Write to file a FAILURE!");
            return false;
        }
        dictionary = *read.value().dictionary();
    }
    platform::log::line("Saving " + date + "'s highscore of " + turns);

    // Named from the number of entries, moved up past any key already taken so that nothing is
    // overwritten.
    auto number = static_cast<long long>(dictionary.size());
    std::string key = "Score" + std::to_string(number);
    while (dictionary.contains(key)) {
        key = "Score" + std::to_string(++number);
    }
    // Each value is a two-string array in the order (date, turns), which is the shape read
    // accepts.
    dictionary[key] = platform::PlistValue(platform::PlistArray { date, turns });

    (void)platform::FileManager::defaultManager().createDirectory(file.parent_path(), true);
    auto written = platform::PropertyList::writeFile(platform::PlistValue(dictionary), file);
    // The dictionary is logged whether or not the write succeeded.
    platform::log::line("From plistDict: " + describe(dictionary));
    platform::log::line(written.ok() ? "Write to file a SUCCESS!" : "Write to file a FAILURE!");
    return written.ok();
}

std::optional<std::vector<HighScoreEntry>> HighScoreFile::read() {
    auto read = platform::PropertyList::readFile(path());
    // A missing file also fails here, so callers get no value instead of an empty list.
    if (!read.ok() || !read.value().isDictionary()) {
        return std::nullopt;
    }
    // Each key's number is read once, before the sort compares them.
    struct Numbered {
        std::optional<long long> number;
        HighScoreEntry entry;
    };
    std::vector<Numbered> numbered;
    for (const auto& [key, value] : *read.value().dictionary()) {
        const auto* list = value.array();
        // Only arrays of exactly two strings become entries; anything else is logged and left out.
        if (!list || list->size() != 2 || !(*list)[0].string() || !(*list)[1].string()) {
            platform::log::line("HighScores.plist: skipping " + key + ", which is not a list of two strings");
            continue;
        }
        numbered.push_back({ scoreNumber(key), { key, *(*list)[0].string(), *(*list)[1].string() } });
    }
    // Numbered keys come first in ascending order, and other keys follow by name. The stable sort
    // keeps the dictionary's order for equal numbers, such as "Score01" and "Score1".
    std::stable_sort(numbered.begin(), numbered.end(), [](const Numbered& a, const Numbered& b) {
        if (a.number && b.number) {
            return *a.number < *b.number;
        }
        if (a.number || b.number) {
            return a.number.has_value();
        }
        return a.entry.key < b.entry.key;
    });
    std::vector<HighScoreEntry> entries;
    entries.reserve(numbered.size());
    // The entries are moved out of the sorted wrappers once sorting no longer needs their numbers.
    for (auto& item : numbered) {
        entries.push_back(std::move(item.entry));
    }
    return entries;
}

std::string HighScoreFile::dateStringForNow() {
    return dateString(platform::Date::now());
}

std::string HighScoreFile::dateString(platform::Date date, std::string_view timeZone) {
    platform::DateFormatter formatter;
    formatter.setDateFormat(datePattern);
    // An empty zone name leaves the formatter's default time zone in place.
    if (!timeZone.empty()) {
        formatter.setTimeZone(timeZone);
    }
    return formatter.stringFromDate(date);
}

}  // namespace lumaro
