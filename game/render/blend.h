// The fixed blend states of the renderer: one packed blend word each, set on render target 0.
#pragma once

#include <cstdint>

namespace ozu {

// Blend word: colour source factor bits 0-4, colour operation 5-7, colour destination 8-15, alpha source 16-20,
// alpha operation 21-23, alpha destination 24-31.
constexpr uint32_t kBlendOpaque = 0x00010001;
constexpr uint32_t kBlendSrcAlphaAdd = 0x01010106;
constexpr uint32_t kBlendAdditive = 0x01010101;
constexpr uint32_t kBlendAlpha = 0x01010706;
constexpr uint32_t kBlendModulate = 0x00010400;
constexpr uint32_t kBlendReverseSubtract = 0x01800181;
constexpr uint32_t kBlendMin = 0x01000741;

void SetBlendOpaque();
void SetBlendSrcAlphaAdd();
void SetBlendAdditive();
void SetBlendAlpha();
void SetBlendModulate();
void SetBlendReverseSubtract();
void SetBlendMin();

// Packs the six fields (each cut to its width) into a blend word.
constexpr uint32_t PackBlendWord(uint32_t colour_source, uint32_t colour_op, uint32_t colour_dest,
                                 uint32_t alpha_source, uint32_t alpha_op, uint32_t alpha_dest) {
  return (colour_source & 31u) | (colour_op & 7u) << 5 | (colour_dest & 255u) << 8 | (alpha_source & 31u) << 16 |
         (alpha_op & 7u) << 21 | (alpha_dest & 255u) << 24;
}
void SetBlendStateFromParts(uint32_t target, uint32_t colour_source, uint32_t colour_op, uint32_t colour_dest,
                            uint32_t alpha_source, uint32_t alpha_op, uint32_t alpha_dest);

}  // namespace ozu
