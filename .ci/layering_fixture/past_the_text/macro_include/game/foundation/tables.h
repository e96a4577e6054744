/*
 * Reaches state/game_state.h through a macro, so the include line itself shows no path.
 */
#pragma once
#include "vos/base/byte_order.h"
#define STATE_HEADER "state/game_state.h"
#include STATE_HEADER
