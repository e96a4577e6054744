#pragma once
#include "vos/base/byte_order.h"
#include "foundation/outside/upward.h"
