#pragma once
#include "../mixer.h"
#include <foundation/records.h>
#include "../../foundation/records.h"
