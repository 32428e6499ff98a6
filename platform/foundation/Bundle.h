#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/StringsFile.h"

namespace platform {

// A folder of code and resources: the application folder, a library's folder, or a resource bundle
// inside one (a folder such as "QuorvelSwift.bundle" or "fr.lproj"). Resources lie flat in the folder
// itself, as on the phone; localized ones in "<language>.lproj" sub-folders.
//
// Lookups read the folder as it is now; the information dictionary and string tables are read once per
// Bundle object. Safe to use from any thread.
class Bundle {
public:
    // The localization a bundle's lookups prefer, after which "Base.lproj" and then the bundle's own
    // folder are searched.
    static constexpr std::string_view kDevelopmentLanguage { "en" };

    // The application folder: the folder given to setMainBundlePath(), else the folder named by the
    // LUMARO_APP_DIR environment variable, else the folder of the running executable.
    static std::shared_ptr<Bundle> main();
    // Makes `path` the main bundle from now on.
    static void setMainBundlePath(const std::filesystem::path& path);

    // The folder of the shared library or executable whose code or data holds `address`; none when no
    // loaded object holds it.
    static std::shared_ptr<Bundle> forSymbol(const void* address);
    // The bundle at a folder; none when `path` is not a folder.
    static std::shared_ptr<Bundle> atPath(const std::filesystem::path& path);

    const std::string& bundlePath() const { return m_path; }
    // Where the resources are: the bundle folder itself.
    const std::string& resourcePath() const { return m_path; }

    // The path of a resource, by the platform's rules: an empty type takes the name whole ("Card0.png",
    // "GameType6.0"), otherwise the file is "<name>.<type>" ("sound" + "mp3", "QuorvelSwift" + "bundle",
    // "fr" + "lproj"; a leading dot of the type is dropped). Searched in the (sub)folder, then in its
    // localized folders. Files and folders both count. None when nothing is there, and for any name,
    // type or subdirectory that would lead outside the bundle ("/" in a name, ".." in a subdirectory).
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathForResource(std::string_view name,
                                               std::string_view type,
                                               std::string_view subdirectory) const;

    // The bundle's "Info.plist"; empty when it is missing or is not a dictionary.
    const PlistDictionary& infoDictionary() const;
    std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;
    // "CFBundleIdentifier" when it is a text.
    std::optional<std::string> bundleIdentifier() const;

    // The localized text for `key` from the string table `table` ("Localizable" when empty), looked up
    // in "<development language>.lproj", then "Base.lproj", then the bundle folder itself. A key that no
    // table holds answers `value`, or the key itself when `value` is empty.
    std::string localizedString(std::string_view key,
                                std::string_view value = {},
                                std::string_view table = {}) const;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

private:
    explicit Bundle(std::string path);

    // The string tables named `table`, in lookup order (missing files left out).
    const std::vector<StringsTable>& stringTables(const std::string& table) const;

    std::string m_path;

    mutable std::once_flag m_infoOnce;
    mutable PlistDictionary m_info;

    mutable std::mutex m_tablesMutex;
    mutable std::map<std::string, std::vector<StringsTable>, std::less<>> m_tables;
};

}  // namespace platform
