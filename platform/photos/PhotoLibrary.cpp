/*
 * Locates the device photo library's folder, keeps an application's authorization, and saves and
 * fetches assets. Process-wide state, made of the folder given to setFolder and a counter of
 * scripted answers taken, sits in one mutex-guarded struct; the authorization itself lives in the
 * device profile and a settings plist. A save first writes a hidden partial file and stamps it
 * with the creation date. PhotoLibraryIndex then renames that file into place under the folder
 * lock, and the partial file is removed if that step fails. A fetch loads the index, filters by
 * media type, sorts stably and trims to the limit.
 */
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"
#include "platform/host/ApplicationName.h"
#include "platform/media/TypeIdentifiers.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/system/PermissionDialog.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// The mutex guards both fields; an empty folder means none was set, so folder() falls through to
// the profile.
struct State {
    std::mutex mutex;
    std::filesystem::path folder;
    // How many scripted request answers have been used; it indexes the profile's requestAnswers,
    // and resetForTesting sets it back to zero.
    std::size_t answersTaken { 0 };
};

State& state() {
    static State s;
    return s;
}

std::shared_ptr<Asset> assetFor(const Asset::Record& record, const std::filesystem::path& folder) {
    return std::make_shared<Asset>(record, folder);
}

// Must list exactly the keys sortValue handles, because sortValue answers any other key with the
// duration.
bool isSortKey(const std::string& key) {
    return key == "creationDate" || key == "pixelWidth" || key == "pixelHeight" || key == "duration";
}

double sortValue(const Asset& asset, const std::string& key) {
    if (key == "creationDate") {
        return asset.creationDate().secondsSince1970;
    }
    if (key == "pixelWidth") {
        return asset.pixelWidth();
    }
    if (key == "pixelHeight") {
        return asset.pixelHeight();
    }
    return asset.duration();
}

// Limited access counts as access, so fetchAssets then returns the same assets as allAssets.
bool hasAccess(PhotoAuthorizationStatus status) {
    return status == PhotoAuthorizationStatus::Authorized || status == PhotoAuthorizationStatus::Limited;
}

void setFileDate(const std::filesystem::path& file, Date date) {
    timespec times[2];
    // Splits the fractional seconds: for 1.25, seconds is 1 and nanos is 250000000.
    auto seconds = static_cast<time_t>(date.secondsSince1970);
    auto nanos = static_cast<long>((date.secondsSince1970 - static_cast<double>(seconds)) * 1e9);
    times[0] = { seconds, nanos };
    times[1] = times[0];
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

std::shared_ptr<Asset> addFile(const std::filesystem::path& partial,
                               Asset::Record record,
                               Date date,
                               MediaError* error) {
    record.creationDate = date;
    // The date is also put on the file, because the index, when it rebuilds a record by probing,
    // reads the modification time back as the creation date.
    setFileDate(partial, date);
    std::filesystem::path folder = PhotoLibrary::folder();
    // The index picks the stored name, renames the partial file onto it and rewrites itself under
    // the folder lock; it returns none on failure.
    auto stored = PhotoLibraryIndex(folder).add(std::move(record), partial);
    if (!stored) {
        std::error_code ec;
        // If the rename already happened, the partial path no longer exists and this remove fails
        // quietly through ec.
        std::filesystem::remove(partial, ec);
        if (error) {
            *error = { MediaError::Code::EncodeFailed,
                       "The photo library at " + folder.string() + " cannot take the file" };
        }
        return nullptr;
    }
    return assetFor(*stored, folder);
}

// The next free "IMG_nnnn.PNG" name.
std::string nextImageName(const std::filesystem::path& folder) {
    // Scans the folder's names rather than the index, so a file with no record still reserves its
    // number, and other extensions count too: with IMG_0003.PNG and IMG_0010.MOV the result is
    // IMG_0011.PNG; an unreadable folder gives IMG_0001.PNG.
    int highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        int number = 0;
        if (std::sscanf(name.c_str(), "IMG_%d.", &number) == 1) {  // NOLINT(cert-err34-c)
            highest = std::max(highest, number);
        }
    }
    char name[32];
    // %04d pads to at least four digits; numbers past 9999 simply grow longer, and 32 bytes hold
    // any int.
    std::snprintf(name, sizeof name, "IMG_%04d.PNG", highest + 1);
    return name;
}

// Even an answer known at once is posted to the global queue, so a handler never runs inside the
// call or on the main thread; a null handler gets nothing.
void answerOffMain(std::function<void(PhotoAuthorizationStatus)> handler, PhotoAuthorizationStatus status) {
    if (handler) {
        DispatchQueue::global()->async([handler = std::move(handler), status] { handler(status); });
    }
}

std::string dialogMessage() {
    // Falls back to the fixed text when there is no main bundle, no usage-description value, or a
    // value that is empty or not a string.
    if (auto bundle = Bundle::main()) {
        if (auto text = bundle->objectForInfoDictionaryKey("NSPhotoLibraryUsageDescription")) {
            if (auto string = text->string(); string && !string->empty()) {
                return *string;
            }
        }
    }
    return "The application asks to see and add to your photo library.";
}

