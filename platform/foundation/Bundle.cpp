/*
 * Finds bundles on disk and answers their resources, Info.plist values and localized strings. The
 * main bundle is one shared object made lazily under a mutex; other bundles are made fresh from a
 * folder path. Every path is first normalized to absolute text without a trailing slash. Resource
 * lookups join only checked components onto that path and try the folder itself before the
 * "en.lproj" and "Base.lproj" folders, while string tables try the localized folders first.
 * Info.plist is parsed once per object, and each string table once per name, into mutable caches.
 */
#include "platform/foundation/Bundle.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <system_error>

#include "platform/foundation/PropertyList.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex& mainBundleMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<Bundle>& mainBundleStorage() {
    static std::shared_ptr<Bundle> bundle;
    return bundle;
}

// The path is made absolute, keeping it as given if that fails, then "." and ".." are removed by
// text alone and trailing slashes are dropped, but a lone "/" is kept: "./app/" run from /home/a
// becomes "/home/a/app".
std::string normalized(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

fs::path executableFolder() {
    std::error_code error;
    // On Linux this link names the running executable. If it cannot be read, the current directory
    // stands in, and that is empty if it fails too.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return fs::current_path(error);
    }
    return executable.parent_path();
}

// A single path component that stays where it is put: not empty, not "." or "..", no "/" and no NUL.
bool isPlainComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A relative folder path inside the bundle: no leading "/", no ".." component, no NUL.
std::optional<fs::path> safeSubdirectory(std::string_view subdirectory) {
    fs::path result;
    if (subdirectory.empty()) {
        return result;
    }
    if (subdirectory.front() == '/' || subdirectory.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The loop runs until start passes the end so that a trailing empty part is visited and
    // skipped: "a//./b/" becomes "a/b", "a/../b" is refused, and an empty text means the bundle
    // folder itself.
    std::size_t start = 0;
    while (start <= subdirectory.size()) {
        const std::size_t end = std::min(subdirectory.find('/', start), subdirectory.size());
        const std::string_view component = subdirectory.substr(start, end - start);
        if (component == "..") {
            return std::nullopt;
        }
        if (!component.empty() && component != ".") {
            result /= std::string(component);
        }
        start = end + 1;
    }
    return result;
}

}  // namespace

Bundle::Bundle(std::string path) : m_path(std::move(path)) {}

std::shared_ptr<Bundle> Bundle::main() {
    std::lock_guard lock(mainBundleMutex());
    auto& bundle = mainBundleStorage();
    // Only the first caller builds the bundle. Pointers handed out earlier keep the old object
    // after setMainBundlePath replaces it.
    if (!bundle) {
        fs::path path;
        if (const char* folder = std::getenv("LUMARO_APP_DIR"); folder != nullptr && *folder != '\0') {
            path = folder;
        } else {
            path = executableFolder();
        }
        // std::make_shared cannot reach the private constructor, so the object is made with new.
        bundle = std::shared_ptr<Bundle>(new Bundle(normalized(path)));
    }
    return bundle;
}

void Bundle::setMainBundlePath(const fs::path& path) {
    std::lock_guard lock(mainBundleMutex());
    mainBundleStorage() = std::shared_ptr<Bundle>(new Bundle(normalized(path)));
}

std::shared_ptr<Bundle> Bundle::forSymbol(const void* address) {
    Dl_info info {};
    link_map* object = nullptr;
    if (address == nullptr ||
        ::dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0) {
        return nullptr;
    }
    fs::path file;
    if (object != nullptr && object->l_name != nullptr && object->l_name[0] != '\0') {
        file = object->l_name;
    } else {
        // The main program's link map has no name.
        std::error_code error;
        file = fs::read_symlink("/proc/self/exe", error);
    }
    if (file.empty()) {
        return nullptr;
    }
    std::error_code error;
    // Links are resolved so that the bundle is the folder of the real file; if that fails, the
    // name as loaded is used. atPath then refuses anything that is not a folder.
    const fs::path canonical = fs::canonical(file, error);
    const fs::path folder = (error ? file : canonical).parent_path();
    return atPath(folder);
}

