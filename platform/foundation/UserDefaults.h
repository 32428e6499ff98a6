#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/PlistValue.h"

namespace platform {

// The user-defaults store: the application's settings, a dictionary of property-list values kept
// in the file "Library/Preferences/<identifier>.plist" of the application's container.
//
// Safe from any thread, the crashing thread of an uncaught exception included: every access takes
// one mutex for a short copy. Changes reach the file (binary property list, mode 0600, written
// atomically) on a background writer shortly after they are made, at once on synchronize(), and
// at process exit. A file that cannot be read loads as an empty store; it is renamed aside
// ("<identifier>.plist.corrupt", numbered when that exists) so that nothing is lost, and logged.
class UserDefaults {
public:
    // The process's store, loaded on first use.
    static std::shared_ptr<UserDefaults> standard();
    // The file name of the store without ".plist" (default "lumaro.defaults"). Takes effect when
    // the store is next loaded, so call it before the first use of standard(). A name that is
    // empty, starts with "." or holds "/" is refused and logged.
    static void setIdentifier(const std::string& identifier);
    // Writes pending changes and forgets the standard store; the next standard() loads it again
    // from its file. For tests that check what was persisted.
    static void resetStandardForTesting();

    // The stored value, none when absent.
    std::optional<PlistValue> object(const std::string& key) const;
    // A boolean: true for true, a non-zero number, or a string "YES" or "true" (any case) or one
    // holding a non-zero integer; false otherwise and when absent.
    bool boolForKey(const std::string& key) const;
    // A number (reals truncated toward zero, booleans as 0 or 1) or a string's leading integer;
    // 0 otherwise and when absent.
    std::int64_t integerForKey(const std::string& key) const;
    // A number or a string's leading number; 0 otherwise and when absent.
    double doubleForKey(const std::string& key) const;
    // Values of exactly that type; none otherwise and when absent.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<PlistArray> arrayForKey(const std::string& key) const;
    std::optional<PlistDictionary> dictionaryForKey(const std::string& key) const;

    // Stores a value under `key`, replacing what was there.
    void set(const std::string& key, PlistValue value);
    void setBool(const std::string& key, bool value) { set(key, PlistValue(value)); }
    void setInteger(const std::string& key, std::int64_t value) { set(key, PlistValue(value)); }
    void setDouble(const std::string& key, double value) { set(key, PlistValue(value)); }
    void setString(const std::string& key, std::string value) { set(key, PlistValue(std::move(value))); }
    void setData(const std::string& key, Data value) { set(key, PlistValue(std::move(value))); }
    void removeObject(const std::string& key);

    // A copy of every key and value.
    PlistDictionary dictionaryRepresentation() const;

    // Writes pending changes to the file now; answers whether the file holds every change.
    bool synchronize();

    // Where the store is kept.
    const std::filesystem::path& filePath() const;

    // Stops the background writer and writes what is pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    struct State;

    explicit UserDefaults(std::filesystem::path file);
    // Stops the background writer and writes pending changes (once; later changes stay in memory).
    void shutDown();
    static void flushStandardAtExit();

    std::unique_ptr<State> m_state;
};

}  // namespace platform
