#pragma once

namespace lumaro {

// Registers the game's classes with the interface-file loader, with their outlets and actions.
// Safe to call more than once.
void registerGameClasses();

}  // namespace lumaro
