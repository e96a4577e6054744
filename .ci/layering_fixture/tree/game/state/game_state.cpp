#include "game_state.h"
#include <vector>
#include "not_in_the_tree.h"
