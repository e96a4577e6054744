#include "cue/cue_names.h"

#include <cstring>

#include "vos/crt/startup.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

const CueNameSource kCueNameSource[] = {
    {0, "startup_hum"},        {1, "round_end"},           {2, "enemy_destroyed"},
    {3, "player_spawn"},       {4, "player_death"},        {5, "volley"},
    {6, "bomb"},               {7, "deflect"},             {8, "shield_ending"},
    {9, "shield_contact"},     {10, "spawn_spinner"},      {11, "spawn_wobbler"},
    {12, "spawn_rocker"},      {13, "spawn_dodger"},       {14, "spawn_vortex"},
    {15, "vortex_hurt"},       {16, "vortex_destroyed"},   {17, "vortex_overload"},
    {18, "vortex_warning"},    {19, "spawn_charger"},      {20, "charger_charge"},
    {21, "spawn_snake"},       {22, "menu_move"},          {23, "menu_back"},
    {24, "menu_select"},       {25, "extra_bomb"},         {26, "extra_life"},
    {28, "music_front_end"},   {29, "music_mode0"},        {30, "music_mode1"},
    {31, "music_mode2"},       {32, "music_mode4"},        {33, "music_mode3"},
    {34, "music_mode5"},       {35, "bullet_edge"},        {36, "achievement"},
    {37, "round_end_sting"},   {38, "startup"},            {39, "wave"},
    {40, "new_enemy_type"},    {42, "pair_streak1"},       {43, "pair_streak2"},
    {44, "pair_streak3"},      {45, "pair_streak4"},       {46, "pair_streak5"},
    {47, "spawn_walker"},      {48, "spawn_shuttle"},      {49, "spawn_pair"},
    {51, "beam_ricochet_b"},   {52, "beam_ricochet_a"},    {53, "no_bomb"},
    {54, "zone_created"},      {55, "zone_expired"},       {56, "side_wave"},
    {57, "shuttle_turn"},      {58, "walker_step"},        {59, "spawn_swarm"},
    {60, "spawn_gunner"},      {61, "gunner_fires"},       {62, "spawn_ring_guard"},
    {63, "ricochet_b"},        {64, "ricochet_a"},         {65, "side_step"},
    {66, "stage_tick"},        {67, "stage_end"},          {68, "stage_cleared"},
    {69, "stage_failed"},      {70, "stage_timed_out"},    {71, "collect_b"},
    {72, "collect_a"},         {73, "panel_slide"},        {74, "zone_entered"},
    {75, "second_tick"},       {76, "stage_start"},        {77, "rocker_burst"},
    {78, "snake_destroyed"},   {79, "snake_segment_shot"}, {80, "board_cleared"},
    {81, "leader_wins"},       {82, "new_leader1"},        {83, "new_leader2"},
    {84, "new_leader3"},       {85, "new_leader4"},        {86, "player_spawn1"},
    {87, "player_spawn2"},     {88, "player_spawn3"},      {89, "player_spawn4"},
    {90, "last_stand"},        {91, "volley1"},            {92, "volley2"},
    {93, "volley3"},           {94, "volley4"},            {95, "spawn_drone"},
    {96, "timed_power_up"},    {97, "reward_speed"},       {98, "reward_shield"},
    {99, "reward_slow_rivals"}, {100, "reward_pickup"},    {101, "reward_power"},
    {102, "reward_freeze_rivals"}, {103, "speed_expired"}, {104, "slow_expired"},
    {105, "pickup_expired"},   {106, "power_expired"},     {107, "freeze_expired"},
    {108, "power_volley"},     {109, "edge_cell"},         {110, "edge_cell_cleared"},
    {111, "main_menu"},        {112, "splash"},
};
const size_t kCueNameSourceCount = sizeof(kCueNameSource) / sizeof(kCueNameSource[0]);

