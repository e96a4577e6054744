// The curved menu surface: the programs bend points onto it and the menus place text rows against it, so both read
// these. Macros, because the program's source text is built from them.
#pragma once

#define OZU_CURVE_RADIUS 750.0
#define OZU_CURVE_MIDDLE_X 320.0
#define OZU_CURVE_MIDDLE_Y 180.0
#define OZU_CURVE_DEPTH_OFFSET 320.0

#define OZU_CURVE_TEXT_(x) #x
#define OZU_CURVE_TEXT(x) OZU_CURVE_TEXT_(x)
