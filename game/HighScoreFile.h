#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlistValue.h"

namespace lumaro {

// One saved result: the date of the win and the number of turns, both as the file stores them.
struct HighScoreEntry {
    std::string key;  // "Score<n>"
    std::string date;
    std::string turns;

    bool operator==(const HighScoreEntry&) const = default;
};

// The high-score file "HighScores.plist" in the documents folder: a property-list dictionary whose
// values are lists of two strings (date, turns) under the keys "Score0", "Score1", ... It is seeded
// once from the copy among the application's resources, appended to at every win and read by the
// high-score screen.
class HighScoreFile {
public:
    static constexpr const char* fileName = "HighScores.plist";
    // The first string of an entry that holds no result.
    static constexpr const char* placeholder = "No Score";
    // The date pattern of a saved entry: the calendar year and the 24-hour clock.
    static constexpr const char* datePattern = "yyyy-MM-dd HH:mm:ss";

    // The file in the application's documents folder.
    static std::filesystem::path path();

    // Copies the seed file from the main bundle when no file exists yet; a failed copy is ignored.
    static void createEditableCopyIfNeeded();

    // Appends (date, turns) under the first free key from "Score<number of entries>" upwards. A
    // missing file is started anew; a file that exists but is not a readable dictionary is left
    // untouched. Answers whether the entry was written.
    static bool append(const std::string& date, const std::string& turns);

    // Every entry that is a list of two strings, in the order of the keys' numbers (keys that are
    // not "Score<n>" come after, by name). Malformed values are skipped with a log line. None when
    // the file is missing or unreadable.
    static std::optional<std::vector<HighScoreEntry>> read();

    // The date string of a new entry for the current moment.
    static std::string dateStringForNow();
    // The date string of `date`, in the device's time zone or in the named one.
    static std::string dateString(platform::Date date, std::string_view timeZone = {});

    HighScoreFile() = delete;
};

}  // namespace lumaro
