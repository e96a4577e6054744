#pragma once
#include \
    "flow/main_loop.h"
