/*
 * Passes items between two threads through a deque under one mutex. One condition variable wakes
 * both sides after every push, pop, finish or stop, so a reader waiting for room and a taker
 * waiting for an item each see every change.
 */
#include "platform/media/TranscodeHandOff.h"

namespace platform {

bool TranscodeHandOff::push(Item item) {
    const bool picture = item.picture != nullptr;
    std::unique_lock lock(m_mutex);
    // Only a picture waits for room: with capacity 2 and two pictures queued, a packet or a mark
    // still goes in at once.
    m_changed.wait(lock, [&] { return m_stopped || !picture || m_pictures < m_capacity; });
    if (m_stopped) {
        return false;
    }
    m_pictures += picture ? 1 : 0;
    m_items.push_back(std::move(item));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void TranscodeHandOff::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

std::optional<TranscodeHandOff::Item> TranscodeHandOff::pop() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_finished || !m_items.empty(); });
    if (m_stopped || m_items.empty()) {
        return std::nullopt;
    }
    Item item = std::move(m_items.front());
    m_items.pop_front();
    m_pictures -= item.picture ? 1 : 0;
    lock.unlock();
    m_changed.notify_all();
    return item;
}

void TranscodeHandOff::stop() {
    // The dropped items are swapped out here so that they are freed after the lock is released.
    std::deque<Item> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_pictures = 0;
        dropped.swap(m_items);
    }
    m_changed.notify_all();
}

}  // namespace platform
