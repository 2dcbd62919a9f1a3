// SPDX-License-Identifier: MIT
// Roots, spellings and the "\\?\" form of Windows paths, read as text.
#include "platform/windows/windows_paths.h"

#include <algorithm>

#include "platform/letter_case.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

namespace {

template <typename Char>
bool IsLetter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when `name` is "UNC" in any letter case.
template <typename Char>
bool IsUnc(std::basic_string_view<Char> name) {
  return name.size() == 3 && AsciiUpper(name[0]) == 'U' &&
         AsciiUpper(name[1]) == 'N' && AsciiUpper(name[2]) == 'C';
}

// The root of `path`, whose names are separated by `sep`.
template <typename Char>
size_t RootLengthOf(std::basic_string_view<Char> path, Char sep) {
  // The end of the name that begins at `from`, past its separator.
  const auto past_name = [&](size_t from) {
    const size_t cut = path.find(sep, from);
    return cut == path.npos ? path.size() : cut + 1;
  };
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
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
    return IsUnc(device) ? past_name(past_name(device_end)) : device_end;
  }
  return past_name(past_name(2));  // the server, then the share
}

// `text` (separated by '/') with each '/' made '\\'.
std::wstring WithBackslashes(std::string_view text) {
  std::wstring wide = Cp437ToWide(text);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace

size_t WindowsRootLength(std::string_view path) {
  return RootLengthOf<char>(path, '/');
}

size_t WindowsRootLength(std::wstring_view path) {
  return RootLengthOf<wchar_t>(path, L'\\');
}

std::string WindowsSpelling(std::string_view name, NamePlace place) {
  if (name == "." || name == "..") return std::string(name);
  if (name.find_first_not_of('.') == name.npos) return std::string();
  if (place == NamePlace::kLast) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
      name.remove_suffix(1);
    }
  }
  return std::string(name);
}

WindowsStart WindowsStartOf(std::string_view path) {
  const std::string_view root = path.substr(0, WindowsRootLength(path));
  if (root.empty()) return {L".", true};
  if (root == "/") return {L"\\", true};
  if (root.size() == 2 && root[1] == ':') return {Cp437ToWide(root), true};
  if (root.size() == 3 && root[1] == ':') {
    return {L"\\\\?\\" + WithBackslashes(root), false};
  }
  // "//?/..." and "//./...", or "//server/share/": each name after the
  // two leading separators must be there and not be empty. "\\.\" is held
  // as "\\?\", which names the same place but takes names literally.
  std::string_view names = root.substr(2);
  std::wstring start = L"\\\\?\\";
  const bool device = names.size() >= 2 &&
                      (names[0] == '?' || names[0] == '.') && names[1] == '/';
  size_t wanted = 2;  // a server and a share
  if (device) {
    names.remove_prefix(2);
    const size_t cut = names.find('/');
    wanted = IsUnc(names.substr(0, cut)) ? 3 : 1;
  } else {
    start += L"UNC\\";
  }
  if (!names.empty() && names.back() == '/') names.remove_suffix(1);
  size_t count = 0;
  for (size_t from = 0; from <= names.size(); ++count) {
    const size_t cut = std::min(names.find('/', from), names.size());
    if (cut == from) return {};  // an empty name
    from = cut + 1;
  }
  if (count != wanted) return {};
  return {start + WithBackslashes(names) + L'\\', false};
}

std::wstring ExtendedPath(std::wstring_view full) {
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
    return std::wstring(full);
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  }
  if (full.size() >= 3 && IsLetter(full[0]) && full[1] == L':' &&
      full[2] == L'\\') {
    return L"\\\\?\\" + std::wstring(full);
  }
  return std::wstring(full);
}

std::wstring ParentPath(std::wstring_view path) {
  const size_t root = WindowsRootLength(path);
  if (path.size() <= root) return std::wstring(path);
  std::wstring_view inner = path;
  if (inner.back() == L'\\') inner.remove_suffix(1);
  const size_t cut = inner.rfind(L'\\');
  if (cut == inner.npos || cut < root)
    return std::wstring(path.substr(0, root));
  return std::wstring(inner.substr(0, cut));
}

}  // namespace nicktool
