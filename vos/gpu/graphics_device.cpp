/*
 * Carries out the console's graphics calls on a host backend. A guest handle is the address of a
 * header in guest memory; the header holds an id, and a table in the shared globals maps that id
 * back to the address, which exposes stale or foreign handles. State setters change a RenderState
 * kept in the device, and a draw passes it to the backend with vertices read from guest memory at
 * that moment. CreateGraphicsDevice must come before setters and draws, while texture and
 * vertex-buffer headers can be filled in without a device.
 */
#include "vos/gpu/graphics_device.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "vos/gpu/gl_backend.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/gpu/gpu_formats.h"
#include "vos/gpu/vertex_swap.h"
#include "vos/gpu/window_surface.h"
#include "vos/logging/log.h"
#include "vos/memory/physical_memory.h"
#include "vos/memory/guest_heap.h"
#include "vos/memory/guest_memory.h"
#include "vos/ppc/guest_call.h"
#include "vos/video/video.h"

namespace vos::gpu {

namespace {

logging::Logger* Log() { return logging::Category("gpu"); }

// Space BeginVertices hands out (guest memory owned by the device).
constexpr uint32_t kScratchBytes = 256 * 1024;
// Default back-buffer size when the presentation parameters leave it 0.
constexpr uint32_t kDefaultWidth = 1280;
constexpr uint32_t kDefaultHeight = 720;
// Limit for either side of a texture or render target. At 8 bytes a texel, 8192 x 8192 comes to
// 512 MiB, so the size arithmetic in SetTextureHeader stays within 32 bits.
constexpr uint32_t kMaxSurfaceSize = 8192;

// One entry of the object table, keyed by the id stored in the guest header. The entry and the
// header point at each other, and Header accepts a handle only when both directions agree.
struct HostObject {
  uint32_t handle = 0;  // guest address of the header
  ResourceType type = kResourceNone;
  // Stays false for index buffers, vertex buffers and the device itself, which have no backend
  // object, and for a texture until EnsureTexture first needs it. DestroyObject is called only
  // when it is true.
  bool created = false;  // the backend object exists
};

// The last indexed draw's indices: the guest's bytes and their conversion.
struct IndexCache {
  // Together with index_size and base_vertex this is the cache key. It starts empty, and a draw
  // has at least one index, so the first draw always converts.
  std::vector<uint8_t> raw;
  uint32_t index_size = 0;
  int32_t base_vertex = 0;
  // Lowest and highest vertex used, both inclusive and with base_vertex already added. They are
  // signed 64-bit because a negative base_vertex can push an index below zero.
  int64_t lo = 0, hi = 0;
  std::vector<uint32_t> indices;  // relative to lo
  // The first conversion raises it to 1, so the number given to a backend with an indexed draw is
  // not the 0 that a draw without indices carries.
  uint64_t generation = 0;        // counts conversions: a backend keeps what it built from one until it changes
};

// The state of the one device. Fields named after a resource hold guest handles, not host
// pointers, and a handle is looked up again when it is used; the ids the backend understands are
// in `state`.
struct Device {
  std::unique_ptr<GpuBackend> backend;
  uint32_t handle = 0;
  uint32_t back_buffer = 0;
  uint32_t render_target = 0;
  RenderState state;
  // Kept beside the backend's own declaration objects because SetVertexDeclaration and Bind need
  // the attribute list again.
  std::unordered_map<uint32_t, std::vector<VertexAttribute>> declarations;  // by declaration id
  uint32_t declaration = 0;
  uint32_t stream_buffer = 0;
  uint32_t stream_offset = 0;
  uint32_t stream_stride = 0;
  uint32_t index_buffer = 0;
  uint32_t scratch = 0;
  // True between BeginVertices and EndVertices; the three pending fields below describe the
  // vertices the guest is writing into `scratch`.
  bool pending = false;
  uint32_t pending_primitive = 0;
  uint32_t pending_count = 0;
  uint32_t pending_stride = 0;
  // Set by the first Present. GetFrontBuffer returns 0 until then.
  bool presented = false;
  // Texture made by the first successful allocation in GetFrontBuffer and reused by later calls.
  uint32_t front_buffer = 0;
  std::unique_ptr<uint8_t[]> staging;
  // Size in bytes of `staging`. It grows to the largest draw seen and does not shrink while the
  // device lives.
  size_t staging_capacity = 0;
  IndexCache index_cache;
};

// State that outlives a device: the factory, the installed surface and the id counter survive
// ResetGraphicsDevice, while the device and the object table do not.
struct Globals {
  std::unique_ptr<Device> device;
  BackendFactory factory;
  WindowSurface* surface = nullptr;
  // Starts at 1 so that a host_id of 0, as in a freshly zeroed header, matches no object. It is
  // not reset with the device, so an id from an earlier device is not handed out again.
  uint32_t next_id = 1;
  std::unordered_map<uint32_t, HostObject> objects;
  // Each of these two messages is logged once until the next reset, so a guest that repeats a bad
  // call every frame does not flood the log.
  bool warned_missing_device = false;
  bool warned_bad_handle = false;
};

// A function-local static is built on first use, so the globals are ready even for a caller that
// runs during the static initialisation of another source file.
Globals& G() {
  static Globals globals;
  return globals;
}

// Tells two cases apart: without a surface or a GPU the run goes on with the base backend that
// draws nothing, but a GPU whose context cannot be used gives null, which makes
// CreateGraphicsDevice fail.
std::unique_ptr<GpuBackend> DefaultBackend() {
  WindowSurface* surface = G().surface;
  if (!surface || !surface->has_gpu()) return std::make_unique<GpuBackend>();
  // Must come before CreateGlBackend, which needs a context current on this thread.
  if (!surface->MakeContextCurrent()) {
    Log()->error("The GL context of the graphics system cannot be made current");
    return nullptr;
  }
  return CreateGlBackend(surface);
}

// Records a call with its arguments widened to 64 bits; a negative int32_t is sign-extended, so a
// base_vertex of -1 arrives as all ones. Without a device there is no backend to record to, and
// the call leaves no trace.
template <typename... A>
void Trace(const char* call, A... args) {
  if (G().device) G().device->backend->OnCall(call, {uint64_t(args)...}, {});
}
// Floats travel in a list of their own because the cast to uint64_t above would cut off their
// fraction: a line width of 1.5 would be recorded as 1.
template <typename... A>
void TraceF(const char* call, std::initializer_list<float> floats, A... args) {
  if (G().device) G().device->backend->OnCall(call, {uint64_t(args)...}, floats);
}

// Turns the guest's device handle into the host device; null for 0 or any handle but the current
// one. Callers record the call first, so a call with a wrong handle still appears in the record
// when some device exists.
Device* Dev(uint32_t device) {
  Globals& g = G();
  if (g.device && device && device == g.device->handle) return g.device.get();
  if (!g.warned_missing_device) {
    g.warned_missing_device = true;
    Log()->error("Graphics call on device {:08X}, which does not exist; the call is ignored", device);
  }
  return nullptr;
}

// Registers a header under a new id. The caller must store the id in the header's host_id, since
// Header rejects the handle until both sides match.
uint32_t NewObject(uint32_t handle, ResourceType type) {
  Globals& g = G();
  uint32_t id = g.next_id++;
  g.objects[id] = HostObject{handle, type, false};
  return id;
}

// The header of `handle` when it is a live resource of that type; null for 0 and (logged once) for garbage.
template <typename T>
T* Header(uint32_t handle, ResourceType type, uint32_t* id_out = nullptr) {
  if (!handle) return nullptr;
  GuestMemory* memory = ActiveGuestMemory();
  Globals& g = G();
  // The first and the last byte are both tested before anything is read, so a header that starts
  // in committed memory but runs out of it is turned away.
  if (memory && memory->IsCommitted(handle) && memory->IsCommitted(handle + sizeof(T) - 1)) {
    auto* head = GuestToHost<GraphicsResource>(handle);
    auto it = g.objects.find(head->host_id);
    // The low byte of `common` holds the type and higher bits hold flags. Comparing the stored
    // handle rejects a header copied to another address: the copy carries a live id, but the table
    // names the original address.
    if ((head->common & 0xFF) == type && it != g.objects.end() && it->second.handle == handle) {
      // Written only on success, so callers set their id to 0 beforehand and can read 0 as "no
      // such object".
      if (id_out) *id_out = head->host_id;
      return reinterpret_cast<T*>(head);
    }
  }
  if (!g.warned_bad_handle) {
    g.warned_bad_handle = true;
    Log()->error("Graphics call with {:08X}, which is not a live resource of type {}; the call is ignored",
                 handle, uint32_t(type));
  }
  return nullptr;
}

// Reads the big-endian header fields into a host-order snapshot; later changes to the header do
// not reach it.
TextureInfo InfoOf(const GraphicsTexture* t) {
  return TextureInfo{t->width, t->height, t->format, t->exponent_bias};
}

// Creates the backend texture on first need, since a guest-made header can be registered before
// any device exists. UnlockRect, SetTexture and Resolve go through here. Once created, the texture
// keeps the size and format of that first call.
bool EnsureTexture(uint32_t id, const GraphicsTexture* t) {
  Globals& g = G();
  auto it = g.objects.find(id);
  if (it == g.objects.end() || !g.device) return false;
  if (!it->second.created) {
    if (!g.device->backend->CreateTexture(id, InfoOf(t))) {
      Log()->error("Texture {:08X} ({}x{}, format {:08X}) cannot be created on the GPU", it->second.handle,
                   t->width.get(), t->height.get(), t->format.get());
      // `created` stays false, so the next use of the texture tries again.
      return false;
    }
    it->second.created = true;
  }
  return true;
}

// A header the device allocates itself.
template <typename T>
T* NewHeader(ResourceType type, uint32_t* handle_out) {
  // Comes back zeroed with one reference, which belongs to whoever receives the handle. host_id is
  // still 0, so the caller has to follow up with NewObject. On failure it returns null and leaves
  // handle_out untouched.
  uint32_t handle = GuestNew(sizeof(T));
  if (!handle) return nullptr;
  std::memset(GuestToHost(handle), 0, sizeof(T));
  auto* head = GuestToHost<GraphicsResource>(handle);
  // The ownership flag tells DestroyHeaderAndObject to free the header. Headers filled in by
  // SetTextureHeader and SetBufferHeader lack it, because their memory belongs to the guest.
  head->common = uint32_t(type) | kResourceDeviceOwned;
  head->reference_count = 1;
  *handle_out = handle;
  return reinterpret_cast<T*>(head);
}

// Runs when the last reference goes. The backend object is destroyed first, then the table entry,
// then the device's bindings, and the guest memory last, because the earlier steps still read the
// header.
void DestroyHeaderAndObject(uint32_t handle, GraphicsResource* head) {
  Globals& g = G();
  uint32_t id = head->host_id;
  auto it = g.objects.find(id);
  if (it != g.objects.end()) {
    // The flag is checked because an id may never have reached the backend, as with an index
    // buffer or a texture that was not used.
    if (it->second.created && g.device) g.device->backend->DestroyObject(id);
    g.objects.erase(it);
  }
  // Bindings hold no reference of their own, so a bound resource can die here. Clearing them keeps
  // later draws from passing a dead id to the backend. Samplers and shaders are compared by id,
  // the other bindings by guest handle.
  if (g.device) {
    Device& d = *g.device;
    for (SamplerState& s : d.state.samplers)
      if (s.texture_id == id) s.texture_id = 0;
    if (d.state.vertex_shader_id == id) d.state.vertex_shader_id = 0;
    if (d.state.pixel_shader_id == id) d.state.pixel_shader_id = 0;
    if (d.declaration == handle) d.declaration = 0, d.state.declaration_id = 0, d.state.attributes.clear();
    if (d.stream_buffer == handle) d.stream_buffer = 0;
    if (d.index_buffer == handle) d.index_buffer = 0;
    if (d.render_target == handle) d.render_target = 0;
    if (d.front_buffer == handle) d.front_buffer = 0;
    d.declarations.erase(id);
  }
  // Makes a header that stays in guest memory fail the table lookup from now on.
  head->host_id = 0;
  if (head->common & kResourceDeviceOwned) {
    uint32_t type = head->common & 0xFF;
    // The data address is read from the header, so the data has to be freed before the header.
    // Vertex buffers need no case here because the device does not allocate any.
    if (type == kResourceIndexBuffer) FreePhysical(GuestToHost<GraphicsIndexBuffer>(handle)->base_address);
    if (type == kResourceTexture) FreePhysical(GuestToHost<GraphicsTexture>(handle)->base_address);
    GuestDelete(handle);
  }
}

// Number of floats in a declaration element type; 0 marks an unsupported type, on which
// CreateVertexDeclaration gives up.
uint32_t ComponentsOf(uint32_t type) {
  switch (type) {
    case kDeclTypeFloat4: return 4;
    case kDeclTypeFloat3: return 3;
    case kDeclTypeFloat2: return 2;
    case kDeclTypeFloat1: return 1;
    default: return 0;
  }
}

// The vertices of `count` vertices of `stride` bytes at guest address `source` as the backend takes them: none
// for a backend that draws nothing, the guest memory itself for one that reads guest order, otherwise a host-order
// copy in the staging buffer (which keeps its size: the grid's draw would otherwise re-grow it every frame).
const uint8_t* StageVertices(Device& d, uint32_t source, uint32_t count, uint32_t stride) {
  switch (d.backend->vertex_order()) {
    // The draw still reaches the backend, with a null vertex pointer, so a recording backend sees
    // it without the cost of a copy.
    case VertexOrder::kNone: return nullptr;
    case VertexOrder::kGuest: return GuestToHost(source);
    case VertexOrder::kHost: break;
  }
  size_t bytes = size_t(count) * stride;
  // Replaces the buffer without keeping its contents, which is fine because the whole range is
  // rewritten for each draw. The returned pointer is therefore good only until the next staging.
  if (bytes > d.staging_capacity) {
    d.staging.reset(new uint8_t[bytes]);  // not value-initialised: every byte is written below
    d.staging_capacity = bytes;
  }
  const uint8_t* guest = GuestToHost(source);
  // Swaps whole 32-bit words. For 3 vertices of 6 bytes, `bytes` is 18: four words (16 bytes) are
  // swapped here and the last 2 bytes are copied below.
  SwapWords(d.staging.get(), guest, bytes / 4);
  // A stride that is not whole words (no declaration makes one) leaves a few bytes: they pass as they are.
  std::memcpy(d.staging.get() + (bytes & ~size_t(3)), guest + (bytes & ~size_t(3)), bytes & 3);
  return d.staging.get();
}

// Issues a draw of guest vertices (and optionally indices relative to `first_vertex`).
void Submit(Device& d, uint32_t primitive, uint32_t source, uint32_t count, uint32_t stride,
            const uint32_t* indices, uint32_t index_count, uint64_t index_generation = 0) {
  // Also catches a DrawVertices call whose clipping left no complete vertex.
  if (count == 0 || stride == 0) return;
  DrawBatch batch;
  batch.primitive = primitive;
  batch.stride = stride;
  batch.vertex_count = count;
  batch.vertices = StageVertices(d, source, count, stride);
  batch.indices = indices;
  batch.index_count = index_count;
  batch.index_generation = index_generation;
  // The state goes by reference, so the backend draws with whatever is set at this moment: for
  // BeginVertices and EndVertices that is the state at EndVertices.
  d.backend->Draw(d.state, batch);
}

// Finds the number of a host program inside a guest shader container and makes a shader object for
// it. The container is checked in stages, outer sizes first and then the payload, and each failure
// logs and returns 0. The handle returned has one reference.
uint32_t CreateShader(uint32_t device, uint32_t container, ShaderStage stage) {
  const char* call = stage == ShaderStage::kVertex ? "GraphicsDevice::CreateVertexShader"
                                                   : "GraphicsDevice::CreatePixelShader";
  Trace(call, device, container);
  Device* d = Dev(device);
  if (!d || !container) return 0;
  const uint8_t* c = GuestToHost(container);
  // The header words used here, all big-endian: kind at 0, size of the descriptive part at 4, size
  // of the code part at 8, and at 24 the offset of the descriptor within the descriptive part.
  uint32_t kind = LoadBE<uint32_t>(c);
  uint32_t expected = stage == ShaderStage::kVertex ? kVertexShaderContainer : kPixelShaderContainer;
  uint32_t descriptive = LoadBE<uint32_t>(c + 4);
  uint32_t code = LoadBE<uint32_t>(c + 8);
  uint32_t descriptor = LoadBE<uint32_t>(c + 24);
  if (kind != expected || descriptive < 36 || descriptive > 0x10000 || code < 12 || code > 0x10000 ||
      descriptor + 8 > descriptive) {
    Log()->error("{}: container at {:08X} is malformed (kind {:08X})", call, container, kind);
    return 0;
  }
  uint32_t micro_offset = LoadBE<uint32_t>(c + descriptor);
  uint32_t micro_length = LoadBE<uint32_t>(c + descriptor + 4);
  // Three words of the payload are read below, hence at least 12 bytes. The sum is made in 64 bits
  // so that a large offset cannot wrap round and pass the test.
  if (micro_length < 12 || uint64_t(micro_offset) + micro_length > code) {
    Log()->error("{}: container at {:08X} has no program in its code part", call, container);
    return 0;
  }
  // The code part follows the descriptive part. With a descriptive size of 64, a descriptor at 40
  // and a micro_offset of 16, offset and length are read at bytes 40 and 44 and the payload starts
  // at byte 80.
  const uint8_t* payload = c + descriptive + micro_offset;
  uint32_t program = LoadBE<uint32_t>(payload + 8);
  // The second word must equal the stage number, 0 for vertex and 1 for pixel, so a program of one
  // stage cannot be created as the other even in a container of the right kind.
  if (LoadBE<uint32_t>(payload) != kShaderPayloadMagic || LoadBE<uint32_t>(payload + 4) != uint32_t(stage)) {
    Log()->error("{}: container at {:08X} holds no program of this device", call, container);
    return 0;
  }
  uint32_t handle = 0;
  ResourceType type = stage == ShaderStage::kVertex ? kResourceVertexShader : kResourcePixelShader;
  auto* header = NewHeader<GraphicsShader>(type, &handle);
  if (!header) {
    Log()->error("{}: no memory for the shader header (status {:08X})", call, uint32_t(kStatusOutOfMemory));
    return 0;
  }
  header->program = program;
  uint32_t id = NewObject(handle, type);
  header->head.host_id = id;
  // The backend needs the id, so the object is registered before it is known to work. On refusal
  // the table entry and the header are both removed again, and the guest sees only 0.
  if (!d->backend->CreateShader(id, stage, program)) {
    Log()->error("{}: program {} cannot be created (status {:08X})", call, program, uint32_t(kStatusFail));
    G().objects.erase(id);
    GuestDelete(handle);
    return 0;
  }
  G().objects[id].created = true;
  return handle;
}

// Sets the current shader of one stage. A null or invalid handle leaves the id at 0 and so unbinds
// the shader instead of keeping the previous one.
void SetShader(uint32_t device, uint32_t shader, ShaderStage stage) {
  Device* d = Dev(device);
  if (!d) return;
  uint32_t id = 0;
  ResourceType type = stage == ShaderStage::kVertex ? kResourceVertexShader : kResourcePixelShader;
  if (shader) Header<GraphicsShader>(shader, type, &id);
  (stage == ShaderStage::kVertex ? d->state.vertex_shader_id : d->state.pixel_shader_id) = id;
}

// Copies four-float registers from guest order into a constant file. Registers past the end are
// dropped: start 250 with count 10 writes only 250 to 255.
void SetConstants(float (*file)[4], uint32_t start, const be<float>* data, uint32_t count) {
  if (!data || start >= kConstantRegisters) return;
  // The subtraction cannot wrap, because `start` was checked against the register count just
  // above.
  count = std::min(count, kConstantRegisters - start);
  for (uint32_t r = 0; r < count; ++r)
    for (int c = 0; c < 4; ++c) file[start + r][c] = data[4 * r + c];
}

// Shared gate of the sampler setters: null for a wrong device or a sampler number out of range,
// which they take as "do nothing".
SamplerState* Sampler(uint32_t device, uint32_t sampler) {
  Device* d = Dev(device);
  if (!d || sampler >= kSamplerCount) return nullptr;
  return &d->state.samplers[sampler];
}

// A null or invalid surface leaves the previous target bound. Size and handle are stored together
// so that the target size in the state matches the surface given to the backend. No reference is
// taken.
void BindTarget(Device& d, uint32_t surface) {
  uint32_t id = 0;
  auto* s = Header<GraphicsSurface>(surface, kResourceSurface, &id);
  if (!s) return;
  d.render_target = surface;
  d.state.target_width = s->width;
  d.state.target_height = s->height;
  d.backend->SetRenderTarget(id);
}

// Makes both the back buffer and the guest's render targets. The multisample and first_tile values
// are kept in the header only; the backend receives size and format. The result has one reference
// and is not bound yet.
uint32_t CreateSurface(Device& d, uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                       uint32_t first_tile) {
  if (!FindFormat(format) || width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) {
    Log()->error("Render target {}x{} of format {:08X} cannot be made (status {:08X})", width, height, format,
                 uint32_t(kStatusInvalidCall));
    return 0;
  }
  uint32_t handle = 0;
  auto* s = NewHeader<GraphicsSurface>(kResourceSurface, &handle);
  if (!s) {
    Log()->error("No memory for a render-target header (status {:08X})", uint32_t(kStatusOutOfMemory));
    return 0;
  }
  s->width = width;
  s->height = height;
  s->format = format;
  s->multisample = multisample;
  s->first_tile = first_tile;
  // The id must exist before the backend call below, which uses it as the name of the surface; a
  // refusal takes both id and header back.
  uint32_t id = NewObject(handle, kResourceSurface);
  s->head.host_id = id;
  if (!d.backend->CreateSurface(id, width, height, format)) {
    Log()->error("Render target {}x{} of format {:08X} cannot be made on the GPU (status {:08X})", width, height,
                 format, uint32_t(kStatusFail));
    G().objects.erase(id);
    GuestDelete(handle);
    return 0;
  }
  G().objects[id].created = true;
  return handle;
}

}  // namespace

// ---- Installation -------------------------------------------------------------------------------------------

void SetBackendFactory(BackendFactory factory) { G().factory = std::move(factory); }
// Stores the pointer without taking ownership, so the surface has to outlive its use here. It is
// read when the next default backend is made, and does not change a device that exists.
void InstallGraphicsSystem(WindowSurface* system) { G().surface = system; }
WindowSurface* InstalledGraphicsSystem() { return G().surface; }
GpuBackend* ActiveBackend() { return G().device ? G().device->backend.get() : nullptr; }

// Destroys the backend, and its host objects with it, then forgets every id. Handles from before
// the reset are rejected afterwards; a guest-made texture or vertex-buffer header can be
// registered again with OffsetResourceAddress.
void ResetGraphicsDevice() {
  Globals& g = G();
  g.device.reset();
  g.objects.clear();
  g.warned_missing_device = false;
  g.warned_bad_handle = false;
}

// Builds the device in an order that can be undone: backend, guest memory, header, then the back
// buffer, which is also bound as the first render target. The handle is written to `out` only when
// all of it worked.
int32_t CreateGraphicsDevice(uint32_t adapter, uint32_t device_type, uint32_t focus_window, uint32_t flags,
                             const PresentParameters* parameters, be<uint32_t>* out) {
  Globals& g = G();
  // Clears the result first, so that every failure below leaves the guest with a null device.
  if (out) *out = 0u;
  if (!parameters || !out) {
    Log()->error("CreateGraphicsDevice without parameters or result (status {:08X})", uint32_t(kStatusInvalidCall));
    return kStatusInvalidCall;
  }
  if (g.device) {
    Log()->warn("CreateGraphicsDevice: a device exists already; it is replaced");
    // Done before the factory runs, so the old backend is gone before a new one is made.
    ResetGraphicsDevice();
  }
  // An installed factory takes full precedence over the default, and its null result counts as
  // failure.
  std::unique_ptr<GpuBackend> backend = g.factory ? g.factory() : DefaultBackend();
  if (!backend) {
    Log()->error("Graphics device cannot be created (status {:08X})", uint32_t(kStatusFail));
    return kStatusFail;
  }
  auto device = std::make_unique<Device>();
  device->backend = std::move(backend);
  uint32_t handle = 0;
  auto* header = NewHeader<GraphicsDevice>(kResourceDevice, &handle);
  device->scratch = AllocatePhysical(kScratchBytes, 0);
  if (!header || !device->scratch) {
    Log()->error("Graphics device cannot be created: out of guest memory (status {:08X})",
                 uint32_t(kStatusOutOfMemory));
    // The two allocations are independent, so either may have succeeded when the other failed.
    if (header) GuestDelete(handle);
    FreePhysical(device->scratch);
    return kStatusOutOfMemory;
  }
  uint32_t width = parameters->back_buffer_width ? parameters->back_buffer_width.get() : kDefaultWidth;
  uint32_t height = parameters->back_buffer_height ? parameters->back_buffer_height.get() : kDefaultHeight;
  device->handle = handle;
  // The backend gets no object for this id; it exists so that the device handle passes the same
  // table checks as other resources.
  header->head.host_id = NewObject(handle, kResourceDevice);
  header->width = width;
  header->height = height;
  header->present_interval = parameters->presentation_interval;
  g.device = std::move(device);
  Device& d = *g.device;
  // Recorded directly and only now, because Trace has nowhere to record to until g.device holds a
  // backend. The size recorded is the one after the defaults were applied.
  d.backend->OnCall("CreateGraphicsDevice", {adapter, device_type, focus_window, flags, width, height}, {});
  d.back_buffer = CreateSurface(d, width, height, kFormatBackBuffer, 0, 0);
  if (!d.back_buffer) {
    Log()->error("Graphics device cannot be created: no back buffer (status {:08X})", uint32_t(kStatusFail));
    // `d` refers into g.device, so the scratch memory has to be freed before the reset destroys
    // the device.
    GuestDelete(handle);
    FreePhysical(d.scratch);
    ResetGraphicsDevice();
    return kStatusFail;
  }
  header->back_buffer = d.back_buffer;
  BindTarget(d, d.back_buffer);
  Log()->info("Graphics device created: {}x{}, backend {}", width, height, d.backend->name());
  *out = handle;
  return kStatusOk;
}

// ---- Resources ----------------------------------------------------------------------------------------------

uint32_t GraphicsResource::AddRef(uint32_t resource) {
  Trace("GraphicsResource::AddRef", resource);
  GuestMemory* memory = ActiveGuestMemory();
  if (!resource || !memory || !memory->IsCommitted(resource)) return 0;
  auto* head = GuestToHost<GraphicsResource>(resource);
  auto it = G().objects.find(head->host_id);
  // The same two-way check as in Header, but for any type, since the caller does not say which
  // type it holds. An unregistered header keeps its count and gives 0.
  if (it == G().objects.end() || it->second.handle != resource) return 0;
  return ++head->reference_count;
}

// Drops one reference and returns how many are left; the last one destroys the resource. The
// object table is not consulted, so a header that never went through OffsetResourceAddress can be
// released too.
uint32_t GraphicsResource::Release(uint32_t resource) {
  Trace("GraphicsResource::Release", resource);
  if (!resource) return 0;
  GuestMemory* memory = ActiveGuestMemory();
  if (!memory || !memory->IsCommitted(resource)) {
    Log()->error("GraphicsResource::Release of {:08X}, which is not a resource", resource);
    return 0;
  }
  auto* head = GuestToHost<GraphicsResource>(resource);
  // Without this test the count would wrap from 0 to its largest value.
  if (head->reference_count == 0) {
    Log()->error("GraphicsResource::Release of {:08X}, which has no reference left", resource);
    return 0;
  }
  uint32_t left = --head->reference_count;
  if (left == 0) DestroyHeaderAndObject(resource, head);
  return left;
}

// Returns at once; the call is only recorded.
void GraphicsResource::BlockUntilNotBusy(uint32_t resource) { Trace("GraphicsResource::BlockUntilNotBusy", resource); }

// Fills in a texture header in guest memory and returns how many bytes the texture needs, 0 if it
// cannot be made. The guest then allocates that much and attaches it with OffsetResourceAddress,
// which makes the header a live resource. The pitch stored is computed here, not taken from the
// argument.
uint32_t SetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          int32_t exponent_bias, uint32_t flags, uint32_t base_offset, uint32_t mip_offset,
                          uint32_t pitch, GraphicsTexture* header, uint32_t base_size, uint32_t mip_size) {
  Trace("SetTextureHeader", width, height, levels, usage, format, exponent_bias, flags, HostToGuest(header));
  if (!header) return 0;
  // Cleared before the checks, so a refused texture leaves an empty header instead of old
  // contents.
  std::memset(header, 0, sizeof(GraphicsTexture));
  const FormatInfo* info = FindFormat(format);
  if (!info || width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) {
    Log()->error("SetTextureHeader: {}x{} texture of format {:08X} is not supported", width, height, format);
    return 0;
  }
  if (levels > 1) Log()->warn("SetTextureHeader: {} levels asked, one made", levels);
  // Rows of 256 bytes, whole pages: what the console's layout would need at most.
  uint32_t row = (width * info->bytes_per_texel + 255) & ~255u;
  // For a 100 x 20 texture of one byte a texel, the row becomes 256 bytes, 20 rows make 5120, and
  // rounding up to whole 4096-byte pages gives 8192.
  uint32_t bytes = (row * height + 4095) & ~4095u;
  header->head.common = kResourceTexture;
  header->head.reference_count = 1;
  header->width = width;
  header->height = height;
  header->levels = 1;
  header->usage = usage;
  header->format = format;
  header->exponent_bias = exponent_bias;
  header->pitch = row;
  header->size = bytes;
  return bytes;
}

