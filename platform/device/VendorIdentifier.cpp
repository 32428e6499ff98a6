/*
 * Gives every application of one vendor, meaning its bundle identifier without the last component,
 * the same random UUID, kept in a property list in the device settings folder. The read, the
 * lookup and any write happen under an exclusive flock of that folder, so processes that start
 * together agree on one identifier.
 */
#include "platform/device/VendorIdentifier.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/device/DeviceSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

constexpr const char* kFileName = "VendorIdentifiers.plist";

// An exclusive lock of a folder, held while it lives; released when the descriptor closes.
class FolderLock {
public:
    // O_CLOEXEC keeps the descriptor, and so the lock, out of child processes; flock is retried
    // when a signal interrupts the wait, and a failed open leaves the lock unheld.
    explicit FolderLock(const std::filesystem::path& folder)
        : m_descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_descriptor >= 0) {
            int result = 0;
            do {
                result = ::flock(m_descriptor, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            m_locked = result == 0;
        }
    }
    ~FolderLock() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return m_locked; }

private:
    int m_descriptor { -1 };
    bool m_locked { false };
};

}  // namespace

std::string VendorIdentifier::vendorOf(std::string_view bundleIdentifier) {
    const auto dot = bundleIdentifier.rfind('.');
    // "org.sample.reader" gives "org.sample"; a name with no dot, or whose only dot comes first,
    // is its own vendor, and an empty name gives an empty vendor.
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(bundleIdentifier);
    }
    return std::string(bundleIdentifier.substr(0, dot));
}

std::optional<UUID> VendorIdentifier::forBundleIdentifier(std::string_view bundleIdentifier) {
    const std::string vendor = vendorOf(bundleIdentifier);
    if (vendor.empty()) {
        return std::nullopt;
    }
    const auto folder = DeviceSettings::folder();
    // Held until return, covering the write, so two processes of one vendor cannot each make a
    // different identifier.
    const FolderLock lock(folder);
    if (!lock.locked()) {
        log::line("Cannot lock the device's settings folder " + folder.string());
        return std::nullopt;
    }
    const auto file = folder / kFileName;
    // A missing file is a device that has made no identifier yet; an unreadable one is started anew
    // (the identifiers it held cannot be had back either way).
    PlistDictionary identifiers;
    if (auto read = PropertyList::readFile(file); read && read.value().dictionary()) {
        identifiers = *read.value().dictionary();
    }
    if (const auto found = identifiers.find(vendor); found != identifiers.end()) {
        if (const auto* text = found->second.string()) {
            // An entry that is not a string, or not a valid UUID, falls through and is replaced
            // with a new one.
            if (auto stored = UUID::fromString(*text)) {
                return stored;
            }
        }
    }
    const UUID made = UUID::random();
    identifiers[vendor] = made.uuidString();
    if (auto written = PropertyList::writeFile(PlistValue(std::move(identifiers)), file, 0600); !written) {
        log::line("Cannot keep the vendor's identifier: " + written.error().message);
        // An identifier that could not be stored is not returned, since the next call would make a
        // different one.
        return std::nullopt;
    }
    return made;
}

std::optional<UUID> VendorIdentifier::current() {
    const auto bundle = Bundle::main();
    if (!bundle) {
        return std::nullopt;
    }
    // A bundle without an identifier gives an empty vendor and therefore no identifier.
    return forBundleIdentifier(bundle->bundleIdentifier().value_or(""));
}

}  // namespace platform
