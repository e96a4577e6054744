#include "flow/main_loop.h"
