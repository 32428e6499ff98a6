/*
 * Tells whether the current device profile reports the pad interface idiom.
 */
#include "game/DeviceIdiom.h"

#include "platform/device/DeviceProfile.h"

namespace lumaro {

bool isPad() {
    return platform::DeviceProfile::current().idiom == platform::UserInterfaceIdiom::Pad;
}

}  // namespace lumaro
