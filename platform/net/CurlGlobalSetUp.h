#pragma once

namespace platform {

// libcurl's global set-up (OpenSSL's with it), done once per process before the first transfer handle
// is made; answers whether it succeeded. Safe to call from any thread; the first call does the work and
// the others wait for it. The process's end waits for a set-up still under way.
bool ensureCurlSetUp();

}  // namespace platform
