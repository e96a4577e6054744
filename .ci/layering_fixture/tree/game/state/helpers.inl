#include "../foundation/records.h"
