/*
 * Keeps the registered GLSL sources in one map keyed by stage and program id, filled through
 * registrars and searched by the same key.
 */
#include "vos/gpu/shader_library.h"

#include <map>
#include <utility>

#include "vos/logging/log.h"

namespace vos::gpu {

namespace {
// Built on the first call, so a registrar running during static initialisation elsewhere finds the
// map ready.
std::map<std::pair<uint32_t, uint32_t>, ShaderSource>& Sources() {
  static std::map<std::pair<uint32_t, uint32_t>, ShaderSource> sources;
  return sources;
}
}  // namespace

void RegisterShaderSource(uint32_t stage, uint32_t program, const char* name, const char* glsl) {
  auto [it, inserted] = Sources().emplace(std::pair(stage, program), ShaderSource{stage, program, name, glsl});
  if (!inserted) logging::Core()->critical("Shader source {} registered twice", name);
}

const ShaderSource* FindShaderSource(uint32_t stage, uint32_t program) {
  auto it = Sources().find({stage, program});
  return it == Sources().end() ? nullptr : &it->second;
}

}  // namespace vos::gpu