// The vertex-buffer counterpart of SetTextureHeader. The buffer cannot be locked or bound until
// OffsetResourceAddress has given it memory and an id.
void SetBufferHeader(uint32_t size, uint32_t usage, uint32_t pool, uint32_t reserved, GraphicsVertexBuffer* header) {
  Trace("SetBufferHeader", size, usage, pool, reserved, HostToGuest(header));
  if (!header) return;
  std::memset(header, 0, sizeof(GraphicsVertexBuffer));
  header->head.common = kResourceVertexBuffer;
  header->head.reference_count = 1;
  header->size = size;
  header->usage = usage;
  header->pool = pool;
}

// Attaches memory to a guest-made header and, if it has no live id, registers it. Only the address
// is stored; no data is copied or uploaded.
void OffsetResourceAddress(uint32_t header, uint32_t memory) {
  Trace("OffsetResourceAddress", header, memory);
  if (!header) return;
  auto* head = GuestToHost<GraphicsResource>(header);
  uint32_t type = head->common & 0xFF;
  if (type != kResourceTexture && type != kResourceVertexBuffer) {
    Log()->error("OffsetResourceAddress: {:08X} is not a texture or vertex-buffer header", header);
    return;
  }
  if (type == kResourceTexture)
    GuestToHost<GraphicsTexture>(header)->base_address = memory;
  else
    GuestToHost<GraphicsVertexBuffer>(header)->base_address = memory;
  // A second call moves the data address but keeps the id, so bindings by id stay valid. An id
  // that a device reset has forgotten is replaced by a new one.
  if (!head->host_id || !G().objects.count(head->host_id))
    head->host_id = NewObject(header, ResourceType(type));
}

