// One run of the title: guest memory with the image, the kernel state, and the host services the title uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vos/kernel/xthread.h"
#include "vos/runtime/image_info.h"
#include "vos/system/graphics_system.h"

namespace vos::audio {
class AudioDevice;
}
namespace vos::input {
class InputSystem;
}
namespace vos::kernel {
class KernelState;
}  // namespace vos::kernel
namespace vos::ui {
class ImGuiDrawer;
class Window;
class WindowedAppContext;
}  // namespace vos::ui

namespace vos {

class GuestMemory;
class Runtime;

// Status codes of the console kernel; 0x40000000 and above are failures.
constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
constexpr uint32_t kStatusNoMemory = 0xC0000017;
constexpr uint32_t kStatusObjectNameNotFound = 0xC0000034;
constexpr uint32_t kStatusInvalidImageFormat = 0xC000007B;
constexpr uint32_t kStatusImageAlreadyLoaded = 0xC000010E;
constexpr uint32_t kStatusImageChecksumMismatch = 0xC0000221;
constexpr bool StatusFailed(uint32_t status) { return status >= 0x40000000u; }

// The start-up check of the hooks (vos/base/hook.h): with every required hook of the loaded libraries installed it
// returns; otherwise it logs each empty one by name ("Hook not installed: <name>") and ends the process with exit
// code 1, before any title code runs. PrepareModuleLaunch runs it.
void RequireInstalledHooks();

struct RuntimeConfig {
  std::unique_ptr<system::GraphicsSystem> graphics_system;
  std::string gpu_plugin;
  // Makes the pads' input system (the argument: whether a window feeds it); none: the pads read as absent
  // until the title's first read makes a default one.
  std::function<std::unique_ptr<input::InputSystem>(bool)> input_factory;
  std::function<void(Runtime*, kernel::KernelState*)> kernel_start;
  // Opens the audio device the title's sound plays through; none (or a null device): silent.
  std::function<std::unique_ptr<audio::AudioDevice>()> audio_factory;
  uint64_t reserved = 0;
};

class Runtime {
 public:
  Runtime(std::filesystem::path game_root, std::filesystem::path user_root, std::filesystem::path update_root,
          std::filesystem::path cache_root, std::filesystem::path metadata_root);
  virtual ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  void set_window(ui::Window* window) { window_ = window; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* window() const { return window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }

  // Guest memory, the function table from the mapping table, the kernel state and the configured services.
  virtual uint32_t Setup(const PPCImageInfo& image_info, RuntimeConfig&& config);
  // Loads the title image from a console path ("game:\default.xex") into guest memory and places the title's
  // globals.
  virtual uint32_t LoadXexImage(std::string_view console_path);
  // The title's main thread, suspended, entered at the guest C runtime start-up; null when nothing is loaded. A
  // required hook left empty ends the run here (RequireInstalledHooks).
  virtual kernel::object_ref<kernel::XThread> PrepareModuleLaunch();

  uint8_t* virtual_membase() const;
  GuestMemory* memory() const { return memory_.get(); }
  kernel::KernelState* kernel_state() const { return kernel_state_.get(); }
  system::GraphicsSystem* graphics_system() const { return graphics_system_.get(); }
  input::InputSystem* input_system() const { return input_system_.get(); }
  audio::AudioDevice* audio_device() const { return audio_device_.get(); }
  const std::filesystem::path& game_root() const { return game_root_; }
  const std::filesystem::path& user_root() const { return user_root_; }
  const std::filesystem::path& update_root() const { return update_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

 private:
  std::filesystem::path game_root_, user_root_, update_root_, cache_root_, metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  std::unique_ptr<GuestMemory> memory_;
  std::unique_ptr<kernel::KernelState> kernel_state_;
  std::unique_ptr<system::GraphicsSystem> graphics_system_;
  std::unique_ptr<input::InputSystem> input_system_;
  std::unique_ptr<audio::AudioDevice> audio_device_;
  PPCImageInfo image_info_{};
  bool image_loaded_ = false;
  uint32_t main_stack_size_ = 0;
};

}  // namespace vos
