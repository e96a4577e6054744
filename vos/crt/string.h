// The guest C runtime's character classes (the "C" locale), number parsing and the few text and memory routines
// the game calls. Texts are guest texts seen through host pointers into guest memory.
#pragma once

#include <cstdint>

namespace vos::crt {

// Character classes of the "C" locale; values outside 0..255 belong to no class.
bool IsSpace(int32_t c);
bool IsAlnum(int32_t c);

// Leading white space, an optional sign, decimal digits; 0 when there are none. Out of range gives INT32_MAX or
// INT32_MIN.
int32_t Atoi(const char* text);
// Leading white space, then a decimal (or hexadecimal, infinity, not-a-number) floating text; 0.0 when there is
// none. Never depends on the host locale.
double Atof(const char* text);
// Compares ignoring ASCII case: negative, 0 or positive like strcmp on the lower-case forms.
int32_t Stricmp(const char* a, const char* b);
uint32_t Strlen(const char* text);
uint8_t* Memcpy(uint8_t* dest, const uint8_t* src, uint32_t size);
uint8_t* Memset(uint8_t* dest, int32_t value, uint32_t size);

}  // namespace vos::crt
