#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace platform {

struct NotificationCenter::Entry {
    std::weak_ptr<void> observer;
    std::shared_ptr<void> retained;  // the token of a callback observation, kept until removed
    std::string name;
    const void* sender { nullptr };
    Deliver deliver;
    std::atomic<bool> removed { false };

    bool isObservedBy(const std::weak_ptr<void>& other) const {
        // Owner identity: a gone observer is never mistaken for a new object at the same address.
        return !observer.owner_before(other) && !other.owner_before(observer);
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may still be removed while the process exits.
    static auto* center = new NotificationCenter;  // NOLINT(cppcoreguidelines-owning-memory)
    return *center;
}

std::shared_ptr<NotificationCenter::Observation> NotificationCenter::addObserverForName(std::string name,
                                                                                        const void* sender,
                                                                                        Callback fn) {
    auto token = std::make_shared<Observation>(Observation::Private {});
    addEntry(token, token, std::move(name), sender,
             [fn = std::move(fn)](void*, const Notification& notification) { fn(notification); });
    return token;
}

void NotificationCenter::addEntry(std::weak_ptr<void> observer,
                                  std::shared_ptr<void> retained,
                                  std::string name,
                                  const void* sender,
                                  Deliver deliver) {
    auto entry = std::make_shared<Entry>();
    entry->observer = std::move(observer);
    entry->retained = std::move(retained);
    entry->name = std::move(name);
    entry->sender = sender;
    entry->deliver = std::move(deliver);
    std::vector<std::shared_ptr<Entry>> dropped;
    {
        std::lock_guard lock(m_mutex);
        pruneLocked(dropped);
        m_entries.push_back(std::move(entry));
    }
    // `dropped` ends here, outside the lock: releasing a callback may run any destructor.
}

void NotificationCenter::removeEntries(const std::weak_ptr<void>& observer,
                                       const std::optional<std::string>& name) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(m_mutex);
        auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
            return !(entry->isObservedBy(observer) && (!name || entry->name == *name));
        });
        for (auto it = keep; it != m_entries.end(); ++it) {
            (*it)->removed = true;
            removed.push_back(std::move(*it));
        }
        m_entries.erase(keep, m_entries.end());
    }
    // `removed` ends here, outside the lock: releasing a callback may run any destructor.
}

void NotificationCenter::pruneLocked(std::vector<std::shared_ptr<Entry>>& dropped) {
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [](const auto& entry) {
        return !entry->removed && !entry->observer.expired();
    });
    std::move(keep, m_entries.end(), std::back_inserter(dropped));
    m_entries.erase(keep, m_entries.end());
}

void NotificationCenter::post(std::string name, const void* sender, PlistDictionary userInfo) {
    post(Notification(std::move(name), sender, std::move(userInfo)));
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries) {
            if (!entry->removed && entry->name == notification.name() &&
                (entry->sender == nullptr || entry->sender == notification.sender())) {
                matching.push_back(entry);
            }
        }
    }
    bool sawGone = false;
    for (const auto& entry : matching) {
        if (entry->removed) {
            continue;  // removed by an earlier callback of this delivery, or by another thread
        }
        // Held for the call, so that the observer cannot go while it is being called.
        auto observer = entry->observer.lock();
        if (!observer) {
            entry->removed = true;
            sawGone = true;
            continue;
        }
        entry->deliver(observer.get(), notification);
    }
    if (sawGone) {
        std::vector<std::shared_ptr<Entry>> dropped;
        std::lock_guard lock(m_mutex);
        pruneLocked(dropped);
    }  // the lock ends before `dropped`
}

}  // namespace platform
