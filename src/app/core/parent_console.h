// The console of the program that started the player, on Windows: a window
// program has none of its own, yet its lines belong where it was started.
#pragma once

namespace velmo {

// Attaches to the parent's console, if it has one, and has it show UTF-8,
// which the player's lines are in. False when there is no console to attach.
bool attach_to_parent_console();

// Gives the console back its own code page: the shell in it outlives the
// player. Safe to call from any thread, more than once.
void give_back_console();

}  // namespace velmo
