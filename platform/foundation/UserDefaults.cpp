/*
 * Keeps a key-value store in a property-list file. The file is loaded once at construction; an
 * unreadable file is moved aside and the store starts empty. Each real change bumps a counter
 * under one mutex and wakes a background writer, started on the first change. The writer waits for
 * a quiet spell and then writes a binary snapshot. synchronize() writes at once on the caller's
 * thread. shutDown() (from the destructor, or at exit for the standard store) stops and joins the
 * writer, then writes what is still pending. The readers convert between boolean, integer, real
 * and string values.
 */
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

using Path = std::filesystem::path;

// How long the background writer waits after a change, so that a burst of changes is written once.
constexpr std::chrono::milliseconds kWriteDelay { 250 };
// Stem of the standard store's file name: "<preferences>/<identifier>.plist".
constexpr const char* kDefaultIdentifier = "lumaro.defaults";

// The standard store and the identifier of its file. Never destroyed: other threads may still use
// the store while the process exits.
struct StandardSlot {
    std::mutex mutex;
    std::shared_ptr<UserDefaults> defaults;
    std::string identifier { kDefaultIdentifier };
};

StandardSlot& standardSlot() {
    // Allocated once and never deleted, so the atexit flush and late threads still find a live
    // mutex and pointer.
    static auto* slot = new StandardSlot;  // NOLINT(cppcoreguidelines-owning-memory)
    return *slot;
}

// Only `text` is lowered, so `word` must be lower case; the lengths must match too. "YES" matches
// "yes", "yess" does not.
bool equalsIgnoringCase(const std::string& text, const char* word) {
    return std::equal(text.begin(), text.end(), word, word + std::char_traits<char>::length(word),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Truncates toward zero and saturates, since casting an out-of-range double to an integer is
// undefined. For example, -2.7 gives -2, 1e300 gives the maximum and NaN gives 0. kMax as a double
// rounds up to 2^63, so `>=` also catches that exact value.
std::int64_t truncated(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    constexpr auto kMin = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    if (value >= kMax) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// Moves an unreadable store aside, to the first free name of "<file>.corrupt", "<file>.corrupt-2", ...
void moveAside(const Path& file) {
    auto& files = FileManager::defaultManager();
    // Attempt 1 tries ".corrupt" and attempt 3 tries ".corrupt-3". It stops at the first success
    // or at any error other than a taken name; after 100 taken names the file stays where it was.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        Path aside = file;
        aside += attempt == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(attempt);
        auto moved = files.moveItem(file, aside);
        if (moved) {
            log::line("The user defaults were kept as \"" + aside.string() + "\"");
            return;
        }
        if (moved.error().code != FoundationError::Code::FileExists) {
            log::line("Cannot move the unreadable user defaults aside: " + moved.error().message);
            return;
        }
    }
}

// A missing file is a normal first launch: empty and quiet. Anything else unreadable, or not a
// dictionary, is logged and moved aside, since the next write to `file` would otherwise replace
// it.
PlistDictionary load(const Path& file) {
    auto value = PropertyList::readFile(file);
    if (value && value.value().isDictionary()) {
        return std::move(*value.value().dictionary());
    }
    if (!value && value.error().code == FoundationError::Code::FileNotFound) {
        return {};
    }
    std::string reason = value ? file.string() + " does not hold a dictionary" : value.error().message;
    log::line("The user defaults cannot be read and start empty: " + reason);
    moveAside(file);
    return {};
}

}  // namespace

// The three counters decide what is written. changeCount grows with each change; savedCount is the
// highest count known to be on disk; failedCount is the count whose write last failed.
struct UserDefaults::State {
    Path file;

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    PlistDictionary values;
    std::uint64_t changeCount { 0 };  // changes made so far
    std::uint64_t savedCount { 0 };   // changes the file holds
    std::uint64_t failedCount { 0 };  // changes whose last write failed (retried after a new change)
    bool stopping { false };
    bool shutDown { false };
    std::thread writer;

    // Serializes writes, so that files reach the disk in the order their snapshots were taken.
    std::mutex writeMutex;

    // Called with `mutex` held, by set() and removeObject(). The writer starts lazily and is never
    // started once stopping is set.
    void changed() {
        ++changeCount;
        if (!writer.joinable() && !stopping) {
            // The writer lives as long as the store; the store joins it when it shuts down.
            try {
                writer = std::thread([this] { runWriter(); });
            } catch (const std::system_error& error) {
                // No thread to be had: the change still reaches the file on synchronize() and at exit.
                log::line(std::string("Cannot start the user-defaults writer: ") + error.what());
            }
        }
        wake.notify_all();
    }

    // After a failed write at count 5, failedCount is 5 and this stays false until change 6
    // arrives, so a failing disk is not retried in a loop.
    bool hasWork() const { return changeCount != savedCount && changeCount != failedCount; }

    void runWriter() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || hasWork(); });
            if (stopping) {
                return;
            }
            // Let a burst of changes settle; shutting down writes whatever is pending itself.
            if (wake.wait_for(lock, kWriteDelay, [this] { return stopping; })) {
                return;
            }
            // flush() locks `mutex` itself, and std::mutex is not recursive, so holding it here
            // would deadlock.
            lock.unlock();
            flush(true);
            lock.lock();
        }
    }

    // Writes the values if the file lacks a change; answers whether the file holds every change.
    bool flush(bool logFailure) {
        // writeMutex is always taken before `mutex`, never while holding it.
        std::lock_guard writing(writeMutex);
        PlistValue snapshot;
        std::uint64_t count = 0;
        {
            std::lock_guard lock(mutex);
            if (changeCount == savedCount) {
                return true;
            }
            // Copying under the lock lets the slow file write run without blocking readers or
            // set().
            snapshot = PlistValue(values);
            count = changeCount;
        }
        auto written = PropertyList::writeFile(snapshot, file, 0600, PropertyList::Format::Binary);
        std::lock_guard lock(mutex);
        if (written) {
            // max() keeps savedCount from moving back if a flush with an older count finishes
            // later.
            savedCount = std::max(savedCount, count);
        } else {
            failedCount = count;
            if (logFailure) {
                log::line("Cannot write the user defaults: " + written.error().message);
            }
        }
        // This answers false when a change arrived during the write. For example, count 4 is
        // written while change 5 comes in.
        return written.ok() && savedCount == changeCount;
    }
};

