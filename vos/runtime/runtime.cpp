#include "vos/runtime/runtime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vos/audio/audio_fifo.h"
#include "vos/audio/audio_library.h"
#include "vos/base/fatal_error.h"
#include "vos/base/hook.h"
#include "vos/filesystem/filesystem.h"
#include "vos/gpu/gpu_backend.h"
#include "vos/input/input_system.h"
#include "vos/kernel/crt_startup.h"
#include "vos/kernel/file_io.h"
#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/xthread.h"
#include "vos/logging/log.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"
#include "vos/runtime/xex_image.h"

namespace vos {

void RequireInstalledHooks() {
  std::vector<const HookBase*> missing;
  for (const HookBase* hook : RegisteredHooks())
    if (hook->required() && !hook->installed()) missing.push_back(hook);
  if (missing.empty()) return;
  NoteFatalError();
  for (const HookBase* hook : missing) logging::Core()->critical("Hook not installed: {}", hook->name());
  logging::Core()->critical("The title cannot start: {} required hook(s) have nothing installed, so the build left "
                            "out the code that installs them",
                            missing.size());
  logging::FlushLogging();
  std::_Exit(1);
}

Runtime::Runtime(std::filesystem::path game_root, std::filesystem::path user_root, std::filesystem::path update_root,
                 std::filesystem::path cache_root, std::filesystem::path metadata_root)
    : game_root_(std::move(game_root)),
      user_root_(std::move(user_root)),
      update_root_(std::move(update_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {
  // The title writes here; a folder that cannot be made is a filesystem error for the launcher to report.
  if (!user_root_.empty()) filesystem::MakeFolders(user_root_);
  if (!cache_root_.empty()) filesystem::MakeFolders(cache_root_);
  // The title's devices ("game:\\", "d:\\") name this runtime's game folder.
  kernel::SetGameFolder(game_root_);
  kernel::SetUserFolder(user_root_);
}

Runtime::~Runtime() {
  // The render thread goes before the device it feeds.
  if (audio_device_) {
    audio::SetAudioOutput(nullptr);
    audio::ShutdownAudioLibrary();
    audio_device_.reset();
  }
  if (kernel_state_ && kernel::ActiveKernelState() == kernel_state_.get()) kernel::SetActiveKernelState(nullptr);
  if (input_system_) input::SetActiveInputSystem(nullptr);
  if (graphics_system_ && gpu::InstalledGraphicsSystem() == graphics_system_.get()) {
    gpu::ResetGraphicsDevice();
    gpu::InstallGraphicsSystem(nullptr);
  }
  if (ActiveGuestMemory() == memory_.get()) SetActiveGuestMemory(nullptr);
  if (kernel::GameFolder() == game_root_) kernel::SetGameFolder({});
  if (kernel::UserFolder() == user_root_) kernel::SetUserFolder({});
}

uint8_t* Runtime::virtual_membase() const { return memory_ ? memory_->base() : nullptr; }

uint32_t Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig&& config) {
  if (memory_) return kStatusUnsuccessful;
  image_info_ = image_info;
  memory_ = GuestMemory::Create();
  if (!memory_) {
    logging::Core()->error("Cannot reserve the guest address space");
    return kStatusNoMemory;
  }
  InstallGuestFaultHandler();
  SetActiveGuestMemory(memory_.get());
  if (!memory_->Commit(image_info.image_base, image_info.image_size)) return kStatusNoMemory;
  if (!image_info.func_mappings || !FillFunctionTable(*memory_, image_info.func_mappings)) {
    logging::Core()->error("Cannot build the guest function table");
    return kStatusUnsuccessful;
  }
  graphics_system_ = std::move(config.graphics_system);
  // The title's graphics device draws on this plug-in's context (none: the device draws nothing).
  gpu::InstallGraphicsSystem(graphics_system_.get());
  if (config.input_factory) {
    input_system_ = config.input_factory(window_ != nullptr);
    if (input_system_) input::SetActiveInputSystem(input_system_.get());
  }
  if (config.audio_factory) {
    audio_device_ = config.audio_factory();
    if (audio_device_) audio::SetAudioOutput(audio_device_->output());
  }
  kernel_state_ = std::make_unique<kernel::KernelState>(this, memory_.get(), user_root_);
  // Host threads (the UI thread's closing path, for one) reach the kernel through the active state.
  kernel::SetActiveKernelState(kernel_state_.get());
  // Without a start function of the launcher's choosing, the standard one.
  if (config.kernel_start)
    config.kernel_start(this, kernel_state_.get());
  else
    kernel::InitializeKernel(this, kernel_state_.get());
  return 0;
}

uint32_t Runtime::LoadXexImage(std::string_view console_path) {
  if (!memory_) return kStatusUnsuccessful;
  if (image_loaded_) return kStatusImageAlreadyLoaded;
  auto path = kernel::MapConsolePath(console_path);
  if (!path) return kStatusObjectNameNotFound;
  // A well-formed file holds its header, its section table and at most the image's bytes; more is not read.
  const uint64_t max_bytes =
      xex::kHeaderSize + uint64_t(xex::kMaxSections) * xex::kSectionEntrySize + image_info_.image_size;
  filesystem::FileContents contents = filesystem::ReadWholeFile(*path, max_bytes);
  if (contents.status == filesystem::FileContents::kMissing) return kStatusObjectNameNotFound;
  if (!contents.read()) {
    logging::Core()->error("{} cannot be read: {}", path->string(), contents.reason);
    return kStatusInvalidImageFormat;
  }
  const std::vector<uint8_t>& file = contents.bytes;
  xex::Image image;
  std::string error;
  if (!xex::Parse(file, image_info_.image_base, image_info_.image_size, &image, &error)) {
    logging::Core()->error("{}: {}", path->string(), error);
    return error == "checksum mismatch" ? kStatusImageChecksumMismatch : kStatusInvalidImageFormat;
  }
  for (const xex::Section& s : image.sections) {
    uint8_t* dest = memory_->Translate(s.address);
    if (s.flags & xex::kSectionZeroFill)
      std::memset(dest, 0, s.size);
    else
      std::memcpy(dest, file.data() + s.file_offset, s.size);
  }
  // The function table follows the image and is not part of it; the title's globals go into its data now.
  if (!GuestGlobalRegistry::Place(*memory_)) return kStatusNoMemory;
  main_stack_size_ = image.stack_size;
  kernel_state_->set_title_id(image.title_id);
  image_loaded_ = true;
  logging::Core()->info("Loaded {} (title {:08X}, {} sections)", std::string(console_path), image.title_id,
                        image.sections.size());
  return 0;
}

kernel::object_ref<kernel::XThread> Runtime::PrepareModuleLaunch() {
  if (!image_loaded_) return {};
  RequireInstalledHooks();
  return kernel::XThread::Create(kernel_state_.get(), main_stack_size_, kernel::crt::StartupEntryAddress(), 0,
                                 /*suspended=*/true);
}

}  // namespace vos
