// Which of the build's cue banks holds each cue and parameter, and the names that link them (as
// docs/cue_banks.md lays them out).
#pragma once

#include <cstddef>

namespace ozu::test::cue_layout {

struct Bank {
  int record;
  const char* file;
  const char* output;
  const char* aux_output;  // nullptr: none
  const char* master_input;
  const char* master_aux_input;
};
struct Item {
  int id;
  int record;
};

// The master first: the others link into it.
inline constexpr Bank kBanks[] = {
    {8, "cue_master", "master_out", "reverb_out", nullptr, nullptr},
    {7, "cue_interface", "interface_out", nullptr, "interface_in", nullptr},
    {6, "cue_music", "music_out", "reverb_send", "music_in", "music_reverb_in"},
    {0, "cue_bank1", "bank1_out", "reverb_send", "bank1_in", "bank1_reverb_in"},
    {1, "cue_bank2", "bank2_out", "reverb_send", "bank2_in", "bank2_reverb_in"},
    {2, "cue_bank3", "bank3_out", "reverb_send", "bank3_in", "bank3_reverb_in"},
    {3, "cue_bank4", "bank4_out", "reverb_send", "bank4_in", "bank4_reverb_in"},
    {4, "cue_bank5", "bank5_out", "reverb_send", "bank5_in", "bank5_reverb_in"},
    {5, "cue_bank6", "bank6_out", "reverb_send", "bank6_in", "bank6_reverb_in"},
};
// The bank record of every cue id the game plays.
inline constexpr Item kCueBanks[] = {
    {0, 7}, {1, 1}, {2, 3}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
    {8, 0}, {9, 0}, {10, 4}, {11, 3}, {12, 4}, {13, 4}, {14, 3}, {15, 3},
    {16, 3}, {17, 3}, {18, 3}, {19, 4}, {20, 4}, {21, 4}, {22, 7}, {23, 7},
    {24, 7}, {25, 0}, {26, 0}, {28, 6}, {29, 6}, {30, 6}, {31, 6}, {32, 6},
    {33, 6}, {34, 6}, {35, 0}, {36, 7}, {37, 1}, {38, 7}, {39, 1}, {40, 1},
    {42, 3}, {43, 3}, {44, 3}, {45, 3}, {46, 3}, {47, 3}, {48, 4}, {49, 3},
    {51, 0}, {52, 0}, {53, 0}, {54, 1}, {55, 1}, {56, 1}, {57, 4}, {58, 3},
    {59, 3}, {60, 4}, {61, 4}, {62, 3}, {63, 0}, {64, 0}, {65, 1}, {66, 2},
    {67, 2}, {68, 2}, {69, 2}, {70, 2}, {71, 0}, {72, 0}, {73, 2}, {74, 1},
    {75, 1}, {76, 2}, {77, 4}, {78, 4}, {79, 4}, {80, 1}, {81, 1}, {82, 1},
    {83, 1}, {84, 1}, {85, 1}, {86, 1}, {87, 1}, {88, 1}, {89, 1}, {90, 1},
    {91, 0}, {92, 0}, {93, 0}, {94, 0}, {95, 4}, {96, 1}, {97, 0}, {98, 0},
    {99, 0}, {100, 0}, {101, 0}, {102, 0}, {103, 0}, {104, 0}, {105, 0}, {106, 0},
    {107, 0}, {108, 0}, {109, 0}, {110, 0}, {111, 7}, {112, 7},
};
inline constexpr int kMusicCues[] = {28, 29, 30, 31, 32, 33, 34};
// Parameters each bank listens to.
inline constexpr Item kParameterBanks[] = {{16, 6}, {1, 6}, {8, 8}, {9, 8}};

}  // namespace ozu::test::cue_layout
