// The console graphics library as the game calls it: the device, its resources and the header set-up helpers.
// Every handle is the guest address of a resource header (0 = none). Headers keep a guest layout and hold the id
// of the host object behind them; vertex, index and texel data stay in guest memory (big-endian) and reach the
// host GPU when they are drawn or unlocked. The device draws through a backend (OpenGL, recording, or none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"

namespace vos::gpu {

// Kinds of resource, in the low byte of a header's `common` word.
enum ResourceType : uint32_t {
  kResourceNone = 0,
  kResourceVertexBuffer = 1,
  kResourceIndexBuffer = 2,
  kResourceTexture = 3,
  kResourceSurface = 4,
  kResourceVertexDeclaration = 5,
  kResourceVertexShader = 6,
  kResourcePixelShader = 7,
  kResourceDevice = 8,
};
// Set in `common` when the device allocated the header (it frees it with the last reference).
constexpr uint32_t kResourceDeviceOwned = 0x100;

// Primitive types of the draw calls.
enum PrimitiveType : uint32_t {
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineStrip = 3,
  kPrimitiveTriangleList = 4,
  kPrimitiveTriangleFan = 5,
  kPrimitiveTriangleStrip = 6,
  kPrimitiveRectList = 8,  // three corners per rectangle, the fourth completed
  kPrimitiveQuadList = 13,
};

// Vertex element type codes and declaration usages.
constexpr uint32_t kDeclTypeFloat4 = 0x001A23A6;
constexpr uint32_t kDeclTypeFloat3 = 0x002A23B9;
constexpr uint32_t kDeclTypeFloat2 = 0x002C23A5;
constexpr uint32_t kDeclTypeFloat1 = 0x002C83A4;
constexpr uint32_t kDeclTypeUnused = 0xFFFFFFFF;
enum DeclUsage : uint8_t {
  kUsagePosition = 0,
  kUsageNormal = 3,
  kUsageTexCoord = 5,
  kUsageColor = 10,
};

// Container kinds of compiled shaders.
constexpr uint32_t kVertexShaderContainer = 0x102A1101;
constexpr uint32_t kPixelShaderContainer = 0x102A1100;
// The code part of our containers holds {kShaderPayloadMagic, stage (0 vertex, 1 pixel), program id}.
constexpr uint32_t kShaderPayloadMagic = 0x564F5350;

// Sampler address modes and filters.
enum TextureAddress : uint32_t { kAddressWrap = 0, kAddressMirror = 1, kAddressClamp = 2, kAddressBorder = 6 };
enum TextureFilter : uint32_t { kFilterPoint = 0, kFilterLinear = 1 };
constexpr uint32_t kSamplerCount = 16;

// Status codes.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusFail = int32_t(0x80004005);
constexpr int32_t kStatusOutOfMemory = int32_t(0x8007000E);
constexpr int32_t kStatusInvalidCall = int32_t(0x8876086C);

// Common head of every resource header.
struct GraphicsResource {
  /* 0x00 */ be<uint32_t> common;  // ResourceType | kResourceDeviceOwned
  /* 0x04 */ be<uint32_t> reference_count;
  /* 0x08 */ be<uint32_t> fence;
  /* 0x0C */ be<uint32_t> host_id;  // the device's object; 0 until the resource is complete

  // Drops one reference; the last one destroys the host object (and a device-made header). Returns what is left.
  static uint32_t Release(uint32_t resource);
  static uint32_t AddRef(uint32_t resource);
  // Waits until the GPU no longer reads the resource (data is copied when drawn, so this returns at once).
  static void BlockUntilNotBusy(uint32_t resource);
};
static_assert(offsetof(GraphicsResource, common) == 0x00);
static_assert(offsetof(GraphicsResource, reference_count) == 0x04);
static_assert(offsetof(GraphicsResource, fence) == 0x08);
static_assert(offsetof(GraphicsResource, host_id) == 0x0C);
static_assert(sizeof(GraphicsResource) == 16);

struct GraphicsVertexBuffer {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> base_address;
  /* 0x14 */ be<uint32_t> size;
  /* 0x18 */ be<uint32_t> usage;
  /* 0x1C */ be<uint32_t> pool;