// Any shown window counts as on screen; with none, the request is answered from the profile
// instead of a dialog.
bool applicationIsOnScreen() {
    return !Application::shared().shownWindows().empty();
}

}  // namespace

void PhotoLibrary::setFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(state().mutex);
    state().folder = folder;
}

std::filesystem::path PhotoLibrary::folder() {
    {
        // The lock covers only the read of the set folder; the profile and container lookups run
        // without it.
        std::lock_guard lock(state().mutex);
        if (!state().folder.empty()) {
            return state().folder;
        }
    }
    if (auto folder = DeviceProfile::current().photoLibrary.folder; folder && !folder->empty()) {
        return *folder;
    }
    return AppContainer::dataHome() / "Lumaro" / "PhotoLibrary";
}

PhotoAuthorizationStatus PhotoLibrary::authorizationStatus() {
    return DeviceProfile::current().photoLibrary.authorization;
}

std::filesystem::path PhotoLibrary::settingsFile() {
    return AppContainer::library() / "PlatformSettings" / "PhotoLibrary.plist";
}

void PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus status) {
    // The profile changes in memory first, so authorizationStatus() reports the new status even if
    // the settings file cannot be written; the write's result is ignored.
    DeviceProfile::update([status](DeviceProfile& profile) { profile.photoLibrary.authorization = status; });
    std::error_code ec;
    // The settings folder may not exist before the first change; a failure here shows up only as a
    // failed write.
    std::filesystem::create_directories(settingsFile().parent_path(), ec);
    // Stored as the enum's raw integer, which restoreAuthorization range-checks when reading it
    // back; the file is written with mode 0600.
    PlistDictionary settings { { "authorization", PlistValue(static_cast<int>(status)) } };
    (void)PropertyList::writeFile(PlistValue(settings), settingsFile(), 0600);
}

void PhotoLibrary::restoreAuthorization() {
    // A missing file, a value that is not a dictionary, a missing key or an out-of-range number
    // all leave the profile's status untouched.
    auto settings = PropertyList::readFile(settingsFile());
    if (!settings) {
        return;
    }
    const PlistDictionary* dictionary = settings.value().dictionary();
    if (!dictionary) {
        return;
    }
    auto found = dictionary->find("authorization");
    if (found == dictionary->end()) {
        return;
    }
    auto raw = found->second.integer();
    // Only raw values from 0 to Limited's raw value are cast back; anything else is ignored.
    if (!raw || *raw < 0 || *raw > static_cast<int>(PhotoAuthorizationStatus::Limited)) {
        return;
    }
    auto status = static_cast<PhotoAuthorizationStatus>(*raw);
    DeviceProfile::update([status](DeviceProfile& profile) { profile.photoLibrary.authorization = status; });
}

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler) {
    PhotoAuthorizationStatus current = authorizationStatus();
    // A settled status is answered at once, still through the global queue.
    if (current != PhotoAuthorizationStatus::NotDetermined) {
        answerOffMain(std::move(handler), current);
        return;
    }
    // The question is the interface's: it is asked from the main queue.
    DispatchQueue::main()->async([handler = std::move(handler)]() mutable {
        // Checked again on the main queue, since a request queued earlier may have settled the
        // status in the meantime.
        if (authorizationStatus() != PhotoAuthorizationStatus::NotDetermined) {
            answerOffMain(std::move(handler), authorizationStatus());
            return;
        }
        if (!applicationIsOnScreen()) {
            DeviceProfile profile = DeviceProfile::current();
            const auto& answers = profile.photoLibrary.requestAnswers;
            PhotoAuthorizationStatus answer = PhotoAuthorizationStatus::Authorized;
            if (!answers.empty()) {
                std::lock_guard lock(state().mutex);
                // Each headless request takes the next scripted answer, and the last one repeats:
                // with answers [NotDetermined, Authorized], the first request gets NotDetermined
                // and the second gets Authorized and saves it. With no answers the request is
                // authorized.
                answer = answers[std::min(state().answersTaken++, answers.size() - 1)];
            }
            // A NotDetermined answer reaches the handler but is not saved, so the next request
            // consumes another answer.
            if (answer != PhotoAuthorizationStatus::NotDetermined) {
                setAuthorizationStatus(answer);
            }
            answerOffMain(std::move(handler), answer);
            return;
        }
        std::string title = "\u201C" + applicationDisplayName() + "\u201D Would Like to Access Your Photos";
        // The choice is saved before the handler is queued, so the handler already sees it through
        // authorizationStatus().
        PermissionDialog::show(
            std::move(title), dialogMessage(), [handler = std::move(handler)](bool allowed) mutable {
                PhotoAuthorizationStatus answer =
                    allowed ? PhotoAuthorizationStatus::Authorized : PhotoAuthorizationStatus::Denied;
                setAuthorizationStatus(answer);
                answerOffMain(std::move(handler), answer);
            });
    });
}

