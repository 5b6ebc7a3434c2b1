/*
 * Hands the command line to run_player, whose result becomes the exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return velmo::run_player(argc, argv); }
