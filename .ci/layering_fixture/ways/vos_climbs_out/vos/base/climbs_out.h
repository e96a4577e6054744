#pragma once
#include "vos/../game/foundation/records.h"
