#include "state/game_state.h"
#include "vos/base/byte_order.h"
