/*
 * Keeps the fixture's vertex buffer creation out of its header.
 */
#include "tests/game/effects/effects_fixture.h"

#include "shaders/gpu_resources.h"

namespace ozu::test {

// MakeBufferTables stores each result directly as a streak or sprite table entry.
uint32_t EffectsTest::CreateBuffer(uint32_t bytes) { return CreateVertexBuffer(bytes); }

}  // namespace ozu::test
