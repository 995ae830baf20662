#include "viewer/composite_view.h"

void ShowCompositeHelp() {}
void ShowSplitHelp() {}
