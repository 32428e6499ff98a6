/*
 * Finds the framework that holds frameworkAnchor's symbol, then its "QuorvelSwift.bundle", and
 * reads images from it as "<name>.png" files. Each step gives none when the step before found
 * nothing.
 */
#include "bugreporter/screens/QuorvelResourceBundle.h"

#include "bugreporter/service/QuorvelFrameworkAnchor.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

namespace quorvel {

std::shared_ptr<platform::Bundle> QuorvelResourceBundle::open() {
    auto framework = platform::Bundle::forSymbol(frameworkAnchor());
    // A missing framework skips the resource lookup, so open() returns none instead of failing.
    auto path = framework ? framework->pathForResource("QuorvelSwift", "bundle") : std::nullopt;
    return path ? platform::Bundle::atPath(*path) : nullptr;
}

std::shared_ptr<platform::Image> QuorvelResourceBundle::image(const std::shared_ptr<platform::Bundle>& bundle,
                                                              std::string_view name) {
    auto path = bundle ? bundle->pathForResource(name, "png") : std::nullopt;
    return path ? platform::Image::fromFile(*path) : nullptr;
}

}  // namespace quorvel
