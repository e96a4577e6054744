#pragma once
#include "vos/base/byte_order.h"
%:include "state/game_state.h"
