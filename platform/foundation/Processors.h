#pragma once

namespace platform {

// The processors this process may run on, as far as the system says (at least 1). Read once: a process
// moved to other processors later keeps the first answer.
int usableProcessors();

}  // namespace platform
