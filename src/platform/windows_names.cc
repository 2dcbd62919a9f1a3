// SPDX-License-Identifier: MIT
// Windows roots and names read as text: the Win32 path normalisation's
// trims, and the device names it reads in every folder.
#include "platform/windows_names.h"

namespace nicktool {

namespace {

// The root of `path`, whose names are separated by `sep`.
template <typename Char>
size_t RootLengthOf(std::basic_string_view<Char> path, Char sep) {
  // The end of the name that begins at `from`, past its separator.
  const auto past_name = [&](size_t from) {
    const size_t cut = path.find(sep, from);
    return cut == path.npos ? path.size() : cut + 1;
  };
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    return path.size() >= 3 && path[2] == sep ? 3 : 2;
  }
  if (path.size() < 2 || path[0] != sep || path[1] != sep) {
    return !path.empty() && path[0] == sep ? 1 : 0;
  }
  if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') &&
      path[3] == sep) {
    // A device path: the device (a drive among them), or a share after
    // "UNC".
    const size_t device_end = past_name(4);
    std::basic_string_view<Char> device = path.substr(4, device_end - 4);
    if (!device.empty() && device.back() == sep) device.remove_suffix(1);
    return IsUncName(device) ? past_name(past_name(device_end)) : device_end;
  }
  return past_name(past_name(2));  // the server, then the share
}

// True when `name` is `stem` in any letter case (`stem` in capitals).
bool IsStem(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(name[i]) != stem[i]) return false;
  }
  return true;
}

}  // namespace

size_t WindowsRootLength(std::string_view path) {
  return RootLengthOf<char>(path, '/');
}

size_t WindowsRootLength(std::wstring_view path) {
  return RootLengthOf<wchar_t>(path, L'\\');
}

bool WindowsNamesAsTyped(std::string_view path) {
  return path.starts_with("//?/");
}

bool IsWindowsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (IsStem(stem, device)) return true;
  }
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return IsStem(stem.substr(0, 3), "COM") || IsStem(stem.substr(0, 3), "LPT");
}

std::string WindowsSpelling(std::string_view name, NamePlace place) {
  if (name == "." || name == "..") return std::string(name);
  if (place == NamePlace::kAsIs) return std::string(name);
  if (name.find_first_not_of('.') == name.npos) return std::string();
  if (place == NamePlace::kOnTheWay) {
    if (name.back() == '.') name.remove_suffix(1);
  } else {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
      name.remove_suffix(1);
    }
  }
  return std::string(name);
}

}  // namespace nicktool
