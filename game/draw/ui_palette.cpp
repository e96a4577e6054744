/*
 * Keeps a list of tunable colours and turns them into the palette that drawing code reads. One
 * macro list is expanded several times, for the names, exit thunks, construction calls and
 * registrations, so these stay in step. At startup the palette is set to white and the variables
 * are constructed with their defaults; RefreshColours then copies variable i into palette entry i,
 * multiplied by its alpha.
 */
#include "draw/ui_palette.h"

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

VOS_GUEST_GLOBAL(UiStyle, g_ui_style);
VOS_GUEST_GLOBAL(UiColourVariables, g_ui_colour_variables);

namespace {

// The value the first construction attribute carries for every colour variable.
constexpr float kUiColourExtra = 1.0f;

// Index, registry name and default {r, g, b, a}. Variables that share defaults are still separate tunables.
#define OZU_UI_COLOURS(X)                              \
  X(0, "UiColourPanel", 0.25f, 0.0f, 0.9f, 1.0f)       \
  X(1, "UiColourSelected", 1.0f, 0.6f, 0.0f, 1.0f)     \
  X(2, "UiColourText", 0.9f, 0.95f, 0.0f, 1.0f)        \
  X(3, "UiColourInfo", 0.2f, 0.8f, 1.0f, 0.75f)        \
  X(4, "UiColourGlyph", 0.7f, 0.9f, 0.95f, 1.0f)       \
  X(5, "UiColourHighlight", 0.3f, 0.95f, 0.4f, 1.0f)   \
  X(6, "UiColourCaution", 0.4f, 0.7f, 0.0f, 1.0f)      \
  X(7, "UiColourWarning", 1.0f, 0.6f, 0.0f, 1.0f)      \
  X(8, "UiColourDisabledPanel", 0.35f, 0.35f, 0.4f, 1.0f) \
  X(9, "UiColourDisabledText", 0.35f, 0.35f, 0.4f, 1.0f)  \
  X(10, "UiColourGreyA", 0.6f, 0.6f, 0.6f, 1.0f)       \
  X(11, "UiColourGreyB", 0.6f, 0.6f, 0.6f, 1.0f)       \
  X(12, "UiColourPlayer1", 0.9f, 0.2f, 0.2f, 1.0f)     \
  X(13, "UiColourPlayer2", 0.2f, 0.2f, 0.8f, 1.0f)     \
  X(14, "UiColourPlayer3", 1.0f, 0.5f, 0.1f, 1.0f)     \
  X(15, "UiColourPlayer4", 0.2f, 1.0f, 0.2f, 1.0f)     \
  X(16, "UiColourBoard", 0.6f, 0.3f, 1.0f, 1.0f)       \
  X(17, "UiColourScoreNew", 0.5f, 1.0f, 0.3f, 0.8f)    \
  X(18, "UiColourScoreOld", 0.25f, 0.0f, 1.0f, 0.6f)   \
  X(19, "UiColourHeading", 0.9f, 0.95f, 0.0f, 1.0f)    \
  X(20, "UiColourDimA", 1.0f, 0.6f, 0.0f, 0.45f)       \
  X(21, "UiColourDimB", 1.0f, 0.6f, 0.0f, 0.45f)       \
  X(22, "UiColourLabel", 0.9f, 0.95f, 0.0f, 1.0f)      \
  X(23, "UiColourAlert", 1.0f, 0.6f, 0.0f, 1.0f)       \
  X(24, "UiColourTimer", 1.0f, 0.3f, 0.0f, 1.0f)       \
  X(25, "UiColourPicture", 0.7f, 0.9f, 0.95f, 1.0f)

// Each row yields a text object whose identifier ends in the row's index, which the construction
// step pastes together again. A new row therefore needs an unused index below kUiColourCount, and
// that count has to grow with the list.
#define OZU_UI_COLOUR_NAME(i, text, r, g, b, a) ::vos::GuestText g_ui_colour_name_##i("g_ui_colour_name_" #i, text);
OZU_UI_COLOURS(OZU_UI_COLOUR_NAME)

// One exit thunk per variable: the guest atexit list takes functions without arguments.
#define OZU_UI_COLOUR_EXIT(i, text, r, g, b, a) \
  void UiColourVariableAtExit##i() { RegisteredVariable::Destruct(&(*g_ui_colour_variables)[i].base); }
OZU_UI_COLOURS(OZU_UI_COLOUR_EXIT)

void InitUiStyle() { UiStyleTable::Init(g_ui_style.get()); }

// Constructs the variables in list order, handing each its name, default colour, the shared extra
// value and the guest address of its own exit thunk. The thunk must match the index, since it
// destroys exactly that element.
void InitUiColourVariables(vos::PPCContext& ctx) {
  UiColourVariables& v = *g_ui_colour_variables;
#define OZU_UI_COLOUR_INIT(i, text, r, g, b, a)                                                     \
  InitVector4Variable(ctx, &v[i], g_ui_colour_name_##i.guest(), r, g, b, a, kUiColourExtra, \
                      vos::GuestAddressOf<&UiColourVariableAtExit##i>());
  OZU_UI_COLOURS(OZU_UI_COLOUR_INIT)
#undef OZU_UI_COLOUR_INIT
}

}  // namespace

void UiStyleTable::Init(UiStyle* table) {
  // Sets alpha along with the colour channels, so an entry read before the first refresh is opaque
  // white.
  for (UiColour& c : table->colours) c.red = c.green = c.blue = c.alpha = 1.0f;
}

// Rewrites every entry from its variable, so a value written straight into the palette lasts only
// until the next call.
void UiStyleTable::RefreshColours() {
  const UiColourVariables& v = *g_ui_colour_variables;
  UiColour* out = g_ui_style->colours;
  for (int i = 0; i < kUiColourCount; ++i) {
    // The product is formed in double and rounded to float once. Entry 3 with its defaults {0.2,
    // 0.8, 1.0, 0.75} becomes about {0.15, 0.6, 0.75}.
    double a = float(v[i].value[3]);
    out[i].red = float(double(float(v[i].value[0])) * a);
    out[i].green = float(double(float(v[i].value[1])) * a);
    out[i].blue = float(double(float(v[i].value[2])) * a);
    // The variable's alpha is already contained in the three channels; storing it here as well
    // would apply it twice wherever a drawing call multiplies by alpha.
    out[i].alpha = 1.0f;
  }
}

VOS_GUEST_FUNCTION(UiStyleTable::Init);
VOS_GUEST_FUNCTION(UiStyleTable::RefreshColours);
VOS_GUEST_FUNCTION(InitUiStyle);
VOS_GUEST_FUNCTION(InitUiColourVariables);
// The thunks need registering one by one because InitUiColourVariables takes the guest address of
// each.
#define OZU_UI_COLOUR_REGISTER(i, text, r, g, b, a) VOS_GUEST_FUNCTION(UiColourVariableAtExit##i);
OZU_UI_COLOURS(OZU_UI_COLOUR_REGISTER)
VOS_STATIC_INITIALIZER("12.ui.style", InitUiStyle);
VOS_STATIC_INITIALIZER("12.ui.colour_variables", InitUiColourVariables);

}  // namespace ozu
