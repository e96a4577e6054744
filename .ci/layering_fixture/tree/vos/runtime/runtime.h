#pragma once
#include "vos/base/byte_order.h"
#include "../base/byte_order.h"
