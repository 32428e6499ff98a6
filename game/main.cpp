// The program's entry. For now it only reports that the game is not built yet; the application
// main loop with the game's delegate replaces this.
#include "platform/foundation/Log.h"

int main() {
    platform::log::out("Lumaro: the game is not built yet.\n");
    return 0;
}
