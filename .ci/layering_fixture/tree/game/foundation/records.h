#pragma once
#include <cstdint>
#include "vos/base/byte_order.h"
