#pragma once
#include "vos/../game/flow/main_loop.h"
