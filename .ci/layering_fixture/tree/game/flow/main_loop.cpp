#include "main_loop.h"
#include "flow/main_loop.h"
#include <flow//main_loop.h>
#include \
    "state/helpers.inl"
#include "foundation/tables.h"
