// The program's entry: the platform's application main loop with the game's delegate.
#include "game/AppDelegate.h"
#include "platform/host/ApplicationMain.h"

int main(int argc, char** argv) {
    return platform::applicationMain(argc, argv, [] { return lumaro::AppDelegate::create(); });
}
