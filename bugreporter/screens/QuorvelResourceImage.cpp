/*
 * Walks the same chain as QuorvelResourceBundle in one function: the framework by anchor symbol,
 * then QuorvelSwift.bundle, then "<name>.png". The bundle is opened afresh on every call, and the
 * first missing link ends the call with none.
 */
#include "bugreporter/screens/QuorvelResourceImage.h"

#include "bugreporter/service/QuorvelFrameworkAnchor.h"
#include "platform/foundation/Bundle.h"

namespace quorvel {

std::shared_ptr<platform::Image> quorvelResourceImage(std::string_view name) {
    const auto framework = platform::Bundle::forSymbol(frameworkAnchor());
    if (!framework) {
        return nullptr;
    }
    const auto bundlePath = framework->pathForResource("QuorvelSwift", "bundle");
    if (!bundlePath) {
        return nullptr;
    }
    const auto bundle = platform::Bundle::atPath(*bundlePath);
    if (!bundle) {
        return nullptr;
    }
    const auto path = bundle->pathForResource(name, "png");
    return path ? platform::Image::fromFile(*path) : nullptr;
}

}  // namespace quorvel