  // Guest address of the buffer's data at `offset` (the whole buffer when size is 0); 0 for a bad handle.
  static uint32_t Lock(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags);
  static void Unlock(uint32_t buffer);
};
static_assert(offsetof(GraphicsVertexBuffer, base_address) == 0x10);
static_assert(offsetof(GraphicsVertexBuffer, size) == 0x14);
static_assert(offsetof(GraphicsVertexBuffer, usage) == 0x18);
static_assert(offsetof(GraphicsVertexBuffer, pool) == 0x1C);
static_assert(sizeof(GraphicsVertexBuffer) == 32);

struct GraphicsIndexBuffer {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> base_address;
  /* 0x14 */ be<uint32_t> size;
  /* 0x18 */ be<uint32_t> usage;
  /* 0x1C */ be<uint32_t> format;  // kIndexFormat16 or kIndexFormat32

  static uint32_t Lock(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags);
  static void Unlock(uint32_t buffer);
};
static_assert(offsetof(GraphicsIndexBuffer, base_address) == 0x10);
static_assert(offsetof(GraphicsIndexBuffer, size) == 0x14);
static_assert(offsetof(GraphicsIndexBuffer, usage) == 0x18);
static_assert(offsetof(GraphicsIndexBuffer, format) == 0x1C);
static_assert(sizeof(GraphicsIndexBuffer) == 32);
constexpr uint32_t kIndexFormat16 = 1;
constexpr uint32_t kIndexFormat32 = 6;

// What LockRect returns: the row pitch in bytes and the guest address of the level's first texel.
struct LockedRect {
  /* 0x00 */ be<int32_t> pitch;
  /* 0x04 */ be<uint32_t> bits;
};
static_assert(offsetof(LockedRect, bits) == 4);
static_assert(sizeof(LockedRect) == 8);

struct GraphicsTexture {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> base_address;
  /* 0x14 */ be<uint32_t> width;
  /* 0x18 */ be<uint32_t> height;
  /* 0x1C */ be<uint32_t> levels;
  /* 0x20 */ be<uint32_t> usage;
  /* 0x24 */ be<uint32_t> format;
  /* 0x28 */ be<int32_t> exponent_bias;  // reads are scaled by 2^bias
  /* 0x2C */ be<uint32_t> pitch;
  /* 0x30 */ be<uint32_t> size;  // bytes of the one level

