/*
 * Builds the texts for saves that could not be made at once: log lines for a delay and for the
 * later success, and the note handed to filesystem::KeepUnsaved with its retry. The callers pass
 * sentence fragments, which have to fit the wording here.
 */
#include <cstring>
#include <utility>

#include "vos/base/title_close.h"
#include "vos/filesystem/unsaved_changes.h"
#include "vos/logging/log.h"
#include "vos/profile/atomic_file.h"

namespace vos::system::xam {

void SayPutOff(const char* kind, const std::filesystem::path& path, const std::string& reason, const char* kept,
               bool at_read) {
  // The order matters: the close's last try is tested before TitleClosing, whose message promises
  // another try. `kept` brings its own verb, as in "the new settings are".
  if (at_read)
    logging::Core()->warn("{} {} {}, an error of the moment that says nothing of the file: it is read again at the "
                          "next save, and until then the changes are kept in memory only",
                          kind, path.string(), reason);
  else if (filesystem::InLastTry())
    logging::Core()->warn("{} {} {}, an error of the moment, at the close's last try of the save: it is not made",
                          kind, path.string(), reason);
  else if (TitleClosing())
    logging::Core()->warn("{} {} {}, an error of the moment: the close tries the save once more, and until then {} "
                          "kept in memory only",
                          kind, path.string(), reason, kept);
  else
    logging::Core()->warn("{} {} {}, an error of the moment: the save is put off to the next one (or the close), "
                          "and until then {} kept in memory only",
                          kind, path.string(), reason, kept);
}

// The result must read on after a path and after "it", since both messages embed it that way.
std::string CouldNotBeWritten(int system_error) {
  return std::string("could not be written (") + std::strerror(system_error) + ")";
}

void SaySavedAtLast(const char* kind, const std::filesystem::path& path) {
  logging::Core()->info("{} {} is saved, with the changes an error of the moment had kept in memory", kind,
                        path.string());
}

// An empty `changes` leaves out the closing parentheses.
void KeepUnsavedChanges(const char* kind, const std::filesystem::path& path, const std::string& reason,
                        const char* kept, const std::string& changes, std::function<void()> retry, bool for_room) {
  filesystem::KeepUnsaved(path,
                          std::string(kind) + " " + path.string() + " is not saved: it " + reason + "; " + kept +
                              " kept in memory only" + (changes.empty() ? "" : " (" + changes + ")"),
                          std::move(retry), for_room);
}

}  // namespace vos::system::xam
