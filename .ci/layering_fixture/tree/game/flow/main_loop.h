#pragma once
#include <state/game_state.h>
#include "vos/base/../runtime/runtime.h"
