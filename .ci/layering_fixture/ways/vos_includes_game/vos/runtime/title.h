#pragma once
#include "game/foundation/records.h"
