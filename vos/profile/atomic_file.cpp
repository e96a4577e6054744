/*
 * Sorts the read of a store's file into four outcomes, decides whether a save may replace that
 * file, and words the log messages about both. Reads and save checks look for a link on the way
 * before they open anything. Reasons are phrased to follow the file's kind and path, which the Say
 * functions put in front. Damaged files are renamed, not deleted, so their bytes remain.
 */
#include "vos/profile/atomic_file.h"

#include <unistd.h>

#include <fmt/format.h>

#include "vos/logging/log.h"

namespace vos::system::xam {

namespace fs = std::filesystem;

namespace {
std::string LinkRefusal(const fs::path& root, const fs::path& path) {
  std::string link = filesystem::LinkOnTheWay(root, path);
  if (link.empty()) return {};
  return "cannot be used: " + link + ", and the program never reads or writes through a link in the user folder";
}
}  // namespace

SavedFile ReadSavedFile(const fs::path& root, const fs::path& path, uint64_t max_bytes) {
  SavedFile saved;
  if (std::string link = LinkRefusal(root, path); !link.empty()) {
    saved.status = SavedFile::kHeldBack;
    saved.reason = std::move(link);
    return saved;
  }
  filesystem::FileContents file = filesystem::ReadWholeFile(path, max_bytes);
  if (file.read()) {
    saved.status = SavedFile::kRead;
    saved.bytes = std::move(file.bytes);
  } else if (file.status == filesystem::FileContents::kMissing) {
    // Missing is tested before the error number, so an absent file is not taken for an unreadable
    // one.
    saved.status = SavedFile::kMissing;
  } else if (file.error != 0) {
    // A system error tells nothing about the bytes, so the file is kept in place; a failure
    // without one means that what is there is unfit, which is the damaged case below.
    saved.status = SavedFile::kHeldBack;
    saved.reason = "cannot be read (" + file.reason + ")";
    saved.passing = filesystem::IsPassingError(file.error);
  } else {
    saved.status = SavedFile::kDamaged;
    saved.reason = std::move(file.reason);
  }
  return saved;
}

std::string SaveHeldBack(const fs::path& root, const fs::path& path, bool* passing) {
  if (passing) *passing = false;
  if (std::string link = LinkRefusal(root, path); !link.empty()) return link;
  filesystem::FileContents why;
  // Opened only as a probe: the descriptor is closed at once and nothing is read.
  int fd = filesystem::OpenRegularFile(path, &why);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (passing) *passing = filesystem::IsPassingError(why.error);
  // Without a system error the answer is empty, and the save goes ahead.
  return why.error != 0 ? "cannot be read (" + why.reason + ")" : std::string();
}

namespace {
constexpr char kHeldBackNote[] =
    "it is left as it is, and this session's saves of it are held back (the changes are kept in memory only)";
}  // namespace

void SayHeldBack(const char* kind, const fs::path& path, const std::string& reason) {
  logging::Core()->error("{} {} {}; {}", kind, path.string(), reason, kHeldBackNote);
}

void SaySaveHeldBack(const char* kind, const fs::path& path, const std::string& reason, const char* kept) {
  logging::Core()->warn("{} {} {}; the save is held back, and {} kept in memory only", kind, path.string(), reason,
                        kept);
}

StoreWrite WriteStoreFile(const char* kind, const fs::path& path, const std::vector<uint8_t>& bytes) {
  StoreWrite written;
  written.made = WriteFileAtomically(path, bytes, &written.error, &written.unflushed, &written.system_error);
  if (!written.made) logging::Core()->error("{} {} could not be written: {}", kind, path.string(), written.error);
  return written;
}

void SaySavedBut(const char* kind, const fs::path& path, const std::string& unflushed) {
  if (!unflushed.empty()) logging::Core()->error("{} {} is saved, but {}", kind, path.string(), unflushed);
}

std::string SetAsideDamaged(const fs::path& path) {
  std::error_code ec;
  fs::path aside = path;
  aside += ".damaged";
  // Takes the first free name: with x.damaged and x.damaged1 present, x goes to x.damaged2. If the
  // existence check itself fails, exists returns false and the loop ends with that name.
  for (int n = 1; fs::exists(aside, ec); ++n) aside = fs::path(path.string() + fmt::format(".damaged{}", n));
  fs::rename(path, aside, ec);
  // The failure is returned as text, not thrown, and the original keeps its name.
  if (ec) return fmt::format("it could not be set aside ({}) and stays as it is", ec.message());
  return "set aside as " + aside.filename().string();
}

std::vector<fs::path> FoldersIn(const fs::path& folder, const std::function<bool(std::string_view)>& named) {
  std::vector<fs::path> folders;
  std::error_code ec;
  // A link could lead out of the user folder, into files that are not the program's: the folder itself, or one
  // in it.
  if (fs::is_symlink(fs::symlink_status(folder, ec))) return folders;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // An error while listing ends the loop, and the folders found so far are still returned.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    // is_directory follows links, so a link to a folder would pass without the second test.
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec) && named(it->path().filename().string()))
      folders.push_back(it->path());
  }
  return folders;
}

bool IsUpperHex(std::string_view text, size_t digits) {
  // The length is compared first, so an empty text passes only when digits is 0; lower-case "1a"
  // is refused where "1A" passes.
  return text.size() == digits && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

}  // namespace vos::system::xam
