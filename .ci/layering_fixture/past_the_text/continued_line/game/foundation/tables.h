#pragma once
#include "vos/base/byte_order.h"
#include \
    "flow/main_loop.h"
