#pragma once

namespace lumaro {

// Whether the current device reports the pad idiom; phones and devices that report no idiom get the
// phone interface files.
bool isPad();

}  // namespace lumaro
