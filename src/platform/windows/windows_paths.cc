// SPDX-License-Identifier: MIT
// The places Windows paths' roots name, and the "\\?\" form of Windows
// paths, read as text.
#include "platform/windows/windows_paths.h"

#include <algorithm>

#include "core/text.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

namespace {

// True when the device `name` after "//?/" is a drive ("C:") or a volume
// ("Volume{...}", in any letter case): a place on a disk.
bool IsDiskDevice(std::string_view name) {
  if (name.size() == 2 && IsDriveLetter(name[0]) && name[1] == ':') {
    return true;
  }
  constexpr std::string_view kVolume = "VOLUME{";
  if (name.size() <= kVolume.size() || name.back() != '}') return false;
  for (size_t i = 0; i < kVolume.size(); ++i) {
    if (AsciiUpper(name[i]) != kVolume[i]) return false;
  }
  return true;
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

WindowsStart WindowsStartOf(std::string_view path) {
  const std::string_view root = path.substr(0, WindowsRootLength(path));
  if (root.empty()) return {L".", true};
  if (root == "/") return {L"\\", true};
  if (root.size() == 2 && root[1] == ':') return {Cp437ToWide(root), true};
  if (root.size() == 3 && root[1] == ':') {
    return {L"\\\\?\\" + WithBackslashes(root), false};
  }
  // "//?/..." or "//server/share/": each name after the two leading
  // separators must be there and not be empty. A "//./" path is opened by
  // no name: it reaches devices, and an open alone can set one to work.
  std::string_view names = root.substr(2);
  if (names.starts_with("./")) return {};
  std::wstring start = L"\\\\?\\";
  size_t wanted = 2;  // a server and a share
  if (names.starts_with("?/")) {
    names.remove_prefix(2);
    const std::string_view device = names.substr(0, names.find('/'));
    if (IsUncName(device)) {
      wanted = 3;
    } else if (IsDiskDevice(device)) {
      wanted = 1;
    } else {
      return {};
    }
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
  if (full.size() >= 3 && IsDriveLetter(full[0]) && full[1] == L':' &&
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
