#include "vos/gpu/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/gpu/gpu_formats.h"
#include "vos/gpu/picture_place.h"
#include "vos/gpu/shader_library.h"
#include "vos/gpu/window_surface.h"
#include "vos/logging/log.h"

namespace vos::gpu {

namespace {

logging::Logger* Log() { return logging::Category("gpu"); }

// Attribute locations by declaration usage.
constexpr GLuint kLocationPosition = 0;
constexpr GLuint kLocationNormal = 1;
constexpr GLuint kLocationTexCoord = 2;
constexpr GLuint kLocationColour = 3;
constexpr GLuint kAttributeCount = 4;
// Texture units the device binds (samplers 0..7; no program reads beyond s5).
constexpr uint32_t kBoundSamplers = 8;

// Pictures are drawn upside down in GL terms so that row 0 of every target and texture is the top, as the
// console lays them out: a texture coordinate v of 0 then reads the row the CPU wrote first, and a resolve copies
// rows without flipping. Only the present to the window flips back.
//
// Vertices are read where they lie, in guest order: each attribute arrives as raw words, and vos_be swaps them
// and fills the components a declaration leaves out (z = 0, w = 1); vos_components holds the counts by location.
//
// vos_target: x = 1 when the viewport transform is on (positions in clip space), 0 when positions are pixels of
// the target; y, z = target width and height. Clip z of [0, w] maps onto GL's [-w, w].
constexpr const char* kVertexPrologue = R"(#version 330 core
uniform vec4 vc[8];
uniform vec4 vos_target;
layout(location = 0) in uvec4 vos_a0;
layout(location = 1) in uvec4 vos_a1;
layout(location = 2) in uvec4 vos_a2;
layout(location = 3) in uvec4 vos_a3;
uniform ivec4 vos_components;
vec4 vos_be(uvec4 w, int n) {
  w = (w >> 24u) | ((w >> 8u) & 0xFF00u) | ((w << 8u) & 0xFF0000u) | (w << 24u);
  vec4 v = uintBitsToFloat(w);
  return vec4(n > 0 ? v.x : 0.0, n > 1 ? v.y : 0.0, n > 2 ? v.z : 0.0, n > 3 ? v.w : 1.0);
}
#define a_position vos_be(vos_a0, vos_components.x)
#define a_normal vos_be(vos_a1, vos_components.y)
#define a_texcoord vos_be(vos_a2, vos_components.z)
#define a_colour vos_be(vos_a3, vos_components.w)
vec4 vos_position(vec4 p) {
  if (vos_target.x != 0.0) return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  return vec4(p.x * 2.0 / vos_target.y - p.w, p.y * 2.0 / vos_target.z - p.w, 2.0 * p.z - p.w, p.w);
}
vec4 vos_transform(vec4 p) { return vec4(dot(vc[0], p), dot(vc[1], p), dot(vc[2], p), dot(vc[3], p)); }
)";

constexpr const char* kPixelPrologue = R"(#version 330 core
uniform vec4 pc[8];
uniform sampler2D s0, s1, s2, s3, s4, s5;
layout(location = 0) out vec4 o_colour;
vec4 vos_fetch(sampler2D s, vec2 uv, vec2 texels) { return texture(s, uv + texels / vec2(textureSize(s, 0))); }
)";