  // Fills `out` with level 0's pitch and address; returns a status (negative on failure). Texels written while
  // locked reach the GPU at the unlock.
  static int32_t LockRect(uint32_t texture, uint32_t level, LockedRect* out, uint32_t rect, uint32_t flags);
  static int32_t UnlockRect(uint32_t texture, uint32_t level);
};
static_assert(offsetof(GraphicsTexture, base_address) == 0x10);
static_assert(offsetof(GraphicsTexture, width) == 0x14);
static_assert(offsetof(GraphicsTexture, height) == 0x18);
static_assert(offsetof(GraphicsTexture, levels) == 0x1C);
static_assert(offsetof(GraphicsTexture, usage) == 0x20);
static_assert(offsetof(GraphicsTexture, format) == 0x24);
static_assert(offsetof(GraphicsTexture, exponent_bias) == 0x28);
static_assert(offsetof(GraphicsTexture, pitch) == 0x2C);
static_assert(offsetof(GraphicsTexture, size) == 0x30);
static_assert(sizeof(GraphicsTexture) == 52);

// A render-target surface (device-made).
struct GraphicsSurface {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> width;
  /* 0x14 */ be<uint32_t> height;
  /* 0x18 */ be<uint32_t> format;
  /* 0x1C */ be<uint32_t> multisample;
  /* 0x20 */ be<uint32_t> first_tile;
};
static_assert(offsetof(GraphicsSurface, width) == 0x10);
static_assert(offsetof(GraphicsSurface, height) == 0x14);
static_assert(offsetof(GraphicsSurface, format) == 0x18);
static_assert(offsetof(GraphicsSurface, multisample) == 0x1C);
static_assert(offsetof(GraphicsSurface, first_tile) == 0x20);
static_assert(sizeof(GraphicsSurface) == 36);

// The parameter block of CreateRenderTarget.
struct SurfaceParameters {
  /* 0x00 */ be<uint32_t> first_tile;
  /* 0x04 */ be<uint32_t> hierarchical_z_base;
  /* 0x08 */ be<uint32_t> color_exp_bias;
};
static_assert(sizeof(SurfaceParameters) == 12);

// One entry of an element array; an array ends with {0x00FF, 0, kDeclTypeUnused, 0, 0, 0}.
struct VertexElement {
  /* 0x00 */ be<uint16_t> stream;
  /* 0x02 */ be<uint16_t> offset;
  /* 0x04 */ be<uint32_t> type;
  /* 0x08 */ uint8_t method;
  /* 0x09 */ uint8_t usage;
  /* 0x0A */ uint8_t usage_index;
  /* 0x0B */ uint8_t reserved;
};
static_assert(offsetof(VertexElement, offset) == 2);
static_assert(offsetof(VertexElement, type) == 4);
static_assert(offsetof(VertexElement, method) == 8);
static_assert(offsetof(VertexElement, usage) == 9);
static_assert(offsetof(VertexElement, usage_index) == 10);
static_assert(sizeof(VertexElement) == 12);
constexpr uint16_t kElementEndStream = 0x00FF;
constexpr uint32_t kMaxVertexElements = 16;

struct GraphicsVertexDeclaration {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> element_count;
};
static_assert(sizeof(GraphicsVertexDeclaration) == 20);

// A compiled vertex or pixel shader (device-made).
struct GraphicsShader {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> program;  // the program id of its container
  /* 0x14 */ be<uint32_t> linked;   // 1 once bound to a declaration (vertex shaders)
};
static_assert(offsetof(GraphicsShader, program) == 0x10);
static_assert(sizeof(GraphicsShader) == 24);

struct GraphicsVertexShader {
  // Links a vertex shader with a declaration, the stream strides and a pixel shader; zero handles are ignored.
  static void Bind(uint32_t vertex_shader, uint32_t flags, uint32_t declaration, const be<uint32_t>* strides,
                   uint32_t pixel_shader);
};

// The presentation parameters of device creation (the fields the device reads).
struct PresentParameters {
  /* 0x00 */ be<uint32_t> back_buffer_width;
  /* 0x04 */ be<uint32_t> back_buffer_height;
  /* 0x08 */ be<uint32_t> back_buffer_format;
  /* 0x0C */ be<uint32_t> back_buffer_count;
  /* 0x10 */ be<uint32_t> multisample_type;
  /* 0x14 */ be<uint32_t> unused_14[7];
  /* 0x30 */ be<uint32_t> refresh_rate;
  /* 0x34 */ be<uint32_t> presentation_interval;
  /* 0x38 */ be<uint32_t> unused_38[2];
  /* 0x40 */ be<uint32_t> front_buffer_format;
  /* 0x44 */ be<uint32_t> unused_44[14];
};
static_assert(offsetof(PresentParameters, presentation_interval) == 52);
static_assert(offsetof(PresentParameters, front_buffer_format) == 64);
static_assert(sizeof(PresentParameters) == 124);

struct GraphicsDevice {
  /* 0x00 */ GraphicsResource head;
  /* 0x10 */ be<uint32_t> back_buffer;  // surface handle
  /* 0x14 */ be<uint32_t> width;
  /* 0x18 */ be<uint32_t> height;
  /* 0x1C */ be<uint32_t> present_interval;

  // Shaders and declarations: a handle, 0 on failure; the inputs may be reused after the call.
  static uint32_t CreateVertexDeclaration(uint32_t device, const VertexElement* elements);
  static uint32_t CreateVertexShader(uint32_t device, uint32_t container);
  static uint32_t CreatePixelShader(uint32_t device, uint32_t container);
  // Make current; 0 unbinds (a draw without a complete program draws nothing).
  static void SetVertexDeclaration(uint32_t device, uint32_t declaration);
  static void SetVertexShader(uint32_t device, uint32_t shader);
  static void SetPixelShader(uint32_t device, uint32_t shader);
  static void SetVertexShaderConstantF(uint32_t device, uint32_t start, const be<float>* data, uint32_t count);
  static void SetPixelShaderConstantF(uint32_t device, uint32_t start, const be<float>* data, uint32_t count);

  // Resources made by the device; 0 on failure.
  static uint32_t CreateIndexBuffer(uint32_t device, uint32_t size, uint32_t usage, uint32_t format, uint32_t pool);
  static uint32_t CreateRenderTarget(uint32_t device, uint32_t width, uint32_t height, uint32_t format,
                                     uint32_t multisample, const SurfaceParameters* parameters);