// Returns a guest address inside the buffer, or 0 when the offset is at or past the end. Nothing
// has to be sent on Unlock, because draws read the vertices from guest memory when they are
// issued.
uint32_t GraphicsVertexBuffer::Lock(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags) {
  Trace("GraphicsVertexBuffer::Lock", buffer, offset, size, flags);
  auto* b = Header<GraphicsVertexBuffer>(buffer, kResourceVertexBuffer);
  if (!b || offset >= b->size) return 0;
  return b->base_address + offset;
}

void GraphicsVertexBuffer::Unlock(uint32_t buffer) { Trace("GraphicsVertexBuffer::Unlock", buffer); }

// Works like the vertex-buffer lock. Changed indices are noticed at the next draw, which compares
// the bytes with its cached copy.
uint32_t GraphicsIndexBuffer::Lock(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags) {
  Trace("GraphicsIndexBuffer::Lock", buffer, offset, size, flags);
  auto* b = Header<GraphicsIndexBuffer>(buffer, kResourceIndexBuffer);
  if (!b || offset >= b->size) return 0;
  return b->base_address + offset;
}

void GraphicsIndexBuffer::Unlock(uint32_t buffer) { Trace("GraphicsIndexBuffer::Unlock", buffer); }

int32_t GraphicsTexture::LockRect(uint32_t texture, uint32_t level, LockedRect* out, uint32_t rect, uint32_t flags) {
  Trace("GraphicsTexture::LockRect", texture, level, HostToGuest(out), rect, flags);
  auto* t = Header<GraphicsTexture>(texture, kResourceTexture);
  // One level is all a texture has here, so any other level is refused. On refusal `out` is left
  // as it was.
  if (!t || !out || level != 0) return kStatusInvalidCall;
  out->pitch = int32_t(t->pitch.get());
  out->bits = t->base_address;
  return kStatusOk;
}

