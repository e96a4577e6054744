#pragma once
#include "vos/base/byte_order.h"
#/* a note */include "state/game_state.h"
