#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/Notification.h"

namespace platform {

// Delivers notifications to the observers registered for their name (and, optionally, for one sender).
//
// post() calls the observers synchronously on the posting thread, in the order they were added. Observers
// may be added and removed from any thread, also from inside a callback: an observer added during a
// delivery is not called for it; one removed during a delivery is not called afterwards.
//
// Two ways to observe:
//  - addObserver(observer, ...): the centre holds the observer weakly; an observer that is gone is never
//    called, and its entries are dropped;
//  - addObserverForName(...): a callback with a token; the centre keeps the callback until the token is
//    passed to removeObserver().
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // The token of an observation made with addObserverForName().
    class Observation {
    public:
        class Private {
            explicit Private() = default;
            friend class NotificationCenter;
        };
        explicit Observation(Private) {}
    };

    static NotificationCenter& defaultCenter();

    // Calls `fn(observer&, notification)` for notifications named `name` from `sender` (null: from any
    // sender) while `observer` lives. The observer is held weakly.
    template <typename T, typename Fn>
    void addObserver(const std::shared_ptr<T>& observer, const std::string& name, const void* sender, Fn fn) {
        addEntry(std::weak_ptr<void>(std::const_pointer_cast<std::remove_const_t<T>>(observer)), nullptr,
                 name, sender, [fn = std::move(fn)](void* target, const Notification& notification) {
                     fn(*static_cast<T*>(target), notification);
                 });
    }

    // Calls `fn(notification)` for notifications named `name` from `sender` (null: from any sender) until
    // the answered token is passed to removeObserver(). The centre keeps `fn` until then.
    std::shared_ptr<Observation> addObserverForName(std::string name, const void* sender, Callback fn);

    // Ends every observation of `observer` (an observer object or a token), or only those of `name`.
    template <typename T>
    void removeObserver(const std::shared_ptr<T>& observer) {
        removeEntries(std::weak_ptr<void>(std::const_pointer_cast<std::remove_const_t<T>>(observer)),
                      std::nullopt);
    }
    template <typename T>
    void removeObserver(const std::shared_ptr<T>& observer, const std::string& name) {
        removeEntries(std::weak_ptr<void>(std::const_pointer_cast<std::remove_const_t<T>>(observer)), name);
    }

    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, PlistDictionary userInfo = {});

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Entry;
    using Deliver = std::function<void(void* observer, const Notification&)>;

    NotificationCenter() = default;
    ~NotificationCenter() = default;

    void addEntry(std::weak_ptr<void> observer,
                  std::shared_ptr<void> retained,
                  std::string name,
                  const void* sender,
                  Deliver deliver);
    void removeEntries(const std::weak_ptr<void>& observer, const std::optional<std::string>& name);
    // Moves entries that were removed or whose observer is gone to `dropped` (to be released unlocked).
    void pruneLocked(std::vector<std::shared_ptr<Entry>>& dropped);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace platform
