// SPDX-License-Identifier: MIT
// The mount facts of a descriptor: the texts /proc/self/fdinfo/N and
// /proc/self/mountinfo parsed (the kernel writes both from what it holds,
// never asking a file system), with statx as the stand-in without /proc.
#include "platform/posix/posix_mounts.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/posix/posix_file.h"

namespace nicktool {

namespace {

// Marks an id made from a device, so that it equals no mount id.
constexpr uint64_t kDeviceMark = uint64_t{1} << 63;

// `text` as an unsigned number, all of it decimal digits.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

// `text` cut at each blank, empty pieces left out.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const size_t cut = text.find(' ');
    if (cut != 0) fields.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return fields;
}

// A field of mountinfo with its escapes undone: the kernel writes a blank,
// a tab, a line end and a backslash as a backslash and three octal digits.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](size_t at) {
      return at < field.size() && field[at] >= '0' && field[at] <= '7';
    };
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text +=
          static_cast<char>(((field[i + 1] - '0') << 6) |
                            ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    text += field[i];
  }
  return text;
}

// The whole of the /proc file `path`; nothing where it cannot be read, or
// is not of the proc file system (a /proc that is missing or covered).
std::optional<std::string> ProcText(const std::string& path) {
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  struct statfs fs;
  if (fd.get() < 0 || fstatfs(fd.get(), &fs) != 0 ||
      fs.f_type != PROC_SUPER_MAGIC) {
    return std::nullopt;
  }
  std::string text;
  char piece[8192];
  for (;;) {
    const ssize_t got = read(fd.get(), piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(piece, static_cast<size_t>(got));
  }
}

// Without /proc: statx's mount id, else the device, read from what the
// kernel holds (AT_STATX_DONT_SYNC: a FUSE file system is not asked).
uint64_t IdWithoutProc(int fd) {
  struct statx st {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &st) !=
      0) {
    return 0;
  }
  if ((st.stx_mask & STATX_MNT_ID) != 0 && st.stx_mnt_id != 0) {
    return st.stx_mnt_id & ~kDeviceMark;
  }
  return kDeviceMark | (uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
}

}  // namespace

std::optional<uint64_t> MountIdInFdInfo(std::string_view fdinfo) {
  constexpr std::string_view kKey = "mnt_id:";
  while (!fdinfo.empty()) {
    const size_t end = fdinfo.find('\n');
    std::string_view line = fdinfo.substr(0, end);
    if (line.starts_with(kKey)) {
      line.remove_prefix(kKey.size());
      while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) {
        line.remove_prefix(1);
      }
      return NumberOf<uint64_t>(line);
    }
    if (end == std::string_view::npos) break;
    fdinfo.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<MountLine> MountLineOf(std::string_view mountinfo, uint64_t id) {
  while (!mountinfo.empty()) {
    const size_t end = mountinfo.find('\n');
    const std::vector<std::string_view> fields =
        Fields(mountinfo.substr(0, end));
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size()
                                                          : end + 1);
    // id, parent, device, root, point, options, optional fields, "-",
    // type, source, super options.
    if (fields.empty() || NumberOf<uint64_t>(fields[0]) != id) continue;
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 3 >= fields.size()) return std::nullopt;
    return MountLine{id, Unescaped(fields[4]), Unescaped(fields[separator + 1]),
                     Unescaped(fields[separator + 3])};
  }
  return std::nullopt;
}

std::optional<int64_t> FuseMounterOf(const MountLine& line) {
  const std::string_view type = line.type;
  const std::string_view base = type.substr(0, type.find('.'));
  if (base != "fuse" && base != "fuseblk") return std::nullopt;
  constexpr std::string_view kKey = "user_id=";
  std::optional<uint32_t> user;
  std::string_view options = line.options;
  while (!options.empty()) {
    const size_t cut = options.find(',');
    const std::string_view option = options.substr(0, cut);
    if (option.starts_with(kKey)) {
      user = NumberOf<uint32_t>(option.substr(kKey.size()));
    }
    if (cut == std::string_view::npos) break;
    options.remove_prefix(cut + 1);
  }
  return user ? int64_t{*user} : int64_t{-1};
}

MountFacts MountFactsOf(int fd) {
  MountFacts facts;
  const std::optional<std::string> fdinfo =
      ProcText("/proc/self/fdinfo/" + std::to_string(fd));
  const std::optional<uint64_t> id =
      fdinfo ? MountIdInFdInfo(*fdinfo) : std::nullopt;
  if (!id || *id == 0) {
    facts.id = IdWithoutProc(fd);
    return facts;
  }
  facts.id = *id;
  const std::optional<std::string> mountinfo = ProcText("/proc/self/mountinfo");
  const std::optional<MountLine> line =
      mountinfo ? MountLineOf(*mountinfo, *id) : std::nullopt;
  if (!line) return facts;
  facts.table = MountTable::kRead;
  facts.fuse_mounter = FuseMounterOf(*line);
  return facts;
}

}  // namespace nicktool
