#include "game_state.h"
#include <vector>
#if __has_include("not_in_the_tree.h")
#include "not_in_the_tree.h"
#endif
%:include "foundation/records.h"
#/* down a floor */include "sound/mixer.h"
// #include "flow/main_loop.h" named in a comment includes nothing
[[maybe_unused]] static const int kThousand = 1'000;
[[maybe_unused]] static const char kQuote = '"';
