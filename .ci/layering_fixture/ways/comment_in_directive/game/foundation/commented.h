#pragma once
#/* a note */include "state/game_state.h"
