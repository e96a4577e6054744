#pragma once
#include "foundation/records.h"