// The point where texels written by the guest reach the GPU: the whole level is uploaded, not just
// the part that was locked.
int32_t GraphicsTexture::UnlockRect(uint32_t texture, uint32_t level) {
  Trace("GraphicsTexture::UnlockRect", texture, level);
  uint32_t id = 0;
  auto* t = Header<GraphicsTexture>(texture, kResourceTexture, &id);
  if (!t || level != 0) return kStatusInvalidCall;
  const FormatInfo* info = FindFormat(t->format);
  // The order of the tests matters: EnsureTexture comes last, so no texture is created when the
  // format is unknown or is one the CPU does not write.
  if (G().device && info && info->layout != TexelLayout::kGpuOnly && EnsureTexture(id, t))
    G().device->backend->UploadTexture(id, InfoOf(t), GuestToHost(t->base_address), t->pitch);
  return kStatusOk;
}

void UntileSurfaceRect(uint32_t width, uint32_t height, uint32_t reserved, uint32_t format_code, uint32_t texel_size,
                       uint32_t destination, uint32_t destination_pitch, uint32_t rect, uint32_t source,
                       uint32_t point) {
  Trace("UntileSurfaceRect", width, height, reserved, format_code, texel_size, destination, destination_pitch,
        rect, source, point);
  // Each row is moved with memmove, which tolerates overlap within that row. At a width of 1280,
  // source rows lie 5120 bytes apart, while destination rows follow their own pitch.
  if (!destination || !source || width == 0 || height == 0) return;
  // Our surfaces are linear: rows of 4-byte texels, `width` texels apart.
  for (uint32_t y = 0; y < height; ++y)
    std::memmove(GuestToHost(destination + y * destination_pitch), GuestToHost(source + y * width * 4), width * 4);
}