GLenum BlendFactor(uint32_t code) {
  switch (code) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 4: return GL_SRC_COLOR;
    case 5: return GL_ONE_MINUS_SRC_COLOR;
    case 6: return GL_SRC_ALPHA;
    case 7: return GL_ONE_MINUS_SRC_ALPHA;
    case 8: return GL_DST_COLOR;
    case 9: return GL_ONE_MINUS_DST_COLOR;
    case 10: return GL_DST_ALPHA;
    case 11: return GL_ONE_MINUS_DST_ALPHA;
    case 12: return GL_CONSTANT_COLOR;
    case 13: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 14: return GL_CONSTANT_ALPHA;
    case 15: return GL_ONE_MINUS_CONSTANT_ALPHA;
    case 16: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendOp(uint32_t code) {
  switch (code) {
    case 1: return GL_FUNC_SUBTRACT;
    case 2: return GL_MIN;
    case 3: return GL_MAX;
    case 4: return GL_FUNC_REVERSE_SUBTRACT;
    default: return GL_FUNC_ADD;
  }
}

GLenum AddressMode(uint32_t code) {
  switch (code) {
    case 1: return GL_MIRRORED_REPEAT;
    case 2: return GL_CLAMP_TO_EDGE;
    case 3: case 5: case 7: return GL_MIRRORED_REPEAT;  // mirror once: the nearest we have
    case 4: return GL_CLAMP_TO_EDGE;
    case 6: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

GLenum PrimitiveMode(uint32_t primitive) {
  switch (primitive) {
    case kPrimitivePointList: return GL_POINTS;
    case kPrimitiveLineList: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitiveTriangleFan: return GL_TRIANGLE_FAN;
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;
  }
}

GLuint LocationOf(uint32_t usage) {
  switch (usage) {
    case kUsagePosition: return kLocationPosition;
    case kUsageNormal: return kLocationNormal;
    case kUsageTexCoord: return kLocationTexCoord;
    case kUsageColor: return kLocationColour;
    default: return kAttributeCount;
  }
}

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string text(size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, text.data());
  return text.c_str();
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string text(size_t(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, text.data());
  return text.c_str();
}

struct Shader {
  GLuint object = 0;
  ShaderStage stage = ShaderStage::kVertex;
  const ShaderSource* source = nullptr;
};

struct Program {
  GLuint object = 0;
  GLint vc = -1, pc = -1, target = -1, components = -1;
  GLint vc_count = 0, pc_count = 0;
  // The vertex stage places a_position.xy as it is and the pixel stage writes every fragment: where the
  // positions cover the target and nothing blends, the draw replaces all of it.
  bool replaces_what_it_covers = false;
};

// A resolve into a texture of the surface's size and format exchanges the two GL textures (each with its
// framebuffer) instead of copying: the texture then holds the picture, and the surface's own texture what the
// texture held before. The surface gets its picture back (one copy) only when something would read or keep part
// of it: a draw that does not replace it all, a present, a read-back, or the texture being overwritten or
// destroyed. A clear or a draw that replaces every pixel needs nothing back, which is what the frame's passes do.
struct Surface;

struct Texture {
  GLuint object = 0;
  GLuint fbo = 0;  // made when the texture is first a resolve's destination
  uint32_t width = 0, height = 0;
  const FormatInfo* format = nullptr;
  Surface* holds = nullptr;  // the surface whose picture this texture holds in its place
};

struct Surface {
  GLuint texture = 0;
  GLuint fbo = 0;
  uint32_t width = 0, height = 0;
  const FormatInfo* format = nullptr;
  Texture* contents_in = nullptr;  // the texture that holds this surface's picture; null: its own texture
};

// Whether a vertex stage's only position is a_position.xy handed to the device's mapping unchanged.
bool PlacesPositionAsItIs(const char* glsl) {
  std::string text;
  for (const char* c = glsl; *c; ++c)
    if (*c != ' ' && *c != '\n' && *c != '\t') text += *c;
  const std::string statement = "gl_Position=vos_position(vec4(a_position.xy,0.0,1.0));";
  size_t at = text.find("gl_Position");
  return at != std::string::npos && text.compare(at, statement.size(), statement) == 0 &&
         text.find("gl_Position", at + 1) == std::string::npos;
}

class GlBackend final : public GpuBackend {
 public:
  explicit GlBackend(WindowSurface* surface) : surface_(surface) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glGenBuffers(1, &quad_ebo_);
    glGenBuffers(1, &indexed_quads_ebo_);
    glGenSamplers(GLsizei(kBoundSamplers), samplers_);
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, line_range_);
  }

  ~GlBackend() override {
    // GL objects can only be deleted where the context is current: the thread that made the backend. Elsewhere
    // (a shutdown from another thread) they go with the context.
    if (std::this_thread::get_id() != owner_) return;
    for (auto& [id, s] : shaders_) glDeleteShader(s.object);
    for (auto& [key, p] : programs_) glDeleteProgram(p.object);
    for (auto& [id, t] : textures_) DeleteTexture(t);
    for (auto& [id, s] : surfaces_) DeleteSurface(s);
    DeleteTexture(front_);
    glDeleteSamplers(GLsizei(kBoundSamplers), samplers_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    glDeleteBuffers(1, &quad_ebo_);
    glDeleteBuffers(1, &indexed_quads_ebo_);
    glDeleteVertexArrays(1, &vao_);
  }

  const char* name() const override { return "opengl"; }
  VertexOrder vertex_order() const override { return VertexOrder::kGuest; }

  bool CreateShader(uint32_t id, ShaderStage stage, uint32_t program) override {
    const ShaderSource* source = FindShaderSource(uint32_t(stage), program);
    const char* stage_name = stage == ShaderStage::kVertex ? "vertex" : "pixel";
    if (!source) {
      Log()->error("No GLSL for {} program {}", stage_name, program);
      return false;
    }
    GLuint object = glCreateShader(stage == ShaderStage::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* parts[2] = {stage == ShaderStage::kVertex ? kVertexPrologue : kPixelPrologue, source->glsl};
    glShaderSource(object, 2, parts, nullptr);
    glCompileShader(object);
    GLint ok = 0;
    glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      Log()->error("Shader {} failed to compile:\n{}", source->name, ShaderLog(object));
      glDeleteShader(object);
      return false;
    }
    shaders_[id] = Shader{object, stage, source};
    return true;
  }

  bool LinkProgram(uint32_t vs, uint32_t ps, const std::vector<VertexAttribute>&, uint32_t) override {
    return Link(vs, ps) != nullptr;
  }

  bool CreateTexture(uint32_t id, const TextureInfo& info) override {
    const FormatInfo* format = FindFormat(info.format);
    if (!format) return false;
    Texture t;
    t.width = info.width;
    t.height = info.height;
    t.format = format;
    glGenTextures(1, &t.object);
    glBindTexture(GL_TEXTURE_2D, t.object);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format->gl_internal_format), GLsizei(info.width), GLsizei(info.height), 0,
                 format->gl_format, format->gl_type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (format->replicate_red) {
      GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    textures_[id] = t;
    return CheckErrors("CreateTexture");
  }

  void UploadTexture(uint32_t id, const TextureInfo& info, const uint8_t* data, uint32_t pitch) override {
    auto it = textures_.find(id);
    if (it == textures_.end() || !data) return;
    Texture& t = it->second;
    const FormatInfo* f = t.format;
    GiveBack(t);
    glBindTexture(GL_TEXTURE_2D, t.object);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f->layout == TexelLayout::kHalf4) {
      // Four big-endian halves per texel.
      std::vector<uint16_t> host(size_t(t.width) * t.height * 4);
      for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width * 4; ++x) host[y * t.width * 4 + x] = LoadBE<uint16_t>(data + y * pitch + 2 * x);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(t.width), GLsizei(t.height), GL_RGBA, GL_HALF_FLOAT, host.data());
    } else {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / f->bytes_per_texel));
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(t.width), GLsizei(t.height), f->gl_format, f->gl_type, data);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    CheckErrors("UploadTexture");
  }

  bool CreateSurface(uint32_t id, uint32_t width, uint32_t height, uint32_t format) override {
    const FormatInfo* f = FindFormat(format);
    if (!f) return false;
    Surface s;
    if (!MakeSurface(&s, width, height, f)) return false;
    surfaces_[id] = s;
    return true;
  }

  void DestroyObject(uint32_t id) override {
    if (auto it = shaders_.find(id); it != shaders_.end()) {
      for (auto p = programs_.begin(); p != programs_.end();) {
        if (p->first.first == id || p->first.second == id) {
          glDeleteProgram(p->second.object);
          p = programs_.erase(p);
        } else {
          ++p;
        }
      }
      glDeleteShader(it->second.object);
      shaders_.erase(it);
    }
    if (auto it = textures_.find(id); it != textures_.end()) {
      GiveBack(it->second);
      DeleteTexture(it->second);
      textures_.erase(it);
    }
    if (auto it = surfaces_.find(id); it != surfaces_.end()) {
      if (current_ == id) current_ = 0;
      Unlink(it->second);  // the texture keeps the picture as its own
      DeleteSurface(it->second);
      surfaces_.erase(it);
    }
  }

  void SetRenderTarget(uint32_t surface_id) override {
    if (surfaces_.count(surface_id)) current_ = surface_id;
  }

  void Clear(uint32_t colour) override {
    Surface* s = Current();
    if (!s) return;
    FixedState();
    Unlink(*s);
    glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                 float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void Resolve(uint32_t texture_id, const TextureInfo&) override {
    Surface* s = Current();
    auto it = textures_.find(texture_id);
    if (!s || it == textures_.end()) return;
    Texture& t = it->second;
    FixedState();
    if (s->contents_in == &t) return;  // it holds this picture already
    Restore(*s);
    GiveBack(t);
    EnsureFramebuffer(t);
    if (Exchangeable(*s, t)) {
      Exchange(*s, t);
    } else {
      Blit(s->fbo, t.fbo, std::min(s->width, t.width), std::min(s->height, t.height));
    }
    CheckErrors("Resolve");
  }

  void Draw(const RenderState& state, const DrawBatch& batch) override {
    Surface* target = Current();
    Program* program = Link(state.vertex_shader_id, state.pixel_shader_id);
    if (!target || !program || state.attributes.empty()) return;
    FixedState();
    TakeBackUnlessReplaced(state, *program, batch, *target);
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
    glViewport(0, 0, GLsizei(target->width), GLsizei(target->height));
    UseProgram(state, *program, *target);
    uint32_t primitive = batch.primitive;
    const uint32_t vertex_count = UploadVertices(state, *program, batch, &primitive);
    DrawPrimitives(batch, primitive, vertex_count);
    CheckErrors("Draw");
  }

  // The front buffer takes the back buffer's picture as a resolve would: by exchange, the back buffer getting it
  // back only if the next frame does not replace it all.
  void Present(uint32_t back_buffer_id) override {
    auto it = surfaces_.find(back_buffer_id);
    if (it == surfaces_.end()) return;
    Surface& back = it->second;
    FixedState();
    if (back.contents_in != &front_) {
      Restore(back);
      GiveBack(front_);
      if (!Exchangeable(back, front_)) {
        DeleteTexture(front_);
        front_ = Texture{};
        Surface made;
        if (!MakeSurface(&made, back.width, back.height, back.format)) return;
        front_.object = made.texture;
        front_.fbo = made.fbo;
        front_.width = back.width;
        front_.height = back.height;
        front_.format = back.format;
      }
      Exchange(back, front_);
    }
    if (surface_) {
      ShowOnWindow(back.width, back.height);
      surface_->Present();
      fixed_state_ = false;  // the plug-in draws its overlay with state of its own
    }
    CheckErrors("Present");
  }

  bool ReadFrontBuffer(uint8_t* destination, uint32_t width, uint32_t height, uint32_t pitch) override {
    if (!front_.fbo || width > front_.width || height > front_.height) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, front_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / 4));
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, destination);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return CheckErrors("ReadFrontBuffer");
  }

  bool ReadSurface(uint32_t surface_id, std::vector<float>* rgba, uint32_t* width, uint32_t* height) override {
    auto it = surfaces_.find(surface_id);
    if (it == surfaces_.end()) return false;
    Surface& s = it->second;
    FixedState();
    Restore(s);
    rgba->resize(size_t(s.width) * s.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(s.width), GLsizei(s.height), GL_RGBA, GL_FLOAT, rgba->data());
    *width = s.width;
    *height = s.height;
    return CheckErrors("ReadSurface");
  }

  void Flush() override { glFlush(); }

 private:
  // The front buffer's picture onto the window in its own shape, centred; the bands beside it black (the overlay
  // of the last frame may have drawn there).
  void ShowOnWindow(uint32_t picture_width, uint32_t picture_height) {
    int width = 0, height = 0;
    surface_->GetDrawableSize(&width, &height);
    const PicturePlace place = PlacePicture(width, height, picture_width, picture_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, front_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (place.width != width || place.height != height) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // Row 0 of our pictures is the top: flip onto the window, whose rows count from the bottom.
    const GLint top = height - place.y, bottom = top - place.height;
    glBlitFramebuffer(0, 0, GLint(picture_width), GLint(picture_height), place.x, top, place.x + place.width,
                      bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }

  // State the device never changes: no depth, stencil, culling or scissor; all channels written.
  void FixedState() {
    if (fixed_state_) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    fixed_state_ = true;
  }

  Surface* Current() {
    auto it = surfaces_.find(current_);
    return it == surfaces_.end() ? nullptr : &it->second;
  }

  bool MakeSurface(Surface* s, uint32_t width, uint32_t height, const FormatInfo* format) {
    FixedState();
    s->width = width;
    s->height = height;
    s->format = format;
    glGenTextures(1, &s->texture);
    glBindTexture(GL_TEXTURE_2D, s->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format->gl_internal_format), GLsizei(width), GLsizei(height), 0, GL_RGBA,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &s->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      Log()->error("Render target {}x{} is incomplete on the GPU (status {:04X})", width, height, status);
      DeleteSurface(*s);
      return false;
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return CheckErrors("CreateSurface");
  }

  static void DeleteSurface(Surface& s) {
    if (s.fbo) glDeleteFramebuffers(1, &s.fbo);
    if (s.texture) glDeleteTextures(1, &s.texture);
    s.fbo = s.texture = 0;
  }

  static void DeleteTexture(Texture& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.object) glDeleteTextures(1, &t.object);
    t.fbo = t.object = 0;
  }

  void EnsureFramebuffer(Texture& t) {
    if (t.fbo) return;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.object, 0);
  }

  static void Blit(GLuint from, GLuint to, uint32_t width, uint32_t height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }

  // Texture parameters stay with the GL texture, so only a texture with none of its own (no swizzle) takes part.
  static bool Exchangeable(const Surface& s, const Texture& t) {
    return t.object && t.format && s.format && t.width == s.width && t.height == s.height &&
           t.format->gl_internal_format == s.format->gl_internal_format && !t.format->replicate_red &&
           !s.format->replicate_red;
  }

  void Exchange(Surface& s, Texture& t) {
    EnsureFramebuffer(t);
    std::swap(s.texture, t.object);
    std::swap(s.fbo, t.fbo);
    s.contents_in = &t;
    t.holds = &s;
  }

  // The surface's picture is about to be replaced as a whole: the texture keeps it as its own.
  static void Unlink(Surface& s) {
    if (!s.contents_in) return;
    s.contents_in->holds = nullptr;
    s.contents_in = nullptr;
  }

  // The surface's picture copied back from the texture that holds it (the overlay may have left a scissor on).
  void Restore(Surface& s) {
    Texture* t = s.contents_in;
    if (!t) return;
    Unlink(s);
    FixedState();
    Blit(t->fbo, s.fbo, s.width, s.height);
  }

  // Before a texture is overwritten or destroyed, the surface whose picture it holds gets it back.
  void GiveBack(Texture& t) {
    if (t.holds) Restore(*t.holds);
  }

  // An opaque draw of one rectangle whose corners reach every edge of the target replaces every pixel of it.
  static bool ReplacesAll(const RenderState& state, const Program& program, const DrawBatch& batch,
                          const Surface& target) {
    if (state.blend_word != 0x00010001 || !program.replaces_what_it_covers) return false;
    if (batch.primitive != kPrimitiveRectList || batch.indices || batch.vertex_count != 3 || !batch.vertices)
      return false;
    const VertexAttribute* position = nullptr;
    for (const VertexAttribute& a : state.attributes)
      if (a.usage == kUsagePosition && a.usage_index == 0) position = &a;
    if (!position || position->components < 2 || position->offset + 8 > batch.stride) return false;
    float x[3], y[3];
    for (int i = 0; i < 3; ++i) {
      const uint8_t* v = batch.vertices + size_t(i) * batch.stride + position->offset;
      x[i] = LoadBE<float>(v);
      y[i] = LoadBE<float>(v + 4);
      if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
    }
    // Corner 1 shares one coordinate with each neighbour: the fourth corner (0 + 2 - 1) makes a rectangle.
    bool axis_aligned = (x[0] == x[1] && y[1] == y[2]) || (y[0] == y[1] && x[1] == x[2]);
    if (!axis_aligned) return false;
    float x0 = std::min(x[0], x[2]), x1 = std::max(x[0], x[2]);
    float y0 = std::min(y[0], y[2]), y1 = std::max(y[0], y[2]);
    if (state.viewport_enable) return x0 <= -1.0f && y0 <= -1.0f && x1 >= 1.0f && y1 >= 1.0f;
    return x0 <= 0.0f && y0 <= 0.0f && x1 >= float(target.width) && y1 >= float(target.height);
  }

  // A target whose picture another texture holds gets it back, unless this draw replaces every pixel of it.
  void TakeBackUnlessReplaced(const RenderState& state, const Program& program, const DrawBatch& batch,
                              Surface& target) {
    if (!target.contents_in) return;
    if (ReplacesAll(state, program, batch, target))
      Unlink(target);
    else
      Restore(target);
  }

  // The program with the draw's blend, samplers, constants and the target's size for its position mapping.
  void UseProgram(const RenderState& state, const Program& program, const Surface& target) {
    glUseProgram(program.object);
    ApplyBlend(state.blend_word);
    ApplySamplers(state);
    if (program.vc >= 0) glUniform4fv(program.vc, program.vc_count, &state.vertex_constants[0][0]);
    if (program.pc >= 0) glUniform4fv(program.pc, program.pc_count, &state.pixel_constants[0][0]);
    if (program.target >= 0)
      glUniform4f(program.target, state.viewport_enable ? 1.0f : 0.0f, float(target.width), float(target.height),
                  0.0f);
    glPointSize(std::max(state.point_size, 1.0f));
    glLineWidth(std::clamp(state.line_width, line_range_[0], line_range_[1]));
  }

  // The batch's vertices into the vertex buffer, each declared attribute at its location (a rectangle list
  // becomes a quad list with its fourth corners); returns how many vertices there are now, `primitive` what they
  // draw.
  uint32_t UploadVertices(const RenderState& state, const Program& program, const DrawBatch& batch,
                          uint32_t* primitive) {
    const uint8_t* vertices = batch.vertices;
    uint32_t vertex_count = batch.vertex_count;
    if (*primitive == kPrimitiveRectList && !batch.indices) {
      vertices = CompleteRectangles(batch);
      vertex_count = batch.vertex_count / 3 * 4;
      *primitive = kPrimitiveQuadList;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(vertex_count) * batch.stride), vertices, GL_STREAM_DRAW);
    GLint components[kAttributeCount] = {};
    for (const VertexAttribute& a : state.attributes) {
      GLuint location = LocationOf(a.usage);
      if (location >= kAttributeCount || a.usage_index != 0) continue;
      glVertexAttribIPointer(location, GLint(a.components), GL_UNSIGNED_INT, GLsizei(batch.stride),
                             reinterpret_cast<const void*>(uintptr_t(a.offset)));
      glEnableVertexAttribArray(location);
      components[location] = GLint(a.components);
    }
    for (GLuint l = 0; l < kAttributeCount; ++l)
      if (!components[l]) glDisableVertexAttribArray(l);
    if (program.components >= 0)
      glUniform4i(program.components, components[0], components[1], components[2], components[3]);
    return vertex_count;
  }

  // Quads are drawn as two triangles each, from index lists kept between draws; other primitives as they are.
  void DrawPrimitives(const DrawBatch& batch, uint32_t primitive, uint32_t vertex_count) {
    if (primitive == kPrimitiveQuadList) {
      const uint32_t quads = batch.indices ? BindIndexedQuadTriangles(batch) : BindQuadTriangles(vertex_count / 4);
      glDrawElements(GL_TRIANGLES, GLsizei(size_t(quads) * 6), GL_UNSIGNED_INT, nullptr);
    } else if (batch.indices) {
      DrawElements(PrimitiveMode(primitive), batch.indices, batch.index_count);
    } else {
      glDrawArrays(PrimitiveMode(primitive), 0, GLsizei(vertex_count));
    }
  }

  // Quads in order: one index list of two triangles a quad serves every such draw (the grid's 23,012 quads each
  // frame); it is built and uploaded again only to grow.
  uint32_t BindQuadTriangles(uint32_t quads) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_ebo_);
    if (quads > quad_ebo_quads_) {
      triangles_.resize(size_t(quads) * 6);
      for (uint32_t q = 0; q < quads; ++q) {
        uint32_t* out = &triangles_[size_t(q) * 6];
        uint32_t c = 4 * q;
        out[0] = c, out[1] = c + 1, out[2] = c + 2, out[3] = c, out[4] = c + 2, out[5] = c + 3;
      }
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles_.size() * 4), triangles_.data(), GL_STATIC_DRAW);
      quad_ebo_quads_ = quads;
    }
    return quads;
  }

  // Indexed quads: their triangles are made and uploaded again only when the indices change (the warp mesh's are
  // written once).
  uint32_t BindIndexedQuadTriangles(const DrawBatch& batch) {
    const uint32_t quads = batch.index_count / 4;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexed_quads_ebo_);
    if (batch.index_generation == 0 || batch.index_generation != indexed_quads_generation_) {
      triangles_.resize(size_t(quads) * 6);
      for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t* c = batch.indices + 4 * q;
        uint32_t* out = &triangles_[size_t(q) * 6];
        out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = c[0], out[4] = c[2], out[5] = c[3];
      }
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(triangles_.size() * 4), triangles_.data(), GL_STATIC_DRAW);
      indexed_quads_generation_ = batch.index_generation;
    }
    return quads;
  }

  // The linked program of a shader pair, linked on first use.
  Program* Link(uint32_t vs_id, uint32_t ps_id) {
    auto found = programs_.find({vs_id, ps_id});
    if (found != programs_.end()) return found->second.object ? &found->second : nullptr;
    Program& p = programs_[{vs_id, ps_id}];
    auto vs = shaders_.find(vs_id), ps = shaders_.find(ps_id);
    if (vs == shaders_.end() || ps == shaders_.end()) {
      programs_.erase({vs_id, ps_id});
      return nullptr;
    }
    GLuint object = glCreateProgram();
    glAttachShader(object, vs->second.object);
    glAttachShader(object, ps->second.object);
    glLinkProgram(object);
    GLint ok = 0;
    glGetProgramiv(object, GL_LINK_STATUS, &ok);
    if (!ok) {
      Log()->error("Shaders {} and {} failed to link:\n{}", vs->second.source->name, ps->second.source->name,
                   ProgramLog(object));
      glDeleteProgram(object);
      return nullptr;  // the failed pair stays recorded with object 0
    }
    p.object = object;
    p.replaces_what_it_covers = PlacesPositionAsItIs(vs->second.source->glsl) &&
                                std::string(ps->second.source->glsl).find("discard") == std::string::npos;
    glUseProgram(object);
    for (uint32_t i = 0; i < kBoundSamplers; ++i) {
      std::string name = "s" + std::to_string(i);
      GLint location = glGetUniformLocation(object, name.c_str());
      if (location >= 0) glUniform1i(location, GLint(i));
    }
    p.vc = glGetUniformLocation(object, "vc");
    p.pc = glGetUniformLocation(object, "pc");
    p.target = glGetUniformLocation(object, "vos_target");
    p.components = glGetUniformLocation(object, "vos_components");
    p.vc_count = ArraySize(object, "vc[0]");
    p.pc_count = ArraySize(object, "pc[0]");
    CheckErrors("Link");
    return &p;
  }

  static GLint ArraySize(GLuint program, const char* name) {
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX) return 0;
    GLint size = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_SIZE, &size);
    return std::min<GLint>(size, GLint(kConstantRegisters));
  }

  void ApplyBlend(uint32_t word) {
    if (word == 0x00010001) {  // one, add, zero for colour and alpha: plain replacement
      glDisable(GL_BLEND);
      return;
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(BlendFactor(word & 0x1F), BlendFactor((word >> 8) & 0xFF), BlendFactor((word >> 16) & 0x1F),
                        BlendFactor(word >> 24));
    glBlendEquationSeparate(BlendOp((word >> 5) & 7), BlendOp((word >> 21) & 7));
  }

  void ApplySamplers(const RenderState& state) {
    for (uint32_t i = 0; i < kBoundSamplers; ++i) {
      const SamplerState& s = state.samplers[i];
      glActiveTexture(GL_TEXTURE0 + i);
      auto it = s.texture_id ? textures_.find(s.texture_id) : textures_.end();
      glBindTexture(GL_TEXTURE_2D, it == textures_.end() ? 0 : it->second.object);
      GLuint sampler = samplers_[i];
      glBindSampler(i, sampler);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s.min_filter ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.mag_filter ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s.address_u)));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s.address_v)));
      float border[4] = {0, 0, 0, 0};
      if (s.border_color == 1) border[3] = 1;
      if (s.border_color == 2) border[0] = border[1] = border[2] = border[3] = 1;
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // Rectangle lists give three corners; the fourth is corner 0 + corner 2 - corner 1 in every component (the
  // words stay in guest order).
  const uint8_t* CompleteRectangles(const DrawBatch& batch) {
    uint32_t rects = batch.vertex_count / 3;
    uint32_t floats = batch.stride / 4;
    rect_vertices_.resize(size_t(rects) * 4 * batch.stride);
    for (uint32_t r = 0; r < rects; ++r) {
      const uint8_t* in = batch.vertices + size_t(r) * 3 * batch.stride;
      uint8_t* out = rect_vertices_.data() + size_t(r) * 4 * batch.stride;
      std::memcpy(out, in, 3 * batch.stride);
      for (uint32_t k = 0; k < floats; ++k) {
        float a = LoadBE<float>(in + 4 * k);
        float b = LoadBE<float>(in + batch.stride + 4 * k);
        float c = LoadBE<float>(in + 2 * batch.stride + 4 * k);
        StoreBE<float>(out + 3 * batch.stride + 4 * k, a + c - b);
      }
    }
    return rect_vertices_.data();
  }

  void DrawElements(GLenum mode, const uint32_t* indices, uint32_t count) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * 4), indices, GL_STREAM_DRAW);
    glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, nullptr);
  }

  bool CheckErrors(const char* where) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (error_reports_ < 16) {
      ++error_reports_;
      Log()->error("GL error {:04X} in {}", error, where);
    }
    return false;
  }

  WindowSurface* surface_;
  std::thread::id owner_ = std::this_thread::get_id();
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLuint quad_ebo_ = 0;  // two triangles for each of the first quad_ebo_quads_ quads in order
  uint32_t quad_ebo_quads_ = 0;
  GLuint indexed_quads_ebo_ = 0;  // the triangles of the last indexed quads, made from indices of this generation
  uint64_t indexed_quads_generation_ = 0;
  GLuint samplers_[kBoundSamplers] = {};
  GLfloat line_range_[2] = {1, 1};
  std::unordered_map<uint32_t, Shader> shaders_;
  std::map<std::pair<uint32_t, uint32_t>, Program> programs_;
  std::unordered_map<uint32_t, Texture> textures_;
  std::unordered_map<uint32_t, Surface> surfaces_;
  uint32_t current_ = 0;
  Texture front_;  // the last presented picture
  std::vector<uint32_t> triangles_;
  std::vector<uint8_t> rect_vertices_;
  int error_reports_ = 0;
  bool fixed_state_ = false;
};

}  // namespace

std::string RefusedGlContext(bool desktop, int version) {
  if (desktop && version >= 33) return {};
  return std::string(desktop ? "OpenGL " : "OpenGL ES ") + std::to_string(version / 10) + "." +
         std::to_string(version % 10);
}

std::unique_ptr<GpuBackend> CreateGlBackend(WindowSurface* surface) {
  if (std::string refused = RefusedGlContext(epoxy_is_desktop_gl(), epoxy_gl_version()); !refused.empty()) {
    Log()->error("OpenGL 3.3 core is needed; the current context is {}", refused);
    return nullptr;
  }
  Log()->info("OpenGL device on {} ({})", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return std::make_unique<GlBackend>(surface);
}

}  // namespace vos::gpu
