#pragma once
#include "sound/mixer.h"
#include "helpers.inl"
#include "vos/runtime/runtime.h"
