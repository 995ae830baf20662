#include "viewer/view_state.h"

ViewState viewState;
