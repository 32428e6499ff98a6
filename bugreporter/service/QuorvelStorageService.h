#pragma once

#include <memory>
#include <optional>

#include "bugreporter/service/QuorvelApplicationRecord.h"
#include "bugreporter/service/QuorvelCrashReport.h"
#include "platform/foundation/UserDefaults.h"

namespace quorvel {

// The framework's settings and records, kept in the standard user-defaults store (the framework has
// no files of its own). Plain settings are read and written directly through storage(); the keys are
// in QuorvelStorageKeys.h, coded values go through UserDefaultsCodable.
//
// Safe from any thread (the store is); the service holds no state of its own.
class QuorvelStorageService {
public:
    // Created on first use and kept for the life of the process.
    static std::shared_ptr<QuorvelStorageService> sharedInstance();

    // The standard user-defaults store.
    const std::shared_ptr<platform::UserDefaults>& storage() const { return m_storage; }

    // Stores the record as pretty-printed JSON data under QuorvelStorageKeys::validAppKey. A record
    // that cannot be written as JSON leaves the store unchanged and is logged through the log printer.
    virtual void storeApplicationRecord(const QuorvelApplicationRecord& record);
    // The stored record; none when nothing is stored, the value is not data, the data is not JSON or
    // its top level is not an object. Never logs.
    virtual std::optional<QuorvelApplicationRecord> applicationRecord() const;
    // The pending crash report; none unless a dictionary is stored under QuorvelStorageKeys::crashFlag.
    virtual std::optional<QuorvelCrashReport> pendingCrashReport() const;

    virtual ~QuorvelStorageService() = default;
    QuorvelStorageService(const QuorvelStorageService&) = delete;
    QuorvelStorageService& operator=(const QuorvelStorageService&) = delete;

protected:
    QuorvelStorageService();

private:
    const std::shared_ptr<platform::UserDefaults> m_storage;
};

}  // namespace quorvel
