#pragma once
#if __has_include("state/game_state.h")
#include "state/game_state.h"
#endif
