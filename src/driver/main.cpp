/*
 * Passes control to StartUp, which never returns, so main yields no status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { StartUp(argc, argv); }
