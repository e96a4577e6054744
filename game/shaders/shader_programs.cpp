/*
 * Turns the built-in catalogue into device objects and keeps their handles in the shared table
 * g_shader_programs. The static initialiser InitShaderPrograms registers the exit-time releases.
 * BuildBuiltinShaders needs the device to exist: it copies a program's bytes to guest memory, and
 * CreateShaderProgram makes the objects, stores their handles in the record and links them.
 * SelectShaderProgram later reads the same record to make a program current.
 */
#include "shaders/shader_programs.h"

#include <cstring>
#include <string>
#include <utility>

#include "shaders/shader_catalogue.h"
#include "vos/crt/startup.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::gpu::GraphicsDevice;
using vos::gpu::GraphicsResource;
using vos::gpu::GraphicsVertexShader;

VOS_GUEST_GLOBAL(ShaderProgramTable, g_shader_programs);

uint32_t CreateShaderProgram(vos::PPCContext& ctx, ShaderProgram* record, const vos::gpu::VertexElement* elements,
                             uint32_t vertex_shader_blob, uint32_t pixel_shader_blob, uint32_t stride) {
  // A record is filled only once.
  if (record->vertex_declaration || record->vertex_shader || record->pixel_shader) return 0;
  // Each part is optional: a null element array or a 0 container address leaves the handle at 0
  // and goes on.
  if (elements) {
    record->vertex_declaration = GraphicsDevice::CreateVertexDeclaration(GraphicsDeviceHandle(), elements);
    // On failure the handles made so far stay in the record. Destroy will still release them, but
    // a second call for the same record returns 0 at the first check.
    if (!record->vertex_declaration) return 0;
  }
  if (vertex_shader_blob) {
    record->vertex_shader = GraphicsDevice::CreateVertexShader(GraphicsDeviceHandle(), vertex_shader_blob);
    if (!record->vertex_shader) return 0;
  }
  if (pixel_shader_blob) {
    record->pixel_shader = GraphicsDevice::CreatePixelShader(GraphicsDeviceHandle(), pixel_shader_blob);
    if (!record->pixel_shader) return 0;
  }
  // A single stride is enough because the catalogue's elements all read from stream 0.
  vos::GuestLocal<be<uint32_t>> strides(ctx);
  *strides = stride;
  GraphicsVertexShader::Bind(record->vertex_shader, 0, record->vertex_declaration, strides.get(),
                             record->pixel_shader);
  return 1;
}

void SelectShaderProgram(const ShaderProgram* record) {
  GraphicsDevice::SetVertexDeclaration(GraphicsDeviceHandle(), record->vertex_declaration);
  GraphicsDevice::SetVertexShader(GraphicsDeviceHandle(), record->vertex_shader);
  GraphicsDevice::SetPixelShader(GraphicsDeviceHandle(), record->pixel_shader);
}

// Since the handles are not cleared, a second call on the same record would release them again.
void ShaderProgram::Destroy(ShaderProgram* self) {
  if (self->vertex_declaration) GraphicsResource::Release(self->vertex_declaration);
  if (self->vertex_shader) GraphicsResource::Release(self->vertex_shader);
  if (self->pixel_shader) GraphicsResource::Release(self->pixel_shader);
}

void BuildBuiltinShaders(vos::PPCContext& ctx) {
  // One scratch area on the stack, reused by every program: element array, vertex container, pixel container.
  constexpr uint32_t kScratch = 2048;
  vos::GuestStackFrame scratch(ctx, kScratch);
  for (int k = 0; k < kBuiltinProgramCount; ++k) {
    const BuiltinProgramData& p = BuiltinProgramCatalogue(k);
    uint32_t elements = scratch.guest();
    // The three blocks lie back to back. For program 0 the elements take 36 bytes, the vertex
    // container starts at 36 and the pixel container at 612, ending at 928.
    uint32_t vertex = elements + uint32_t(p.elements.size());
    uint32_t pixel = vertex + uint32_t(p.vertex_container.size());
    // Checked before any copying. A program that does not fit is skipped and its record stays
    // empty, while the others are still built.
    if (pixel - elements + p.pixel_container.size() > kScratch) {
      vos::logging::Core()->critical("Built-in program {} does not fit the {}-byte scratch area", k, kScratch);
      continue;
    }
    std::memcpy(scratch.host(0), p.elements.data(), p.elements.size());
    std::memcpy(scratch.host(vertex - elements), p.vertex_container.data(), p.vertex_container.size());
    std::memcpy(scratch.host(pixel - elements), p.pixel_container.data(), p.pixel_container.size());
    // The result is not examined, so one failed program does not stop the rest. The next pass
    // overwrites these bytes.
    CreateShaderProgram(ctx, BuiltinProgram(k), vos::GuestToHost<vos::gpu::VertexElement>(elements), vertex, pixel,
                        p.stride);
  }
}

VOS_GUEST_FUNCTION(CreateShaderProgram);
VOS_GUEST_FUNCTION(SelectShaderProgram);
VOS_GUEST_FUNCTION(BuildBuiltinShaders);
static const vos::FunctionRegistrar kDestroyShaderProgram("ShaderProgram::~ShaderProgram",
                                                          &vos::GuestEntry<&ShaderProgram::Destroy>,
                                                          vos::FunctionKind::kGame);

namespace {

// The exit-time destructor of record k, as the static initialiser registers it with atexit.
template <int K>
void DestroyBuiltinProgram() {
  // atexit calls a function without arguments, so the record number has to be a template
  // parameter, giving one function per record.
  ShaderProgram::Destroy(BuiltinProgram(K));
}

template <int... K>
struct ExitThunks {
  // The names live in a function static, built on first use. This keeps them ready while the
  // registrars are being initialised and keeps the c_str() pointers valid afterwards.
  static const std::string& Name(int k) {
    static const std::array<std::string, sizeof...(K)> names = {
        ("g_shader_programs[" + std::to_string(K) + "]::~ShaderProgram")...};
    return names[size_t(k)];
  }
  // A static member of a class template is instantiated only when used; InitShaderPrograms names
  // it for that reason.
  static inline const vos::FunctionRegistrar registrars[] = {vos::FunctionRegistrar(
      Name(K).c_str(), &vos::GuestEntry<&DestroyBuiltinProgram<K>>, vos::FunctionKind::kGame)...};
  // A comma fold runs from left to right, so record 0 is registered first; atexit handlers run in
  // reverse order.
  static void RegisterAtexit() { (vos::crt::Atexit(vos::GuestAddressOf<&DestroyBuiltinProgram<K>>()), ...); }
};

// Declared only for decltype, which deduces the numbers 0 to 25 from the sequence; it is not
// called and needs no body.
template <int... K>
ExitThunks<K...> MakeThunks(std::integer_sequence<int, K...>);
using ProgramExitThunks = decltype(MakeThunks(std::make_integer_sequence<int, kBuiltinProgramCount>()));

// Static construction of the 26 records: storage starts zeroed; each record's destructor goes to atexit, in
// program order, so that exit releases program 25 first.
void InitShaderPrograms() {
  (void)ProgramExitThunks::registrars;
  ProgramExitThunks::RegisterAtexit();
}

}  // namespace

VOS_GUEST_FUNCTION(InitShaderPrograms);
VOS_STATIC_INITIALIZER("05.shaders.programs", InitShaderPrograms);

}  // namespace ozu
