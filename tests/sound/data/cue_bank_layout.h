// Which bank of the build's cue banks holds each cue, parameter and variable, and the names of the links.
#pragma once

#include <cstddef>

namespace ozu::test::cue_layout {

// One bank and the names that tie it to the master. The two outputs are looked up in the bank's
// own definition and the two inputs in the master's, so a link needs both sides spelled as their
// own bank spells them.
struct Bank {
  const char* file;
  const char* output;
  const char* aux_output;  // nullptr: none
  const char* master_input;
  // Looked up only when aux_output is set, so the two aux names must be given or left out
  // together.
  const char* master_aux_input;
};
// A cue is found by its name, not by its id, and bank is an index into kBanks. Rows with music set
// are passed over by the test that plays cues through the master output.
struct Cue {
  int id;
  const char* name;
  size_t bank;
  bool music;
};
// The name alone is not a key: one name may stand in several banks, so a lookup needs the pair.
struct Item {
  const char* name;
  size_t bank;
};

// Row order is part of the data, since the tables below store plain indices into it. A row
// inserted in the middle shifts the banks after it and sends their cues and parameters to the
// wrong definition.
inline constexpr Bank kBanks[] = {
    {"cue_bank_7", "out", nullptr, "in7", nullptr},
    {"cue_bank_6", "out", "aux_out", "in6", "aux6"},
    {"cue_bank_3", "out3", "aux_out", "in1", "aux1"},
    {"cue_bank_1", "out1", "aux_out", "in2", "aux2"},
    {"cue_bank_2", "out2", "aux_out", "in3", "aux3"},
    {"cue_bank_4", "out4", "aux_out", "in4", "aux4"},
    {"cue_bank_5", "out5", "aux_out", "in5", "aux5"},
    {"cue_bank_6", "out6", "aux_out", "in6", "aux6"},
    {"cue_master", "", nullptr, "", nullptr},
};
// Must stay the index of the cue_master row, now the last of nine. The linking loop skips this
// index, so the master is never connected to itself.
inline constexpr size_t kMasterBank = 8;
inline constexpr const char* kMasterOutput = "master_out";
// Only checked to exist in the master; the state that fills the test's buffer is prepared from
// kMasterOutput.
inline constexpr const char* kMasterAuxOutput = "master_aux_out";
// Grouped by bank, with gaps in the ids, so a row's position is not its id: cue_15 sits at index
// 10.
inline constexpr Cue kCues[] = {
    {0, "cue_0", 0, false},
    {1, "cue_1", 0, false},
    {2, "cue_2", 0, false},
    {3, "cue_3", 0, false},
    {4, "cue_4", 0, false},
    {5, "cue_5", 0, false},
    {6, "cue_6", 0, false},
    {7, "cue_7", 0, false},
    {8, "cue_8", 0, false},
    {9, "cue_9", 0, false},
    {15, "cue_15", 0, false},
    {16, "cue_16", 0, false},
    {17, "cue_17", 0, false},
    {18, "cue_18", 0, false},
    {20, "cue_20", 0, false},
    {22, "cue_22", 0, false},
    {23, "cue_23", 0, false},
    {24, "cue_24", 0, false},
    {25, "cue_25", 0, false},
    {26, "cue_26", 0, false},
    {36, "cue_36", 0, false},
    {37, "cue_37", 0, false},
    {38, "cue_38", 0, false},
    {39, "cue_39", 0, false},
    {40, "cue_40", 0, false},
    {42, "cue_42", 0, false},
    {43, "cue_43", 0, false},
    {44, "cue_44", 0, false},
    {45, "cue_45", 0, false},
    {46, "cue_46", 0, false},
    {51, "cue_51", 0, false},
    {52, "cue_52", 0, false},
    {53, "cue_53", 0, false},
    {54, "cue_54", 0, false},
    {55, "cue_55", 0, false},
    {56, "cue_56", 0, false},
    {57, "cue_57", 0, false},
    {58, "cue_58", 0, false},
    {61, "cue_61", 0, false},
    {63, "cue_63", 0, false},
    {64, "cue_64", 0, false},
    {65, "cue_65", 0, false},
    {71, "cue_71", 0, false},
    {72, "cue_72", 0, false},
    {74, "cue_74", 0, false},
    {75, "cue_75", 0, false},
    {77, "cue_77", 0, false},
    {78, "cue_78", 0, false},
    {79, "cue_79", 0, false},
    {80, "cue_80", 0, false},
    {81, "cue_81", 0, false},
    {82, "cue_82", 0, false},
    {83, "cue_83", 0, false},
    {84, "cue_84", 0, false},
    {85, "cue_85", 0, false},
    {89, "cue_89", 0, false},
    {90, "cue_90", 0, false},
    {91, "cue_91", 0, false},
    {92, "cue_92", 0, false},
    {93, "cue_93", 0, false},
    {94, "cue_94", 0, false},
    {96, "cue_96", 0, false},
    {102, "cue_102", 0, false},
    {103, "cue_103", 0, false},
    {104, "cue_104", 0, false},
    {105, "cue_105", 0, false},
    {106, "cue_106", 0, false},
    {107, "cue_107", 0, false},
    {108, "cue_108", 0, false},
    {109, "cue_109", 0, false},
    {110, "cue_110", 0, false},
    {111, "cue_111", 0, false},
    {112, "cue_112", 0, false},
    {28, "cue_28", 1, true},
    {29, "cue_29", 1, true},
    {30, "cue_30", 1, true},
    {31, "cue_31", 1, true},
    {33, "cue_33", 1, true},
    {32, "cue_32", 1, true},
    {34, "cue_34", 1, true},
    {66, "cue_66", 2, false},
    {67, "cue_67", 2, false},
    {68, "cue_68", 2, false},
    {69, "cue_69", 2, false},
    {70, "cue_70", 2, false},
    {73, "cue_73", 2, false},
    {76, "cue_76", 2, false},
};
// effects_volume has one row for each bank from 0 to 7, while both music parameters belong to bank
// 1.
inline constexpr Item kParameters[] = {
    {"effects_volume", 0},
    {"effects_volume", 1},
    {"music_volume", 1},
    {"music_selector", 1},
    {"effects_volume", 2},
    {"effects_volume", 3},
    {"effects_volume", 4},
    {"effects_volume", 5},
    {"effects_volume", 6},
    {"effects_volume", 7},
};
// The 8 is kMasterBank written out, so both must change together if the master's row moves.
inline constexpr Item kVariables[] = {
    {"reverb_room", 8},
    {"reverb_room_hf", 8},
    {"reverb_room_rolloff_factor", 8},
    {"reverb_decay_time", 8},
    {"reverb_decay_hf_ratio", 8},
    {"reverb_reflections", 8},
    {"reverb_reflections_delay", 8},
    {"reverb_reverb", 8},
    {"reverb_reverb_delay", 8},
    {"reverb_diffusion", 8},
    {"reverb_density", 8},
    {"reverb_hf_reference", 8},
};
// The ids of the kCues rows marked as music, in the same order, 33 before 32. The music test
// compares this array's size with the number of entries in the music source.
inline constexpr int kMusic[] = {28, 29, 30, 31, 33, 32, 34};

}  // namespace ozu::test::cue_layout
