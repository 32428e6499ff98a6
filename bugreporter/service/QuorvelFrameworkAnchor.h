#pragma once

namespace quorvel {

// A symbol that lives in the Quorvel library: its address finds the library's folder, where the
// resource bundle "QuorvelSwift.bundle" stands.
const void* frameworkAnchor();

}  // namespace quorvel
