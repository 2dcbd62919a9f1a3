// SPDX-License-Identifier: MIT
// Child processes and scratch directories for the end-to-end tests, on
// Windows: the child is started with CreateProcessW and redirected pipes.
// The program reads its raw command line, so the arguments are joined with
// one blank each and no quotes are added, with one exception: a first
// argument (after the leading options) holding a blank, with more
// arguments after it, is put in double quotes, as a sysop types a path with a
// blank in cmd.exe. So the tail the child sees means what the same arguments
// mean to the POSIX program. A test that wants other quotes writes them into an
// argument.
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/leading_options.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/windows_api.h"
#include "support/windows/process_start.h"

namespace nicktool {

namespace {

// A run that takes longer than this is killed and fails its test.
constexpr DWORD kChildTimeoutMs = 60'000;

std::filesystem::path NativePath(const std::string& path) {
  return std::filesystem::path(Cp437ToWide(path));
}

// Makes an anonymous pipe whose `child_end` (0 read, 1 write) is inherited.
bool MakePipe(UniqueHandle* read, UniqueHandle* write, int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE r, w;
  if (!CreatePipe(&r, &w, &inherit, 0)) return false;
  *read = UniqueHandle(r);
  *write = UniqueHandle(w);
  HANDLE parent_end = child_end == 0 ? w : r;
  return SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0) != FALSE;
}

void Drain(HANDLE pipe, std::string* into) {
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) {
    into->append(buf, got);
  }
}

// True when `arg`, its outer blanks aside, still holds a blank.
bool HoldsInnerBlank(const std::string& arg) {
  const size_t first = arg.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = arg.find_last_not_of(' ');
  return arg.find(' ', first) < last;
}

std::wstring Environment(const std::vector<std::string>& extra) {
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) {
      block += p;
      block += L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  for (const std::string& entry : extra) {
    block += Cp437ToWide(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// One run of `program`; `*ended` is set when it was started and ended by
// itself, not killed for taking too long.
RunResult RunOnce(const std::string& program,
                  const std::vector<std::string>& args,
                  const RunOptions& options, bool* ended) {
  *ended = false;
  RunResult result;
  UniqueHandle in_read, in_write, out_read, out_write, err_read, err_write;
  if (!MakePipe(&in_read, &in_write, 0) ||
      !MakePipe(&out_read, &out_write, 1) ||
      !MakePipe(&err_read, &err_write, 1)) {
    ADD_FAILURE() << "CreatePipe failed";
    return result;
  }
  std::wstring command_line =
      L"\"" + NativePath(program).make_preferred().wstring() + L"\"";
  // The first argument after the leading options is the one a path with a
  // blank may be.
  LeadingOptions leading;
  size_t first = 0;
  while (first < args.size() && TakeLeadingOption(args[first], &leading)) {
    ++first;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    std::wstring arg = Cp437ToWide(args[i]);
    if (i == first && args.size() >= first + 2 && HoldsInnerBlank(args[i])) {
      arg = L"\"" + arg + L"\"";
    }
    command_line += L" " + arg;
  }
  std::wstring environment = Environment(options.env);
  const std::wstring cwd =
      options.cwd.empty() ? std::wstring() : NativePath(options.cwd).wstring();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();
  PROCESS_INFORMATION process{};
  if (!StartProcess(command_line.data(), TRUE,
                    CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                    environment.data(), cwd.empty() ? nullptr : cwd.c_str(),
                    &startup, &process)) {
    ADD_FAILURE() << "could not start " << program << " (error "
                  << GetLastError() << ")";
    return result;
  }
  UniqueHandle child(process.hProcess);
  UniqueHandle(process.hThread).Reset();
  in_read.Reset();
  out_write.Reset();
  err_write.Reset();

  std::thread out_reader(Drain, out_read.get(), &result.out);
  std::thread err_reader(Drain, err_read.get(), &result.err);
  if (!options.stdin_data.empty()) {
    DWORD written = 0;
    WriteFile(in_write.get(), options.stdin_data.data(),
              static_cast<DWORD>(options.stdin_data.size()), &written, nullptr);
  }
  if (!options.stdin_open) in_write.Reset();
  if (WaitForSingleObject(child.get(), kChildTimeoutMs) == WAIT_OBJECT_0) {
    *ended = true;
  } else {
    ADD_FAILURE() << program << " did not end within " << kChildTimeoutMs / 1000
                  << " s";
    TerminateProcess(child.get(), 124);
    WaitForSingleObject(child.get(), INFINITE);
  }
  in_write.Reset();
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(child.get(), &code);
  result.exit_status = static_cast<int>(code);
  return result;
}

}  // namespace

RunResult RunProgramBinary(const std::string& program,
                           const std::vector<std::string>& args,
                           const RunOptions& options) {
  bool ended = false;
  RunResult result = RunOnce(program, args, options, &ended);
  // Under Wine a program now and then fails before it reaches main(), with
  // status 1 and no output at all. nicktool prints something on every run,
  // so a run that failed with no output never ran it, and it is tried once
  // more; one that printed anything is never tried again.
  if (ended && result.exit_status != 0 && result.out.empty() &&
      result.err.empty()) {
    std::fprintf(stderr,
                 "%s ended with status %d and no output before it reached "
                 "main(); trying it once more\n",
                 program.c_str(), result.exit_status);
    result = RunOnce(program, args, options, &ended);
  }
  return result;
}

const std::string& NicktoolBinary() {
  static const std::string binary = NICKTOOL_BINARY;
  return binary;
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  std::filesystem::path root =
      length > 0 ? std::filesystem::path(base) : std::filesystem::path(L".");
  static int serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate =
        root / (L"nicktool-test-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(serial++));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = WideToCp437(candidate.wstring());
      return;
    }
  }
  ADD_FAILURE() << "could not make a temporary directory";
}

namespace {

// Removes the directory `path` ("\\?\" form, so that the system takes each
// name as it is: one with a trailing blank or dot too) and all it holds,
// read-only files among them. Best effort.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring entry = path + L"\\" + name;
      SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveTree(entry);
      } else if (!DeleteFileW(entry.c_str())) {
        RemoveDirectoryW(entry.c_str());  // a link to a directory
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempDir::~TempDir() { RemoveTree(L"\\\\?\\" + NativePath(path_).wstring()); }

std::string TempDir::Join(const std::string& name) const {
  return path_ + "\\" + name;
}

void WriteFileBytes(const std::string& path, const std::string& data) {
  std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(NativePath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(NativePath(path).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

std::set<std::string> DirectoryEntries(const std::string& directory) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(NativePath(directory), error)) {
    names.insert(WideToCp437(entry.path().filename().wstring()));
  }
  return names;
}

}  // namespace nicktool
