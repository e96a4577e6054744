// The stages that read a script and the enemy type names a script may give, with the entity type id each one
// selects. Host data only: the game's loader reads it, and so does the tool that checks the scripts when it builds
// the data file.
#pragma once

#include <cstdint>

namespace ozu {

// Stages 0 to 19 read the id records (the scripts) of their own number.
inline constexpr uint32_t kStageScriptCount = 20;

struct ScriptTypeName {
  const char* name;
  int32_t type_id;  // 0: none
};

// In table order. Positions 13 and 17 are second names of types 12 and 16; no name selects 13, 23 or 24.
inline constexpr ScriptTypeName kScriptTypeNames[25] = {
    {"none", 0},        {"wanderer", 1},   {"diamond", 2},  {"pinwheel", 3},   {"square", 4},
    {"seeker", 5},      {"snake", 6},      {"twins", 7},    {"dart", 8},       {"splitter", 9},
    {"orbiter", 10},    {"weaver", 11},    {"sun", 12},     {"star", 12},      {"mine", 14},
    {"drone", 15},      {"tether", 16},    {"chain", 16},   {"lancer", 17},    {"gunner", 18},
    {"shield", 19},     {"bouncer", 20},   {"phantom", 21}, {"comet", 22},     {"mothership", 25},
};

}  // namespace ozu
