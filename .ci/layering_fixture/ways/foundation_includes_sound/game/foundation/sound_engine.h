#pragma once
#include "sound/mixer.h"
