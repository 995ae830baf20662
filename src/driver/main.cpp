/*
 * Hands the arguments to StartUp, which ends the process itself and never returns here.
 */
#include "driver/start_up.h"

int main(int argc, char** argv) { StartUp(argc, argv); }