  // Streams and draws.
  static void SetStreamSource(uint32_t device, uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride,
                              uint32_t flags);
  static void SetIndices(uint32_t device, uint32_t index_buffer);
  static void DrawVertices(uint32_t device, uint32_t primitive, uint32_t start, uint32_t count);
  static void DrawIndexedVertices(uint32_t device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                                  uint32_t index_count);
  // Space for `count` vertices of `stride` bytes (guest address), or 0 when it does not fit; EndVertices draws.
  static uint32_t BeginVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride);
  static void EndVertices(uint32_t device);

  // Textures and samplers.
  static void SetTexture(uint32_t device, uint32_t sampler, uint32_t texture, uint32_t dirty_mask);
  static void SetSamplerMinFilter(uint32_t device, uint32_t sampler, uint32_t filter);
  static void SetSamplerMagFilter(uint32_t device, uint32_t sampler, uint32_t filter);
  static void SetSamplerAddressU(uint32_t device, uint32_t sampler, uint32_t mode);
  static void SetSamplerAddressV(uint32_t device, uint32_t sampler, uint32_t mode);
  // Border colour codes: 0 transparent black, 1 opaque black, 2 opaque white.
  static void SetSamplerBorderColor(uint32_t device, uint32_t sampler, uint32_t code);

  // Render state.
  static void SetBlendState(uint32_t device, uint32_t target, uint32_t word);
  static void SetHighPrecisionBlendEnable(uint32_t device, uint32_t enable);
  static void SetViewportEnable(uint32_t device, uint32_t enable);
  static void SetPixelCenterMode(uint32_t device, uint32_t mode);
  static void SetZEnable(uint32_t device, uint32_t enable);
  static void SetCullMode(uint32_t device, uint32_t mode);
  static void SetFloatRenderState(uint32_t device, float line_width);
  static void SetPointSpriteEnable(uint32_t device, uint32_t enable);
  static void SetPointSize(uint32_t device, float size);

  // Targets, clears, resolves and presentation.
  static uint32_t GetRenderTarget(uint32_t device, uint32_t index);
  static void SetRenderTarget(uint32_t device, uint32_t index, uint32_t surface);
  // Packed colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
  static void Clear(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags, uint32_t colour,
                    float depth, uint32_t stencil, uint32_t reserved);
  // Copies colour target 0 into `texture` (the exponent bias in bits 26-31 of `flags` and the texture's own bias
  // cancel: the copy keeps full float precision).
  static void Resolve(uint32_t device, uint32_t flags, uint32_t source_rect, uint32_t texture, uint32_t dest_point,
                      uint32_t level, uint32_t slice, uint32_t clear_colour, float depth, uint32_t stencil,
                      uint32_t parameters);
  static void SetPresentInterval(uint32_t device, uint32_t interval);
  static void Present(uint32_t device);
  // A texture holding the last presented picture (linear, texels of bytes blue, green, red, unused), with one
  // reference for the caller; 0 before the first present or without a GPU.
  static uint32_t GetFrontBuffer(uint32_t device);
  static void SubmitPendingCommands(uint32_t device);
};
static_assert(offsetof(GraphicsDevice, back_buffer) == 0x10);
static_assert(offsetof(GraphicsDevice, present_interval) == 0x1C);
static_assert(sizeof(GraphicsDevice) == 32);

// Creates the device and stores its handle at `out` (0 on failure); returns a status, negative on failure.
int32_t CreateGraphicsDevice(uint32_t adapter, uint32_t device_type, uint32_t focus_window, uint32_t flags,
                             const PresentParameters* parameters, be<uint32_t>* out);

// Fills a 52-byte texture header for `levels` levels (only one is supported); returns the bytes its data needs.
uint32_t SetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          int32_t exponent_bias, uint32_t flags, uint32_t base_offset, uint32_t mip_offset,
                          uint32_t pitch, GraphicsTexture* header, uint32_t base_size, uint32_t mip_size);
// Fills a 32-byte vertex-buffer header of `size` bytes with no memory yet.
void SetBufferHeader(uint32_t size, uint32_t usage, uint32_t pool, uint32_t reserved, GraphicsVertexBuffer* header);
// Points a texture or vertex-buffer header at its data; the resource is usable from now on.
void OffsetResourceAddress(uint32_t header, uint32_t memory);
// Copies a width x height rectangle of 4-byte texels from a (linear) surface image to `destination`.
void UntileSurfaceRect(uint32_t width, uint32_t height, uint32_t reserved, uint32_t format_code, uint32_t texel_size,
                       uint32_t destination, uint32_t destination_pitch, uint32_t rect, uint32_t source,
                       uint32_t point);

}  // namespace vos::gpu
