/*
 * Keeps the application record in the standard user-defaults store and reads the pending crash
 * report from it. Every access goes through the one store handle that the shared service takes
 * when it is constructed.
 */
#include "bugreporter/service/QuorvelStorageService.h"

#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/foundation/Json.h"

namespace quorvel {

std::shared_ptr<QuorvelStorageService> QuorvelStorageService::sharedInstance() {
    // The function-local static is initialised once, safely even when first called from several
    // threads, and is never released.
    static const std::shared_ptr<QuorvelStorageService> instance(new QuorvelStorageService);
    return instance;
}

QuorvelStorageService::QuorvelStorageService() : m_storage(platform::UserDefaults::standard()) {}

void QuorvelStorageService::storeApplicationRecord(const QuorvelApplicationRecord& record) {
    auto data = platform::Json::prettyData(platform::Json::Value(record));
    if (!data) {
        QuorvelUtils::sharedInstance()->printLog(data.error().message);
        return;
    }
    // Replaces any record stored earlier under the same key.
    m_storage->setData(QuorvelStorageKeys::validAppKey, std::move(data).value());
}

std::optional<QuorvelApplicationRecord> QuorvelStorageService::applicationRecord() const {
    auto data = m_storage->dataForKey(QuorvelStorageKeys::validAppKey);
    if (!data) {
        return std::nullopt;
    }
    auto json = platform::Json::read(*data);
    // Data that parses to an array or a scalar is refused in the same way as data that is not
    // JSON.
    if (!json || !json.value().is_object()) {
        return std::nullopt;
    }
    return std::move(json.value().get_ref<QuorvelApplicationRecord&>());
}

std::optional<QuorvelCrashReport> QuorvelStorageService::pendingCrashReport() const {
    return m_storage->dictionaryForKey(QuorvelStorageKeys::crashFlag);
}

}  // namespace quorvel
