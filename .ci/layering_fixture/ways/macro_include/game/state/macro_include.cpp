// Includes state/game_state.h through a macro whose name points at flow/main_loop.h instead.
#define FLOW_MAIN_LOOP "state/game_state.h"
#include FLOW_MAIN_LOOP