// load() runs before any writer exists, so no lock is needed yet.
UserDefaults::UserDefaults(Path file) : m_state(std::make_unique<State>()) {
    m_state->file = std::move(file);
    m_state->values = load(m_state->file);
}

UserDefaults::~UserDefaults() {
    shutDown();
}

// The shutDown flag makes a second call return at once. Setting stopping cuts short the writer's
// delay and keeps changed() from starting a new one. The final flush writes whatever the writer
// skipped.
void UserDefaults::shutDown() {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->shutDown) {
            return;
        }
        m_state->shutDown = true;
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (m_state->writer.joinable()) {
        m_state->writer.join();
    }
    // Quiet: at process exit the log may already be gone.
    m_state->flush(false);
}

// The file name is fixed from the identifier at creation. The atexit hook is registered once, even
// if the store is reset and made again.
std::shared_ptr<UserDefaults> UserDefaults::standard() {
    auto& slot = standardSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.defaults) {
        Path file = AppContainer::preferences() / (slot.identifier + ".plist");
        slot.defaults = std::shared_ptr<UserDefaults>(new UserDefaults(std::move(file)));  // NOLINT
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(&UserDefaults::flushStandardAtExit); });
    }
    return slot.defaults;
}

// The pointer is copied under the slot lock and the store is shut down outside it, so the file
// write does not hold the slot mutex.
void UserDefaults::flushStandardAtExit() {
    std::shared_ptr<UserDefaults> defaults;
    {
        auto& slot = standardSlot();
        std::lock_guard lock(slot.mutex);
        defaults = slot.defaults;
    }
    if (defaults) {
        defaults->shutDown();
    }
}

void UserDefaults::setIdentifier(const std::string& identifier) {
    // Keeps "<identifier>.plist" a plain, visible file name directly in the preferences directory;
    // "a/b" and ".x" are refused. A change only takes effect for a standard store not yet made.
    if (identifier.empty() || identifier.front() == '.' || identifier.find('/') != std::string::npos) {
        log::line("Refused the user-defaults identifier \"" + identifier + "\"");
        return;
    }
    auto& slot = standardSlot();
    std::lock_guard lock(slot.mutex);
    slot.identifier = identifier;
}

