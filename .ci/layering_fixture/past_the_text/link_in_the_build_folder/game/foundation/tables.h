#pragma once
#include "vos/base/byte_order.h"
#include "linked.txt"
