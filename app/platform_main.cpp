// The program's own file: it needs the C library alone, so the loader runs its first instruction before it has
// opened any of the game's libraries (which takes it ten milliseconds and more). It blocks the close's
// signals there, then loads the program proper (program_entry.cpp) and runs it: a signal that comes while the
// libraries are opened waits for the watcher instead of ending the program by its default action.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "vos/base/process_start.h"

namespace {
constexpr char kProgramProper[] = "libozu_program.so";

// Read by main. The loader runs the program's preinit entries before any library's constructor, which might change
// a signal's action before the program proper could see how the program was started.
vos::ProgramStart g_start;
void BlockCloseSignalsFirst(int, char**, char**) { g_start.ignored_close_signals = vos::BlockCloseSignals(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*g_block_close_signals_first)(int, char**, char**) =
    &BlockCloseSignalsFirst;

// The refusal's line on stderr, from its parts; exit code 1.
int Refuse(std::initializer_list<const char*> parts) {
  auto say = [](const char* text) {
    if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
      // Nowhere else to say it: the exit code tells.
    }
  };
  say("ozu_recompiled: ");
  for (const char* part : parts) say(part);
  say("\n");
  return 1;
}

// What helps a program proper that does not load: building again makes a new one.
constexpr char kBuildAgain[] = "; build the program again (./build.sh play)";

// What helps a copy of the program without its program proper, or a link to it from another folder: building again
// makes the two in the build's folder alone. A copy plays with what the build lays beside them too.
constexpr char kCopyTogether[] =
    "; libozu_program.so belongs beside the program: copy the two together, with the config ozu_recompiled.toml "
    "and the game data folder game/ (all four from build/), or start the one in the build's folder";

int CannotLoad(const char* path, const char* why) {
  if (!why) why = "no reason given";
  if (std::strstr(why, "failed to map") || std::strstr(why, "Cannot allocate memory"))
    return Refuse({"cannot load the program proper: ", why,
                   "; there is not memory enough for it: raise the memory limit (ulimit -v) or close other programs"});
  // dlopen says a file that is not there as a library it cannot open, the same words as one the program proper
  // names.
  struct stat info {};
  if (::stat(path, &info) != 0 && errno == ENOENT)
    return Refuse({"cannot load the program proper: ", path, " is not there", kCopyTogether});
  return Refuse({"cannot load the program proper: ", why, kBuildAgain, ", or install the library it names"});
}

// The program proper's path, into `path`: beside this file, whatever name or link it was started by; `folder` its
// folder. (A sanitizer's dlopen would not search this file's own runpath: the call comes from its runtime.)
bool ProgramProper(char (&path)[PATH_MAX], char (&folder)[PATH_MAX]) {
  if (!vos::FindProgramPath(path)) return false;
  char* slash = std::strrchr(path, '/');
  if (!slash || size_t(slash + 1 - path) + sizeof kProgramProper > sizeof path) return false;
  const size_t folder_size = slash == path ? 1 : size_t(slash - path);
  std::memcpy(folder, path, folder_size);
  folder[folder_size] = '\0';
  std::memcpy(slash + 1, kProgramProper, sizeof kProgramProper);
  return true;
}

// What stands at `path` in place of the library file; null for a regular file (or nothing there: dlopen says it).
const char* NotAFile(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return errno == ELOOP ? "a link that leads round in a loop" : nullptr;
  if (S_ISREG(info.st_mode)) return nullptr;
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "a device";
}

// Why the library file at `path` cannot be loaded as it stands, into `why`; false when its headers fit within it
// (dlopen says anything else). One cut short (a copy that ran out of room) would be mapped past its end and die of
// SIGBUS at the first page it lacks, before a word.
bool Damaged(const char* path, char (&why)[512]) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  ElfW(Ehdr) header {};
  const ssize_t got = ::fstat(fd, &info) == 0 ? ::pread(fd, &header, sizeof header, 0) : -1;
  const uint64_t size = uint64_t(info.st_size);
  if (got < 0) {
    ::close(fd);
    return false;
  }
  if (std::memcmp(header.e_ident, ELFMAG, got < SELFMAG ? size_t(got) : SELFMAG) != 0) {
    ::close(fd);
    std::snprintf(why, sizeof why, " is not a library file (it does not begin as one)");
    return true;
  }
  if (got < ssize_t(sizeof header)) {
    ::close(fd);
    std::snprintf(why, sizeof why, " is cut short: it holds %llu bytes, fewer than a library's header",
                  static_cast<unsigned long long>(size));
    return true;
  }
  // What the file must hold: its tables of headers and every segment that is mapped from it. A sum past 64 bits is
  // a damaged header: more than any file holds.
  uint64_t needed = 0;
  const auto need = [&needed](uint64_t offset, uint64_t bytes) {
    uint64_t end = 0;
    if (__builtin_add_overflow(offset, bytes, &end)) end = UINT64_MAX;
    if (end > needed) needed = end;
  };
  const bool native = header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
                      header.e_phentsize == sizeof(ElfW(Phdr));
  if (native) {
    need(header.e_phoff, uint64_t(header.e_phnum) * header.e_phentsize);
    if (header.e_shoff) need(header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize);
    for (uint64_t i = 0; i < header.e_phnum && needed <= size; ++i) {
      ElfW(Phdr) segment {};
      if (::pread(fd, &segment, sizeof segment, off_t(header.e_phoff + i * sizeof segment)) != ssize_t(sizeof segment))
        break;
      if (segment.p_type == PT_LOAD) need(segment.p_offset, segment.p_filesz);
    }
  }
  ::close(fd);
  if (needed <= size) return false;
  if (needed == UINT64_MAX)
    std::snprintf(why, sizeof why, " is damaged: its headers place its parts past the end of any file");
  else
    std::snprintf(why, sizeof why, " is cut short: it holds %llu bytes of the %llu its headers give",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(needed));
  return true;
}

// What helps a program proper that is damaged or of another build: one of this build, copied whole.
constexpr char kCopyAgain[] =
    "; copy the program and its libozu_program.so again, whole and from one build, or build the program again "
    "(./build.sh play)";
}  // namespace

int main(int argc, char** argv) {
  char path[PATH_MAX], folder[PATH_MAX];
  if (!ProgramProper(path, folder))
    return Refuse({"cannot find its own folder: neither /proc/self/exe nor the path it was started by names it; "
                   "start it by its full path"});
  // Only a regular file is loaded: opening a FIFO or a device could wait for ever, with the close's signals blocked
  // and no watcher yet to take them.
  if (const char* what = NotAFile(path))
    return Refuse({"cannot load the program proper: ", path, " is ", what, ", not the library file",
                   "; put the built libozu_program.so there (./build.sh play builds it)"});
  if (char why[512]; Damaged(path, why)) return Refuse({"cannot load the program proper: ", path, why, kCopyAgain});
  void* program = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!program) return CannotLoad(path, ::dlerror());
  const auto run = reinterpret_cast<vos::ProgramEntry>(::dlsym(program, vos::kProgramEntryName));
  // No library to install: the file is some other library, or a program proper of another build, whose entry takes
  // other arguments and so has another name.
  if (!run)
    return Refuse({"cannot run the program proper: ", path, " has no entry ", vos::kProgramEntryName,
                   ": it is not of this program's build", kCopyAgain});
  g_start.folder = folder;
  return run(argc, argv, &g_start);
}
