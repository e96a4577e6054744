#include "records.h"
#include "foundation/records.h"
