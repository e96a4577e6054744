#include "game_state.h"
#include <vector>
#if __has_include("not_in_the_tree.h")
#include "not_in_the_tree.h"
#endif
