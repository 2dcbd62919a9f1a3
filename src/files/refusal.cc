// SPDX-License-Identifier: MIT
// The refusal line's reasons, each a fixed text.
#include "files/refusal.h"

#include <optional>

#include "core/text.h"

namespace nicktool {

namespace {

// `where` as messages show paths: upper-cased, its separators the typed
// path's.
std::string Shown(std::string where, char separator) {
  for (char& c : where) {
    // Only '/' is swapped, so a backslash already inside a name stays; with a backslash as
    // separator, "/srv/drop" becomes "\SRV\DROP".
    c = c == '/' ? separator : AsciiUpper(c);
  }
  return where;
}

// The user or group database is asked only here, when the text is built; an id without a name is
// shown as its number, so group 100 reads "group 100".
std::string CulpritText(FileSystem& files, const Culprit& who) {
  switch (who.kind) {
    case Culprit::Kind::kEveryone:
      return "others";
    case Culprit::Kind::kUser: {
      const std::optional<std::string> name = files.UserName(who.id);
      return name ? *name : std::to_string(who.id);
    }
    case Culprit::Kind::kGroup: {
      const std::optional<std::string> name = files.GroupName(who.id);
      return "group " + (name ? *name : std::to_string(who.id));
    }
  }
  return "others";
}

}  // namespace

// A path with both separators, such as "a\b/c", or with neither, gets the slash.
char PathSeparator(std::string_view typed) {
  return typed.find('\\') != std::string_view::npos &&
                 typed.find('/') == std::string_view::npos
             ? '\\'
             : '/';
}

std::string RefusalText(FileSystem& files, const Refusal& refusal,
                        char separator) {
  const std::string where = Shown(refusal.where, separator);
  // There is no default case, so a compiler that checks enum switches can point out a new Kind
  // left without a text.
  switch (refusal.kind) {
    case Refusal::Kind::kWriter:
      return CulpritText(files, refusal.who) + " may change " + where;
    case Refusal::Kind::kUnjudged:
      return "who may change " + where + " cannot be told";
    // The walk leaves `where` empty for this kind, as for kNotRegular, kIsUserFile and
    // kCopyWriter, so their texts say "it" and must not use `where`.
    case Refusal::Kind::kFileUnjudged:
      return "who may write it cannot be told";
    case Refusal::Kind::kCaseTwins:
      return where + " holds names that differ only in case";
    case Refusal::Kind::kUnlisted:
      return "the names in " + where + " cannot be read";
    case Refusal::Kind::kUserMount:
      return where + " is another user's mount";
    case Refusal::Kind::kSharedMount:
      return where + " is a mount others could have placed";
    case Refusal::Kind::kNotRegular:
      return "it is a device, pipe or socket";
    case Refusal::Kind::kIsUserFile:
      return "it is the user file itself";
    case Refusal::Kind::kCopyWriter:
      return CulpritText(files, refusal.who) + " may write it";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace nicktool