// The next standard() builds a fresh store with the current identifier. Holders of the old pointer
// keep a store that is shut down.
void UserDefaults::resetStandardForTesting() {
    std::shared_ptr<UserDefaults> previous;
    {
        auto& slot = standardSlot();
        std::lock_guard lock(slot.mutex);
        previous = std::move(slot.defaults);
    }
    if (previous) {
        previous->shutDown();
    }
}

// Answers a copy, so the value stays valid after the lock is released.
std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->values.find(key);
    if (found == m_state->values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// "TRUE" and "Yes" give true, and so does "12abc" through its leading integer. "0.5" gives false,
// since strtoll() stops at the dot and reads 0.
bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = object(key);
    if (!value) {
        return false;
    }
    switch (value->type()) {
        case PlistValue::Type::Boolean:
            return *value->boolean();
        case PlistValue::Type::Integer:
            return *value->integer() != 0;
        case PlistValue::Type::Real:
            return *value->real() != 0;
        case PlistValue::Type::String: {
            const std::string& text = *value->string();
            return equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true") ||
                   std::strtoll(text.c_str(), nullptr, 10) != 0;
        }
        default:
            return false;
    }
}

// A real is truncated, so 3.9 gives 3. A string goes through strtoll(): "42px" gives 42 and text
// without a leading number gives 0.
std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = object(key);
    if (!value) {
        return 0;
    }
    switch (value->type()) {
        case PlistValue::Type::Boolean:
            return *value->boolean() ? 1 : 0;
        case PlistValue::Type::Integer:
            return *value->integer();
        case PlistValue::Type::Real:
            return truncated(*value->real());
        case PlistValue::Type::String:
            return std::strtoll(value->string()->c_str(), nullptr, 10);
        default:
            return 0;
    }
}

// A string goes through strtod(): "2.5e1" gives 25.
double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = object(key);
    if (!value) {
        return 0;
    }
    switch (value->type()) {
        case PlistValue::Type::Boolean:
            return *value->boolean() ? 1 : 0;
        case PlistValue::Type::Integer:
            return static_cast<double>(*value->integer());
        case PlistValue::Type::Real:
            return *value->real();
        case PlistValue::Type::String:
            return std::strtod(value->string()->c_str(), nullptr);
        default:
            return 0;
    }
}

namespace {

// The stored value when it has the asked type; none when absent or of another type.
template <typename T, const T* (PlistValue::*Get)() const>
std::optional<T> valueOfType(const std::optional<PlistValue>& value) {
    if (!value) {
        return std::nullopt;
    }
    // A null from Get means another type, so an integer stored under the key gives none from
    // stringForKey() rather than a conversion.
    if (const T* typed = ((*value).*Get)()) {
        return *typed;
    }
    return std::nullopt;
}

}  // namespace

// Unlike the numeric getters, these never convert between types.
std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    return valueOfType<std::string, &PlistValue::string>(object(key));
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    return valueOfType<Data, &PlistValue::data>(object(key));
}

std::optional<PlistArray> UserDefaults::arrayForKey(const std::string& key) const {
    return valueOfType<PlistArray, &PlistValue::array>(object(key));
}

std::optional<PlistDictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    return valueOfType<PlistDictionary, &PlistValue::dictionary>(object(key));
}

void UserDefaults::set(const std::string& key, PlistValue value) {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->values.find(key);
    // Storing an equal value is not a change: no count and no write.
    if (found != m_state->values.end() && found->second == value) {
        return;
    }
    m_state->values.insert_or_assign(key, std::move(value));
    m_state->changed();
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard lock(m_state->mutex);
    // Removing an absent key is not a change either.
    if (m_state->values.erase(key) > 0) {
        m_state->changed();
    }
}

PlistDictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->values;
}

// Runs on the caller's thread, possibly alongside the writer; writeMutex puts their writes in
// order.
bool UserDefaults::synchronize() {
    return m_state->flush(true);
}

// Set only in the constructor, so the reference holds for the store's lifetime.
const std::filesystem::path& UserDefaults::filePath() const {
    return m_state->file;
}

}  // namespace platform