// ---- Shaders and declarations -------------------------------------------------------------------------------

uint32_t GraphicsDevice::CreateVertexDeclaration(uint32_t device, const VertexElement* elements) {
  Trace("GraphicsDevice::CreateVertexDeclaration", device, HostToGuest(elements));
  Device* d = Dev(device);
  if (!d || !elements) return 0;
  std::vector<VertexAttribute> attributes;
  // The list has no count; it ends at the element whose stream is the end marker. That marker is
  // tested before the limit, so exactly kMaxVertexElements elements followed by the marker are
  // accepted.
  for (uint32_t i = 0;; ++i) {
    const VertexElement& e = elements[i];
    if (e.stream == kElementEndStream) break;
    uint32_t components = ComponentsOf(e.type);
    // One bad element rejects the whole declaration. Nothing has been allocated by then, so there
    // is nothing to undo.
    if (i >= kMaxVertexElements || e.stream != 0 || components == 0) {
      Log()->error("CreateVertexDeclaration: element {} (stream {}, type {:08X}) is not supported", i,
                   e.stream.get(), e.type.get());
      return 0;
    }
    attributes.push_back({e.usage, e.usage_index, e.offset, components});
  }
  uint32_t handle = 0;
  auto* header = NewHeader<GraphicsVertexDeclaration>(kResourceVertexDeclaration, &handle);
  if (!header) {
    Log()->error("CreateVertexDeclaration: no memory for the header (status {:08X})", uint32_t(kStatusOutOfMemory));
    return 0;
  }
  header->element_count = uint32_t(attributes.size());
  uint32_t id = NewObject(handle, kResourceVertexDeclaration);
  header->head.host_id = id;
  if (!d->backend->CreateDeclaration(id, attributes)) {
    Log()->error("CreateVertexDeclaration: the GPU refuses the declaration (status {:08X})", uint32_t(kStatusFail));
    G().objects.erase(id);
    GuestDelete(handle);
    return 0;
  }
  G().objects[id].created = true;
  // Moved only after the backend has seen the list, and stored under the id so that
  // DestroyHeaderAndObject can erase it.
  d->declarations[id] = std::move(attributes);
  return handle;
}

uint32_t GraphicsDevice::CreateVertexShader(uint32_t device, uint32_t container) {
  return CreateShader(device, container, ShaderStage::kVertex);
}

uint32_t GraphicsDevice::CreatePixelShader(uint32_t device, uint32_t container) {
  return CreateShader(device, container, ShaderStage::kPixel);
}

void GraphicsVertexShader::Bind(uint32_t vertex_shader, uint32_t flags, uint32_t declaration,
                                const be<uint32_t>* strides, uint32_t pixel_shader) {
  Trace("GraphicsVertexShader::Bind", vertex_shader, flags, declaration, HostToGuest(strides), pixel_shader);
  // The call carries no device handle, so the current device is used directly and its absence is
  // not logged.
  Device* d = G().device.get();
  uint32_t vs_id = 0, ps_id = 0, decl_id = 0;
  auto* vs = Header<GraphicsShader>(vertex_shader, kResourceVertexShader, &vs_id);
  Header<GraphicsShader>(pixel_shader, kResourcePixelShader, &ps_id);
  Header<GraphicsVertexDeclaration>(declaration, kResourceVertexDeclaration, &decl_id);
  // Linking needs a vertex shader, a pixel shader and a declaration that are all live; with any of
  // them null the call ends quietly.
  if (!d || !vs || !ps_id || !decl_id || !strides) return;
  // Prepares the combination for the stride of stream 0. It does not make the shaders current;
  // SetVertexShader and SetPixelShader do that.
  if (d->backend->LinkProgram(vs_id, ps_id, d->declarations[decl_id], strides[0]))
    vs->linked = 1;
  else
    Log()->error("Vertex shader {:08X} and pixel shader {:08X} cannot be linked", vertex_shader, pixel_shader);
}

void GraphicsDevice::SetVertexDeclaration(uint32_t device, uint32_t declaration) {
  Trace("GraphicsDevice::SetVertexDeclaration", device, declaration);
  Device* d = Dev(device);
  if (!d) return;
  uint32_t id = 0;
  if (declaration) Header<GraphicsVertexDeclaration>(declaration, kResourceVertexDeclaration, &id);
  // Handle, id and attributes change together. A bad handle clears all three, so a draw does not
  // combine a new id with old attributes.
  d->declaration = id ? declaration : 0;
  d->state.declaration_id = id;
  // A copy, so the state does not depend on the entry in the map staying where it is.
  d->state.attributes = id ? d->declarations[id] : std::vector<VertexAttribute>{};
}

void GraphicsDevice::SetVertexShader(uint32_t device, uint32_t shader) {
  Trace("GraphicsDevice::SetVertexShader", device, shader);
  SetShader(device, shader, ShaderStage::kVertex);
}

void GraphicsDevice::SetPixelShader(uint32_t device, uint32_t shader) {
  Trace("GraphicsDevice::SetPixelShader", device, shader);
  SetShader(device, shader, ShaderStage::kPixel);
}

void GraphicsDevice::SetVertexShaderConstantF(uint32_t device, uint32_t start, const be<float>* data,
                                              uint32_t count) {
  Trace("GraphicsDevice::SetVertexShaderConstantF", device, start, HostToGuest(data), count);
  // `data` is guest memory in big-endian order; the values are copied now, so the guest may reuse
  // the memory after the call.
  if (Device* d = Dev(device)) SetConstants(d->state.vertex_constants, start, data, count);
}

void GraphicsDevice::SetPixelShaderConstantF(uint32_t device, uint32_t start, const be<float>* data,
                                             uint32_t count) {
  Trace("GraphicsDevice::SetPixelShaderConstantF", device, start, HostToGuest(data), count);
  if (Device* d = Dev(device)) SetConstants(d->state.pixel_constants, start, data, count);
}

// ---- Device-made resources ----------------------------------------------------------------------------------

