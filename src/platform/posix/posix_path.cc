// SPDX-License-Identifier: MIT
// Case-insensitive path lookup, one component at a time.
#include "platform/posix/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "platform/path_rules.h"

namespace nicktool {

namespace {

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The one entry of `directory` equal to `name` ignoring case; nothing when
// there is none, or several (which of them was meant cannot be told).
std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                            std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  bool several = false;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (!EqualIgnoringCase(candidate, name)) continue;
    if (found) several = true;
    found = std::string(candidate);
  }
  closedir(dir);
  if (several) return std::nullopt;
  return found;
}

}  // namespace

std::string ResolvePath(std::string_view typed_path) {
  const std::string typed = NormalizeTypedPath(typed_path);
  std::string path;
  std::string component;
  size_t i = 0;
  if (!typed.empty() && typed[0] == '/') {
    // Not `path = "/"`: that trips a false -Wrestrict in GCC 12 at -O3.
    path.assign(1, '/');
    i = 1;
  }
  auto take = [&](bool last) {
    if (component.empty()) return;  // doubled separator
    std::string joined = path;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    if (component != "." && component != ".." && !Exists(joined + component)) {
      if (auto found = FindIgnoringCase(path, component)) component = *found;
    }
    path = joined + component;
    if (!last) component.clear();
  };
  for (; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '/') {
      take(false);
    } else {
      component += c;
    }
  }
  take(true);
  // A path that ended in a separator still names a directory.
  if (!typed.empty() && typed.back() == '/' && path != "/") {
    path += '/';
  }
  return path;
}

std::optional<std::string> FindPath(std::string_view typed) {
  std::string path = ResolvePath(typed);
  if (path.empty() || !Exists(path)) return std::nullopt;
  return path;
}

void SplitPath(const std::string& path, std::string* directory,
               std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->assign(1, '.');  // as above, not `= "."`
    *name = path;
  } else {
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

}  // namespace nicktool