const CueNameSource kParameterNameSource[] = {
    {0, "ship_level"},         {1, "paused"},              {2, "hopper_count"},
    {3, "slot_level0"},        {4, "slot_level1"},         {5, "slot_level2"},
    {6, "slot_level3"},        {7, "slot_level4"},         {8, "sfx_volume"},
    {9, "music_volume"},       {10, "best_multiplier"},    {11, "best_score"},
    {12, "enemy_count"},       {13, "play_seconds_left"},  {14, "zone_distance"},
    {15, "stage_state"},       {16, "music_selector"},     {17, "ship_x"},
    {18, "ship_y"},            {19, "stage_seconds_left"}, {20, "frame_events"},
    {21, "reward_active"},
};
const size_t kParameterNameSourceCount = sizeof(kParameterNameSource) / sizeof(kParameterNameSource[0]);

const char* const kReverbVariableNames[12] = {
    "reverb_room",          "reverb_room_hf",   "reverb_room_rolloff",      "reverb_decay_time",
    "reverb_decay_hf_ratio", "reverb_reflections", "reverb_reflections_delay", "reverb_level",
    "reverb_delay",         "reverb_diffusion", "reverb_density",           "reverb_hf_reference",
};

const CueNameSource kVariableNameSource[] = {
    {0, "phrase_ready"},
    {1, kReverbVariableNames[0]},  {2, kReverbVariableNames[1]},   {3, kReverbVariableNames[2]},
    {4, kReverbVariableNames[3]},  {5, kReverbVariableNames[4]},   {6, kReverbVariableNames[5]},
    {7, kReverbVariableNames[6]},  {8, kReverbVariableNames[7]},   {9, kReverbVariableNames[8]},
    {10, kReverbVariableNames[9]}, {11, kReverbVariableNames[10]}, {12, kReverbVariableNames[11]},
};
const size_t kVariableNameSourceCount = sizeof(kVariableNameSource) / sizeof(kVariableNameSource[0]);

static_assert(sizeof(kCueNameSource) / sizeof(kCueNameSource[0]) < kCueNameTableSlots);
static_assert(sizeof(kParameterNameSource) / sizeof(kParameterNameSource[0]) < kParameterNameTableSlots);
static_assert(sizeof(kVariableNameSource) / sizeof(kVariableNameSource[0]) < kVariableNameTableSlots);

VOS_GUEST_GLOBAL(NameTable<kCueNameTableSlots>, g_cue_name_table);
VOS_GUEST_GLOBAL(NameTable<kParameterNameTableSlots>, g_parameter_name_table);
VOS_GUEST_GLOBAL(NameTable<kVariableNameTableSlots>, g_variable_name_table);
VOS_GUEST_GLOBAL(CueNamePool, g_cue_name_pool);

void InitCueNameTables() {
  char* pool = g_cue_name_pool->data();
  std::memset(pool, 0, kCueNamePoolBytes);
  size_t used = 0;
  auto fill = [&](NameTableEntry* out, size_t slots, const CueNameSource* source, size_t count) {
    std::memset(out, 0, slots * sizeof(NameTableEntry));
    for (size_t i = 0; i < count; ++i) {
      const size_t length = std::strlen(source[i].name) + 1;
      // The tables are fixed game data: running out of room is a build fault, caught by the name tests.
      if (used + length > kCueNamePoolBytes) break;
      std::memcpy(pool + used, source[i].name, length);
      out[i].id = source[i].id;
      out[i].name = g_cue_name_pool.guest() + uint32_t(used);
      used += length;
    }
  };
  fill(g_cue_name_table->entries, kCueNameTableSlots, kCueNameSource, kCueNameSourceCount);
  fill(g_parameter_name_table->entries, kParameterNameTableSlots, kParameterNameSource, kParameterNameSourceCount);
  fill(g_variable_name_table->entries, kVariableNameTableSlots, kVariableNameSource, kVariableNameSourceCount);
}

VOS_GUEST_FUNCTION(InitCueNameTables);
VOS_STATIC_INITIALIZER("15.sound.cue_names", InitCueNameTables);

}  // namespace ozu