std::shared_ptr<Bundle> Bundle::atPath(const fs::path& path) {
    if (path.empty() || !isDirectory(path)) {
        return nullptr;
    }
    return std::shared_ptr<Bundle>(new Bundle(normalized(path)));
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::string> Bundle::pathForResource(std::string_view name,
                                                   std::string_view type,
                                                   std::string_view subdirectory) const {
    // For example, name "sound" with type ".mp3" looks for "sound.mp3". The type is checked before
    // it is joined, so a type such as "a/b" is refused.
    if (!type.empty() && type.front() == '.') {
        type.remove_prefix(1);
    }
    std::string fileName(name);
    if (!type.empty()) {
        if (!isPlainComponent(type)) {
            return std::nullopt;
        }
        fileName += '.';
        fileName += type;
    }
    const auto folder = safeSubdirectory(subdirectory);
    if (!isPlainComponent(name) || !isPlainComponent(fileName) || !folder) {
        return std::nullopt;
    }
    const fs::path root(m_path);
    // With name "fr", type "lproj" and no subdirectory, the tries are root/fr.lproj,
    // root/en.lproj/fr.lproj and root/Base.lproj/fr.lproj, in that order.
    const fs::path candidates[] = {
        root / *folder / fileName,
        root / (std::string(kDevelopmentLanguage) + ".lproj") / *folder / fileName,
        root / "Base.lproj" / *folder / fileName,
    };
    for (const auto& candidate : candidates) {
        std::error_code error;
        // A candidate that cannot be checked counts as absent, and the next one is tried.
        if (fs::exists(candidate, error)) {
            return candidate.lexically_normal().string();
        }
    }
    return std::nullopt;
}

const PlistDictionary& Bundle::infoDictionary() const {
    // The first caller parses while concurrent callers wait. A failed read or a value that is not
    // a dictionary leaves m_info empty, and this object never reads the file again.
    std::call_once(m_infoOnce, [this] {
        auto info = PropertyList::readFile(fs::path(m_path) / "Info.plist");
        if (info.ok() && info.value().dictionary() != nullptr) {
            m_info = std::move(*info.value().dictionary());
        }
    });
    return m_info;
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    const auto& info = infoDictionary();
    const auto found = info.find(key);
    if (found == info.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (value && value->string() != nullptr) {
        return *value->string();
    }
    return std::nullopt;
}

const std::vector<StringsTable>& Bundle::stringTables(const std::string& table) const {
    // Loading happens under the lock, so concurrent first lookups of one table load it once. An
    // empty result is cached as well, so missing files are not looked for again.
    std::lock_guard lock(m_tablesMutex);
    if (auto found = m_tables.find(table); found != m_tables.end()) {
        return found->second;
    }
    std::vector<StringsTable> tables;
    const fs::path root(m_path);
    const std::string fileName = table + ".strings";
    for (const fs::path& file : { root / (std::string(kDevelopmentLanguage) + ".lproj") / fileName,
                                  root / "Base.lproj" / fileName, root / fileName }) {
        std::error_code error;
        if (fs::is_regular_file(file, error)) {
            tables.push_back(StringsFile::load(file));
        }
    }
    // Entries of a std::map stay where they are, so the reference outlives the lock.
    return m_tables.emplace(table, std::move(tables)).first->second;
}

std::string Bundle::localizedString(std::string_view key,
                                    std::string_view value,
                                    std::string_view table) const {
    const std::string tableName = table.empty() ? std::string("Localizable") : std::string(table);
    // A table name that is not a plain component skips the lookup and falls through to the
    // default. For example, key "OK" with no entry and an empty value answers "OK".
    if (isPlainComponent(tableName)) {
        // The tables come in lookup order, so an entry in "en.lproj" wins over "Base.lproj", which
        // wins over the bundle folder.
        for (const auto& strings : stringTables(tableName)) {
            if (auto found = strings.find(std::string(key)); found != strings.end()) {
                return found->second;
            }
        }
    }
    return std::string(value.empty() ? key : value);
}

}  // namespace platform
