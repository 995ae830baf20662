// The help pages of F1.
#pragma once

// F1 in the composite view and in the split view.
void ShowCompositeHelp();
void ShowSplitHelp();