uint32_t GraphicsDevice::CreateIndexBuffer(uint32_t device, uint32_t size, uint32_t usage, uint32_t format,
                                           uint32_t pool) {
  Trace("GraphicsDevice::CreateIndexBuffer", device, size, usage, format, pool);
  Device* d = Dev(device);
  if (!d) return 0;
  // Checked before anything is allocated; DrawIndexedVertices relies on the format being one of
  // these two when it derives the index size.
  if (size == 0 || (format != kIndexFormat16 && format != kIndexFormat32)) {
    Log()->error("CreateIndexBuffer: {} bytes of format {} cannot be made (status {:08X})", size, format,
                 uint32_t(kStatusInvalidCall));
    return 0;
  }
  uint32_t handle = 0;
  auto* header = NewHeader<GraphicsIndexBuffer>(kResourceIndexBuffer, &handle);
  // If the header could not be made, no memory is requested, and both failures share the branch
  // below.
  uint32_t memory = header ? AllocatePhysical(size, 0) : 0;
  if (!memory) {
    Log()->error("CreateIndexBuffer: no memory for {} bytes (status {:08X})", size, uint32_t(kStatusOutOfMemory));
    if (header) GuestDelete(handle);
    return 0;
  }
  header->base_address = memory;
  header->size = size;
  header->usage = usage;
  header->format = format;
  // Registered without a backend object: the indices stay in guest memory and are converted when
  // drawn. The last Release frees both the data and the header.
  header->head.host_id = NewObject(handle, kResourceIndexBuffer);
  return handle;
}

uint32_t GraphicsDevice::CreateRenderTarget(uint32_t device, uint32_t width, uint32_t height, uint32_t format,
                                            uint32_t multisample, const SurfaceParameters* parameters) {
  Trace("GraphicsDevice::CreateRenderTarget", device, width, height, format, multisample, HostToGuest(parameters));
  Device* d = Dev(device);
  if (!d) return 0;
  // Without parameters the first tile is 0. The caller binds the surface with SetRenderTarget.
  return CreateSurface(*d, width, height, format, multisample, parameters ? parameters->first_tile.get() : 0);
}

// ---- Streams and draws --------------------------------------------------------------------------------------

void GraphicsDevice::SetStreamSource(uint32_t device, uint32_t stream, uint32_t buffer, uint32_t offset,
                                     uint32_t stride, uint32_t flags) {
  Trace("GraphicsDevice::SetStreamSource", device, stream, buffer, offset, stride, flags);
  Device* d = Dev(device);
  // Declarations accept stream 0 only, so calls for other streams have no effect beyond the
  // record.
  if (!d || stream != 0) return;
  // An invalid buffer is stored as 0, which makes later draws return early. Offset and stride are
  // not checked here; each draw tests them against the buffer's size.
  d->stream_buffer = buffer && Header<GraphicsVertexBuffer>(buffer, kResourceVertexBuffer) ? buffer : 0;
  d->stream_offset = offset;
  d->stream_stride = stride;
}

void GraphicsDevice::SetIndices(uint32_t device, uint32_t index_buffer) {
  Trace("GraphicsDevice::SetIndices", device, index_buffer);
  Device* d = Dev(device);
  if (!d) return;
  // No reference is taken. If the guest releases the buffer while it is bound,
  // DestroyHeaderAndObject resets this field.
  d->index_buffer = index_buffer && Header<GraphicsIndexBuffer>(index_buffer, kResourceIndexBuffer) ? index_buffer : 0;
}

void GraphicsDevice::DrawVertices(uint32_t device, uint32_t primitive, uint32_t start, uint32_t count) {
  Trace("GraphicsDevice::DrawVertices", device, primitive, start, count);
  Device* d = Dev(device);
  if (!d || count == 0) return;
  auto* b = Header<GraphicsVertexBuffer>(d->stream_buffer, kResourceVertexBuffer);
  if (!b || d->stream_stride == 0) return;
  // Computed in 64 bits, so a large start or count cannot wrap round and slip past the size check.
  uint64_t first = d->stream_offset + uint64_t(start) * d->stream_stride;
  uint64_t end = first + uint64_t(count) * d->stream_stride;
  if (end > b->size) {
    Log()->error("DrawVertices: {} vertices from {} pass the end of buffer {:08X}; the draw is clipped", count, start,
                 d->stream_buffer);
    if (first >= b->size) return;
    // Keeps whole vertices only. With a 100-byte buffer, stride 12, no offset, start 5 and count
    // 10, `first` is 60 and the draw shrinks to (100 - 60) / 12 = 3 vertices.
    count = uint32_t((b->size - first) / d->stream_stride);
  }
  Submit(*d, primitive, b->base_address + uint32_t(first), count, d->stream_stride, nullptr, 0);
}

// Draws through the index buffer, handing the backend just the span of vertices between the lowest
// and highest index. Unlike DrawVertices it skips a draw that reaches past a buffer, since an
// index in the middle may be the one out of range.
void GraphicsDevice::DrawIndexedVertices(uint32_t device, uint32_t primitive, int32_t base_vertex,
                                         uint32_t start_index, uint32_t index_count) {
  Trace("GraphicsDevice::DrawIndexedVertices", device, primitive, base_vertex, start_index, index_count);
  Device* d = Dev(device);
  if (!d || index_count == 0) return;
  auto* b = Header<GraphicsVertexBuffer>(d->stream_buffer, kResourceVertexBuffer);
  auto* ib = Header<GraphicsIndexBuffer>(d->index_buffer, kResourceIndexBuffer);
  if (!b || !ib || d->stream_stride == 0) return;
  uint32_t index_size = ib->format == kIndexFormat32 ? 4 : 2;
  // Passing this test also means that start_index * index_size below fits in 32 bits.
  if (uint64_t(start_index + uint64_t(index_count)) * index_size > ib->size) {
    Log()->error("DrawIndexedVertices: indices pass the end of index buffer {:08X}", d->index_buffer);
    return;
  }
  // The indices relative to the lowest vertex they use, in host order. They are converted again only when the
  // guest's bytes differ from the last draw's (the grid's mesh is drawn every frame from indices written once):
  // comparing runs at memory speed, converting does not.
  IndexCache& c = d->index_cache;
  const uint8_t* src = GuestToHost(ib->base_address + start_index * index_size);
  size_t index_bytes = size_t(index_count) * index_size;
  // base_vertex is part of the key because lo and hi include it, even though the relative indices
  // would come out the same. The sizes are compared before memcmp so that it does not read past
  // the cached bytes.
  if (c.index_size != index_size || c.base_vertex != base_vertex || c.raw.size() != index_bytes ||
      std::memcmp(c.raw.data(), src, index_bytes) != 0) {
    c.raw.assign(src, src + index_bytes);
    c.index_size = index_size;
    c.base_vertex = base_vertex;
    c.indices.resize(index_count);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (uint32_t i = 0; i < index_count; ++i) {
      int64_t v = int64_t(index_size == 4 ? LoadBE<uint32_t>(src + 4 * i) : LoadBE<uint16_t>(src + 2 * i)) +
                  base_vertex;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      c.indices[i] = uint32_t(v);
    }
    // Indices 7, 5 and 9 with base_vertex 10 become 17, 15 and 19; lo is 15 and the stored values
    // are 2, 0 and 4. With a negative lo the values are left alone, because the range check below
    // skips the draw.
    if (lo >= 0)
      for (uint32_t& v : c.indices) v -= uint32_t(lo);
    c.lo = lo;
    c.hi = hi;
    ++c.generation;
  }
  // Whole vertices between the stream offset and the end of the buffer; the min keeps the
  // subtraction from wrapping when the offset lies past the end. With 100 bytes, offset 4 and
  // stride 12 there are 8, so 7 is the highest usable index.
  uint64_t vertex_capacity = (b->size - std::min<uint32_t>(b->size, d->stream_offset)) / d->stream_stride;
  // Checked on each draw, not only after a conversion, since the vertex buffer, offset or stride
  // may have changed while the indices did not.
  if (c.lo < 0 || uint64_t(c.hi) >= vertex_capacity) {
    Log()->error("DrawIndexedVertices: an index reaches past buffer {:08X}; the draw is skipped", d->stream_buffer);
    return;
  }
  // Starts at vertex lo to match the relative indices; with lo 15 and hi 19, five vertices are
  // handed over.
  Submit(*d, primitive, b->base_address + d->stream_offset + uint32_t(c.lo) * d->stream_stride,
         uint32_t(c.hi - c.lo + 1), d->stream_stride, c.indices.data(), index_count, c.generation);
}

// Lends the guest the device's scratch memory to write vertices into; EndVertices draws them.
// There is one such area, so a second call before EndVertices replaces the first. At a stride of
// 16 bytes it holds 16384 vertices; a larger request gets 0 and leaves a pending one as it was.
uint32_t GraphicsDevice::BeginVertices(uint32_t device, uint32_t primitive, uint32_t count, uint32_t stride) {
  Trace("GraphicsDevice::BeginVertices", device, primitive, count, stride);
  Device* d = Dev(device);
  if (!d || count == 0 || stride == 0 || uint64_t(count) * stride > kScratchBytes) return 0;
  d->pending = true;
  d->pending_primitive = primitive;
  d->pending_count = count;
  d->pending_stride = stride;
  return d->scratch;
}

