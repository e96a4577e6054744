#pragma once
#include "vos/runtime/runtime.h"
#include "game/flow/main_loop.h"