std::vector<std::shared_ptr<Asset>> PhotoLibrary::fetchAssets(const FetchOptions& options) {
    // Without access the index is not even loaded, so no repair of the index happens on the
    // application's behalf.
    if (!hasAccess(authorizationStatus())) {
        return {};
    }
    return allAssets(options);
}

std::vector<std::shared_ptr<Asset>> PhotoLibrary::allAssets(const FetchOptions& options) {
    std::filesystem::path folder = PhotoLibrary::folder();
    std::error_code ec;
    // Checked first because loading the index takes the folder lock, which would create the
    // folder.
    if (!std::filesystem::is_directory(folder, ec)) {
        return {};
    }
    std::vector<std::shared_ptr<Asset>> assets;
    for (const auto& record : PhotoLibraryIndex(folder).load()) {
        if (!options.mediaType || record.mediaType == *options.mediaType) {
            assets.push_back(assetFor(record, folder));
        }
    }
    // The library's own order (the order assets were added) breaks ties.
    for (auto descriptor = options.sortDescriptors.rbegin(); descriptor != options.sortDescriptors.rend();
         ++descriptor) {
        // An unknown key is skipped, so the order from the later descriptors, or from the index,
        // stays.
        if (!isSortKey(descriptor->key)) {
            continue;
        }
        std::stable_sort(assets.begin(), assets.end(), [&](const auto& a, const auto& b) {
            double left = sortValue(*a, descriptor->key);
            double right = sortValue(*b, descriptor->key);
            // Descending swaps the operands instead of negating the test, which keeps the strict
            // ordering that stable_sort needs.
            return descriptor->ascending ? left < right : right < left;
        });
    }
    // The limit is applied after sorting, so it keeps the first fetchLimit assets in sorted order.
    if (options.fetchLimit > 0 && assets.size() > options.fetchLimit) {
        assets.resize(options.fetchLimit);
    }
    return assets;
}

std::shared_ptr<Asset> PhotoLibrary::saveImage(const Image& image, Date date, MediaError* error) {
    auto png = image.pngData();
    std::filesystem::path folder = PhotoLibrary::folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The partial name starts with a dot and contains .partial, so the index scan skips it, and
    // the unique string keeps concurrent saves apart.
    std::filesystem::path partial = folder / ("." + ProcessInfo::globallyUniqueString() + ".partial");
    if (!png || !FileManager::defaultManager().createFile(partial, *png, 0644)) {
        if (error) {
            *error = { MediaError::Code::EncodeFailed,
                       "The picture cannot be written to " + folder.string() };
        }
        return nullptr;
    }
    Asset::Record record;
    // A fresh identifier for each save; the index drops any record whose identifier repeats an
    // earlier one.
    record.localIdentifier = UUID::random().uuidString();
    record.mediaType = AssetMediaType::image;
    // Chosen outside the folder lock; if the name is taken by the time of the add, the file is
    // stored as, for example, IMG_0004-2.PNG while filename stays IMG_0004.PNG.
    record.filename = nextImageName(folder);
    record.typeIdentifier = std::string(typeIdentifier::png);
    record.pixelWidth = image.pixelWidth();
    record.pixelHeight = image.pixelHeight();
    return addFile(partial, std::move(record), date, error);
}

std::shared_ptr<Asset> PhotoLibrary::saveVideoFile(const std::filesystem::path& file,
                                                   Date date,
                                                   MediaError* error) {
    // Probing checks the content as well as the extension; the probed record already holds the
    // file's name, pixel size, duration and a fresh identifier.
    auto probed = PhotoLibraryIndex::probe(file);
    if (!probed || probed->mediaType != AssetMediaType::video) {
        if (error) {
            std::error_code ec;
            *error = std::filesystem::is_regular_file(file, ec)
                         ? MediaError { MediaError::Code::NoVideoTrack,
                                        file.filename().string() + " is not a video" }
                         : MediaError { MediaError::Code::FileNotFound, "No video file at " + file.string() };
        }
        return nullptr;
    }
    std::filesystem::path folder = PhotoLibrary::folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path partial = folder / ("." + ProcessInfo::globallyUniqueString() + ".partial");
    // The source is copied, not moved, so the caller keeps its file; the stored name comes from
    // the source's own file name.
    if (!FileManager::defaultManager().copyItem(file, partial)) {
        if (error) {
            *error = { MediaError::Code::EncodeFailed, "The video cannot be copied to " + folder.string() };
        }
        return nullptr;
    }
    // Inside addFile, the probed modification date is replaced by date.
    return addFile(partial, std::move(*probed), date, error);
}

void PhotoLibrary::resetForTesting() {
    std::lock_guard lock(state().mutex);
    // Only the answer counter is reset; a folder given to setFolder stays.
    state().answersTaken = 0;
}

}  // namespace platform