void GraphicsDevice::EndVertices(uint32_t device) {
  Trace("GraphicsDevice::EndVertices", device);
  Device* d = Dev(device);
  if (!d || !d->pending) return;
  // Cleared before the draw, so a second EndVertices without a new BeginVertices does nothing.
  d->pending = false;
  Submit(*d, d->pending_primitive, d->scratch, d->pending_count, d->pending_stride, nullptr, 0);
}

// ---- Textures and samplers ----------------------------------------------------------------------------------

void GraphicsDevice::SetTexture(uint32_t device, uint32_t sampler, uint32_t texture, uint32_t dirty_mask) {
  Trace("GraphicsDevice::SetTexture", device, sampler, texture, dirty_mask);
  SamplerState* s = Sampler(device, sampler);
  if (!s) return;
  uint32_t id = 0;
  auto* t = texture ? Header<GraphicsTexture>(texture, kResourceTexture, &id) : nullptr;
  if (t && EnsureTexture(id, t)) {
    s->texture_id = id;
    // A snapshot taken at binding time: if the guest changes the header afterwards, the sampler
    // sees it only after another SetTexture.
    s->texture = InfoOf(t);
  } else {
    // Only the id is reset; the old TextureInfo stays behind, so users of the state must test
    // texture_id first.
    s->texture_id = 0;
  }
}

void GraphicsDevice::SetSamplerMinFilter(uint32_t device, uint32_t sampler, uint32_t filter) {
  Trace("GraphicsDevice::SetSamplerMinFilter", device, sampler, filter);
  if (SamplerState* s = Sampler(device, sampler)) s->min_filter = filter;
}

void GraphicsDevice::SetSamplerMagFilter(uint32_t device, uint32_t sampler, uint32_t filter) {
  Trace("GraphicsDevice::SetSamplerMagFilter", device, sampler, filter);
  if (SamplerState* s = Sampler(device, sampler)) s->mag_filter = filter;
}

void GraphicsDevice::SetSamplerAddressU(uint32_t device, uint32_t sampler, uint32_t mode) {
  Trace("GraphicsDevice::SetSamplerAddressU", device, sampler, mode);
  // Keeps the low three bits of the mode, as the V direction does; filters and the border colour
  // are stored as given.
  if (SamplerState* s = Sampler(device, sampler)) s->address_u = mode & 7;
}

void GraphicsDevice::SetSamplerAddressV(uint32_t device, uint32_t sampler, uint32_t mode) {
  Trace("GraphicsDevice::SetSamplerAddressV", device, sampler, mode);
  if (SamplerState* s = Sampler(device, sampler)) s->address_v = mode & 7;
}

void GraphicsDevice::SetSamplerBorderColor(uint32_t device, uint32_t sampler, uint32_t code) {
  Trace("GraphicsDevice::SetSamplerBorderColor", device, sampler, code);
  if (SamplerState* s = Sampler(device, sampler)) s->border_color = code;
}

// ---- Render state -------------------------------------------------------------------------------------------

void GraphicsDevice::SetBlendState(uint32_t device, uint32_t target, uint32_t word) {
  Trace("GraphicsDevice::SetBlendState", device, target, word);
  Device* d = Dev(device);
  // The word is passed on undecoded, and the backend interprets it at the next draw. Only target 0
  // has a blend state.
  if (d && target == 0) d->state.blend_word = word;
}

void GraphicsDevice::SetHighPrecisionBlendEnable(uint32_t device, uint32_t enable) {
  Trace("GraphicsDevice::SetHighPrecisionBlendEnable", device, enable);
  if (Device* d = Dev(device)) d->state.high_precision_blend = enable != 0;
}

void GraphicsDevice::SetViewportEnable(uint32_t device, uint32_t enable) {
  Trace("GraphicsDevice::SetViewportEnable", device, enable);
  if (Device* d = Dev(device)) d->state.viewport_enable = enable != 0;
}

// The host GPU always samples pixel centres at half-pixel positions (the mode the renderer asks for with 1); the
// mode is kept in the state for the record.
void GraphicsDevice::SetPixelCenterMode(uint32_t device, uint32_t mode) {
  Trace("GraphicsDevice::SetPixelCenterMode", device, mode);
  if (Device* d = Dev(device)) d->state.pixel_center_mode = mode;
}

// Depth and culling stay off on the host GPU (the game never turns them on); the calls are kept for the record.
void GraphicsDevice::SetZEnable(uint32_t device, uint32_t enable) { Trace("GraphicsDevice::SetZEnable", device, enable); }
void GraphicsDevice::SetCullMode(uint32_t device, uint32_t mode) { Trace("GraphicsDevice::SetCullMode", device, mode); }

void GraphicsDevice::SetFloatRenderState(uint32_t device, float line_width) {
  TraceF("GraphicsDevice::SetFloatRenderState", {line_width}, device);
  // The value goes to the state unchecked, so limits on line width are left to the backend.
  if (Device* d = Dev(device)) d->state.line_width = line_width;
}

void GraphicsDevice::SetPointSpriteEnable(uint32_t device, uint32_t enable) {
  Trace("GraphicsDevice::SetPointSpriteEnable", device, enable);
  if (Device* d = Dev(device)) d->state.point_sprite_enable = enable != 0;
}

void GraphicsDevice::SetPointSize(uint32_t device, float size) {
  TraceF("GraphicsDevice::SetPointSize", {size}, device);
  if (Device* d = Dev(device)) d->state.point_size = size;
}

// ---- Targets and presentation -------------------------------------------------------------------------------

uint32_t GraphicsDevice::GetRenderTarget(uint32_t device, uint32_t index) {
  Trace("GraphicsDevice::GetRenderTarget", device, index);
  Device* d = Dev(device);
  if (!d || index != 0 || !Header<GraphicsSurface>(d->render_target, kResourceSurface)) return 0;
  ++GuestToHost<GraphicsResource>(d->render_target)->reference_count;
  return d->render_target;
}

void GraphicsDevice::SetRenderTarget(uint32_t device, uint32_t index, uint32_t surface) {
  Trace("GraphicsDevice::SetRenderTarget", device, index, surface);
  Device* d = Dev(device);
  // Only target 0 exists; an invalid surface keeps the current one, as BindTarget explains.
  if (d && index == 0) BindTarget(*d, surface);
}

void GraphicsDevice::Clear(uint32_t device, uint32_t rect_count, uint32_t rects, uint32_t flags, uint32_t colour,
                           float depth, uint32_t stencil, uint32_t reserved) {
  TraceF("GraphicsDevice::Clear", {depth}, device, rect_count, rects, flags, colour, stencil, reserved);
  Device* d = Dev(device);
  // Does nothing unless one of the low four flag bits is set. The backend receives the colour
  // alone, and the other arguments are in the record.
  if (d && (flags & 0xF)) d->backend->Clear(colour);
}

void GraphicsDevice::Resolve(uint32_t device, uint32_t flags, uint32_t source_rect, uint32_t texture,
                             uint32_t dest_point, uint32_t level, uint32_t slice, uint32_t clear_colour, float depth,
                             uint32_t stencil, uint32_t parameters) {
  TraceF("GraphicsDevice::Resolve", {depth}, device, flags, source_rect, texture, dest_point, level, slice,
         clear_colour, stencil, parameters);
  Device* d = Dev(device);
  uint32_t id = 0;
  auto* t = Header<GraphicsTexture>(texture, kResourceTexture, &id);
  // The destination may never have been uploaded or bound, so this can be the place where its GPU
  // texture is first created.
  if (!d || !t || !EnsureTexture(id, t)) return;
  // No source is named: the backend works from the target that BindTarget last gave it.
  d->backend->Resolve(id, InfoOf(t));
}

void GraphicsDevice::SetPresentInterval(uint32_t device, uint32_t interval) {
  Trace("GraphicsDevice::SetPresentInterval", device, interval);
  Device* d = Dev(device);
  // Kept in the guest-visible header, where Present reads it for each swap; a new value takes
  // effect at the next Present.
  if (d) GuestToHost<GraphicsDevice>(d->handle)->present_interval = interval;
}

