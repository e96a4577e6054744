// The sixteen layered vertex batches: every glow line, glow sprite, panel fill and glyph stroke is written into one
// of them, into pooled vertex buffers taken one after another as they fill, and the frame renderer draws each
// batch later with the program and blend state of its layer. Batches 0 and 15 are immediate: a full buffer is
// drawn at once instead of being recorded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

using vos::be;

// The vertex of every line layer (program 0's declaration: position at 0, colour at 16). w is the across-line
// coordinate of the line emitters (-1 on one long edge, +1 on the other); in glow caps `a` runs along the cap.
struct GlowVertex {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> z;
  /* 0x0C */ be<float> w;
  /* 0x10 */ be<float> r;
  /* 0x14 */ be<float> g;
  /* 0x18 */ be<float> b;
  /* 0x1C */ be<float> a;
};
static_assert(offsetof(GlowVertex, y) == 4);
static_assert(offsetof(GlowVertex, z) == 8);
static_assert(offsetof(GlowVertex, w) == 12);
static_assert(offsetof(GlowVertex, r) == 16);
static_assert(offsetof(GlowVertex, g) == 20);
static_assert(offsetof(GlowVertex, b) == 24);
static_assert(offsetof(GlowVertex, a) == 28);
static_assert(sizeof(GlowVertex) == 32);

// The vertex of the sprite layers (batches 8 and 15).
struct SpriteVertex {
  /* 0x00 */ be<float> x;
  /* 0x04 */ be<float> y;
  /* 0x08 */ be<float> u;
  /* 0x0C */ be<float> v;
  /* 0x10 */ be<float> r;
  /* 0x14 */ be<float> g;
  /* 0x18 */ be<float> b;
};
static_assert(offsetof(SpriteVertex, y) == 4);
static_assert(offsetof(SpriteVertex, u) == 8);
static_assert(offsetof(SpriteVertex, v) == 12);
static_assert(offsetof(SpriteVertex, r) == 16);
static_assert(offsetof(SpriteVertex, g) == 20);
static_assert(offsetof(SpriteVertex, b) == 24);
static_assert(sizeof(SpriteVertex) == 28);

struct LineBatchEntry {
  /* 0x00 */ be<int32_t> vertex_count;  // final once the buffer is closed
  /* 0x04 */ be<uint32_t> vertex_buffer;
};
static_assert(offsetof(LineBatchEntry, vertex_buffer) == 4);
static_assert(sizeof(LineBatchEntry) == 8);

constexpr int32_t kLineBatchEntries = 256;
constexpr int32_t kLineBatchCapacity = 4096;    // GlowVertex per pooled buffer (131,072 bytes)
constexpr int32_t kSpriteBatchCapacity = 4681;  // SpriteVertex per pooled buffer (131,068 bytes)
constexpr uint32_t kGlowVertexStride = 32;
constexpr uint32_t kSpriteVertexStride = 28;

// One layer. Entries 0 .. entry_count - 2 are closed; entry entry_count - 1 is the open buffer, locked at
// write_base, with `used` vertices handed out. BeginFrame empties it (count, base and used 0; entries stale).
struct LineBatch {
  /* 0x000 */ LineBatchEntry entries[kLineBatchEntries];
  /* 0x800 */ be<int32_t> entry_count;
  /* 0x804 */ be<uint32_t> write_base;  // also called the write pointer
  /* 0x808 */ be<int32_t> used;

  // Opens a buffer: appends {0, next pooled buffer}, locks it into write_base, used = 0.
  static void BeginImmediate(LineBatch* batch);
  // Guest address of room for n GlowVertex in the open buffer; a buffer that would pass 4096 is closed and
  // recorded and the next one opened first. Never fails: room refused (see line_batch.cpp) is a discard area.
  static uint32_t Alloc(LineBatch* batch, int32_t n);
  // As Alloc, but a full buffer is drawn at once (Flush) before the next one is opened.
  static uint32_t AllocImmediate(LineBatch* batch, int32_t n);
  // Closes the open buffer: its entry's vertex count = used, and unlocks it.
  static void Close(LineBatch* batch);
  // Closes the open buffer and draws it alone (when it holds vertices) as a quad list of stride 32.
  static void Flush(LineBatch* batch);
  // Draws every recorded entry holding vertices, in the order taken; neither unlocks nor empties.
  static void Draw(LineBatch* batch);
};
static_assert(offsetof(LineBatch, entry_count) == 2048);
static_assert(offsetof(LineBatch, write_base) == 2052);
static_assert(offsetof(LineBatch, used) == 2056);
static_assert(sizeof(LineBatch) == 2060);

// The same record holding 28-byte sprite vertices (batches 8 and 15).
struct SpriteBatch {
  static uint32_t Alloc(LineBatch* batch, int32_t n);
  static uint32_t AllocImmediate(LineBatch* batch, int32_t n);
  static void Flush(LineBatch* batch);
  static void Draw(LineBatch* batch);
};

constexpr int kLineBatchCount = 16;
// Each layer is a global of its own; every user names the one it wants.
extern vos::GuestGlobal<LineBatch>* const g_line_batches[kLineBatchCount];
inline LineBatch* LineBatchNumber(int k) { return g_line_batches[k]->get(); }

// Batch numbers by role.
enum LineBatchLayer : int {
  kImmediateBatch = 0,  // g_immediate_batch
  kWorldCoreBatch = 1,
  kWorldCapBatch = 2,
  kOverlayCoreBatch = 3,
  kOverlayCapBatch = 4,
  kPanelBatch = 5,
  kMenuCoreBatch = 6,
  kMenuCapBatch = 7,
  kGlowSpriteBatch = 8,
  kLayerCCoreBatch = 9,
  kLayerCCapBatch = 10,
  kEffectCoreBatch = 11,
  kEffectCapBatch = 12,
  kLayerBCoreBatch = 13,
  kLayerBCapBatch = 14,
  kTexturedQuadBatch = 15,
};

// Frame begin: empties all sixteen layers (entries left as they are) and re-arms the once-a-frame warnings.
void EmptyLineBatches();

}  // namespace ozu
