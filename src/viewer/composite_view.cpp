#include "viewer/viewer.h"

void RunViewer() {}