void GraphicsDevice::Present(uint32_t device) {
  Trace("GraphicsDevice::Present", device);
  Device* d = Dev(device);
  if (!d) return;
  uint32_t id = 0;
  // The picture goes to the backend before the swap below, so the pacing wait does not hold back
  // the frame just finished.
  if (Header<GraphicsSurface>(d->back_buffer, kResourceSurface, &id)) d->backend->Present(id);
  d->presented = true;
  // The console's video swap: paced to the guest refresh rate at the device's present interval.
  video::VdSwap(GuestToHost<GraphicsDevice>(d->handle)->present_interval);
}

// Copies the last presented picture into a texture in guest memory and returns it with an added
// reference. The same texture serves every call, so a new call overwrites the picture an earlier
// one returned.
uint32_t GraphicsDevice::GetFrontBuffer(uint32_t device) {
  Trace("GraphicsDevice::GetFrontBuffer", device);
  Device* d = Dev(device);
  if (!d || !d->presented) return 0;
  auto* header = GuestToHost<GraphicsDevice>(d->handle);
  uint32_t width = header->width, height = header->height;
  if (!d->front_buffer) {
    uint32_t handle = 0;
    auto* t = NewHeader<GraphicsTexture>(kResourceTexture, &handle);
    // Rows are packed, without the 256-byte rounding of SetTextureHeader: 1280 x 720 takes
    // 3,686,400 bytes at a pitch of 5120.
    uint32_t memory = t ? AllocatePhysical(width * height * 4, 0) : 0;
    if (!memory) {
      Log()->error("GetFrontBuffer: no memory for a {}x{} copy", width, height);
      if (t) GuestDelete(handle);
      return 0;
    }
    t->width = width;
    t->height = height;
    t->levels = 1;
    t->format = kFormatBackBuffer;
    t->pitch = width * 4;
    t->size = width * height * 4;
    t->base_address = memory;
    // Only registered: the pixels are for the CPU, and a GPU texture is made only if the guest
    // later uses this one through EnsureTexture.
    t->head.host_id = NewObject(handle, kResourceTexture);
    d->front_buffer = handle;  // the device keeps one reference for itself
  }
  auto* t = GuestToHost<GraphicsTexture>(d->front_buffer);
  // On failure the caller gets 0 and no reference, but the texture is kept for the next attempt.
  if (!d->backend->ReadFrontBuffer(GuestToHost(t->base_address), width, height, width * 4)) return 0;
  ++t->head.reference_count;
  return d->front_buffer;
}

void GraphicsDevice::SubmitPendingCommands(uint32_t device) {
  Trace("GraphicsDevice::SubmitPendingCommands", device);
  if (Device* d = Dev(device)) d->backend->Flush();
}

// ---- Registration -------------------------------------------------------------------------------------------

VOS_LIBRARY_FUNCTION("CreateGraphicsDevice", CreateGraphicsDevice);
// Each string is the same name the function gives to its record, so a recorded call can be matched
// to its registration.
VOS_LIBRARY_FUNCTION("SetTextureHeader", SetTextureHeader);
VOS_LIBRARY_FUNCTION("SetBufferHeader", SetBufferHeader);
VOS_LIBRARY_FUNCTION("OffsetResourceAddress", OffsetResourceAddress);
VOS_LIBRARY_FUNCTION("UntileSurfaceRect", UntileSurfaceRect);
// The member functions registered from here on are static: the object arrives as a guest address
// in the first argument, not as a host `this`.
VOS_LIBRARY_FUNCTION("GraphicsResource::AddRef", GraphicsResource::AddRef);
VOS_LIBRARY_FUNCTION("GraphicsResource::Release", GraphicsResource::Release);
VOS_LIBRARY_FUNCTION("GraphicsResource::BlockUntilNotBusy", GraphicsResource::BlockUntilNotBusy);
VOS_LIBRARY_FUNCTION("GraphicsVertexBuffer::Lock", GraphicsVertexBuffer::Lock);
VOS_LIBRARY_FUNCTION("GraphicsVertexBuffer::Unlock", GraphicsVertexBuffer::Unlock);
VOS_LIBRARY_FUNCTION("GraphicsIndexBuffer::Lock", GraphicsIndexBuffer::Lock);
VOS_LIBRARY_FUNCTION("GraphicsIndexBuffer::Unlock", GraphicsIndexBuffer::Unlock);
VOS_LIBRARY_FUNCTION("GraphicsTexture::LockRect", GraphicsTexture::LockRect);
VOS_LIBRARY_FUNCTION("GraphicsTexture::UnlockRect", GraphicsTexture::UnlockRect);
VOS_LIBRARY_FUNCTION("GraphicsVertexShader::Bind", GraphicsVertexShader::Bind);
VOS_LIBRARY_FUNCTION("GraphicsDevice::CreateVertexDeclaration", GraphicsDevice::CreateVertexDeclaration);
VOS_LIBRARY_FUNCTION("GraphicsDevice::CreateVertexShader", GraphicsDevice::CreateVertexShader);
VOS_LIBRARY_FUNCTION("GraphicsDevice::CreatePixelShader", GraphicsDevice::CreatePixelShader);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetVertexDeclaration", GraphicsDevice::SetVertexDeclaration);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetVertexShader", GraphicsDevice::SetVertexShader);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPixelShader", GraphicsDevice::SetPixelShader);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetVertexShaderConstantF", GraphicsDevice::SetVertexShaderConstantF);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPixelShaderConstantF", GraphicsDevice::SetPixelShaderConstantF);
VOS_LIBRARY_FUNCTION("GraphicsDevice::CreateIndexBuffer", GraphicsDevice::CreateIndexBuffer);
VOS_LIBRARY_FUNCTION("GraphicsDevice::CreateRenderTarget", GraphicsDevice::CreateRenderTarget);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetStreamSource", GraphicsDevice::SetStreamSource);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetIndices", GraphicsDevice::SetIndices);
VOS_LIBRARY_FUNCTION("GraphicsDevice::DrawVertices", GraphicsDevice::DrawVertices);
VOS_LIBRARY_FUNCTION("GraphicsDevice::DrawIndexedVertices", GraphicsDevice::DrawIndexedVertices);
VOS_LIBRARY_FUNCTION("GraphicsDevice::BeginVertices", GraphicsDevice::BeginVertices);
VOS_LIBRARY_FUNCTION("GraphicsDevice::EndVertices", GraphicsDevice::EndVertices);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetTexture", GraphicsDevice::SetTexture);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetSamplerMinFilter", GraphicsDevice::SetSamplerMinFilter);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetSamplerMagFilter", GraphicsDevice::SetSamplerMagFilter);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetSamplerAddressU", GraphicsDevice::SetSamplerAddressU);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetSamplerAddressV", GraphicsDevice::SetSamplerAddressV);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetSamplerBorderColor", GraphicsDevice::SetSamplerBorderColor);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetBlendState", GraphicsDevice::SetBlendState);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetHighPrecisionBlendEnable", GraphicsDevice::SetHighPrecisionBlendEnable);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetViewportEnable", GraphicsDevice::SetViewportEnable);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPixelCenterMode", GraphicsDevice::SetPixelCenterMode);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetZEnable", GraphicsDevice::SetZEnable);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetCullMode", GraphicsDevice::SetCullMode);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetFloatRenderState", GraphicsDevice::SetFloatRenderState);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPointSpriteEnable", GraphicsDevice::SetPointSpriteEnable);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPointSize", GraphicsDevice::SetPointSize);
VOS_LIBRARY_FUNCTION("GraphicsDevice::GetRenderTarget", GraphicsDevice::GetRenderTarget);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetRenderTarget", GraphicsDevice::SetRenderTarget);
VOS_LIBRARY_FUNCTION("GraphicsDevice::Clear", GraphicsDevice::Clear);
VOS_LIBRARY_FUNCTION("GraphicsDevice::Resolve", GraphicsDevice::Resolve);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SetPresentInterval", GraphicsDevice::SetPresentInterval);
VOS_LIBRARY_FUNCTION("GraphicsDevice::Present", GraphicsDevice::Present);
VOS_LIBRARY_FUNCTION("GraphicsDevice::GetFrontBuffer", GraphicsDevice::GetFrontBuffer);
VOS_LIBRARY_FUNCTION("GraphicsDevice::SubmitPendingCommands", GraphicsDevice::SubmitPendingCommands);

}  // namespace vos::gpu
