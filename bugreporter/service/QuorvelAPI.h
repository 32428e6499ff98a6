#pragma once

namespace quorvel {

// The version of the reporting service's interface the client speaks; there is only one.
enum class QuorvelAPI { v1 };

}  // namespace quorvel
