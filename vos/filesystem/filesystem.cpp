#include "vos/filesystem/filesystem.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vos::filesystem {
namespace {

bool IsNotFound(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::filename_too_long || ec == std::errc::invalid_argument;
}

}  // namespace

std::filesystem::path GetExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

std::filesystem::path GetUserFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
  return std::filesystem::current_path();
}

std::filesystem::file_status QueryStatus(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec && !IsNotFound(ec)) throw std::filesystem::filesystem_error("status", path, ec);
  if (ec) return std::filesystem::file_status(std::filesystem::file_type::not_found);
  return status;
}

bool PathExists(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec && !IsNotFound(ec)) throw std::filesystem::filesystem_error("exists", path, ec);
  return !ec && std::filesystem::exists(status);
}

}  // namespace vos::filesystem
