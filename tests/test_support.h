#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_list.h"
#include "common/text_file_writer.h"

// Bytes from readable hex: "B1 B1 2B 1A" (blanks are ignored).
inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("anemconv-test-" + std::to_string(random()) + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Writes `bytes` `times` over, one after another: a long file made at the
// cost of a short one.
inline void WriteRepeated(const std::string& path, const std::vector<std::uint8_t>& bytes,
                          int times) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < times; ++i)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The ways a file can change after its conversion, each seen in another
// part of what a view notes of it.
enum class FileChange {
  kSameSizeNewTime,  // other bytes of the same size, written in place
  kOtherSize,        // other bytes, one fewer, written in place
  kOtherFile,        // another file put in its place, with its size and time
  kGone,             // removed
};

// Changes the file at `path` as `change` says, with `other` (as long as the
// file) for its new bytes. False where the system does not make the change:
// Windows neither replaces nor removes a file that a view holds open.
inline bool ChangeFile(const std::string& path, FileChange change,
                       const std::vector<std::uint8_t>& other) {
  namespace fs = std::filesystem;
  const fs::file_time_type time = fs::last_write_time(path);
  switch (change) {
    case FileChange::kSameSizeNewTime:
      WriteBytes(path, other);
      fs::last_write_time(path, time + std::chrono::seconds(2));
      break;
    case FileChange::kOtherSize:
      WriteBytes(path, {other.begin(), other.end() - 1});
      fs::last_write_time(path, time);
      break;
    case FileChange::kOtherFile: {
      WriteBytes(path + ".new", other);
      fs::last_write_time(path + ".new", time);
      std::error_code error;
      fs::rename(path + ".new", path, error);
      if (error) fs::remove(path + ".new");
      return !error;
    }
    case FileChange::kGone: {
      // Windows keeps a removed file that is open until it is closed.
      std::error_code error;
      fs::remove(path, error);
      return !error && !fs::exists(path);
    }
  }
  return true;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Lines(const LineList& list) {
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// Writes every line of `list` followed by CR LF to `path`, in place of any
// file of that name once written whole, as a ".log" is written. Raises as
// TextFileWriter does.
inline void SaveLines(const LineList& list, const std::string& path) {
  TextFileWriter file(path);
  std::string line;
  for (std::int64_t i = 0; i < list.Count(); ++i) {
    line.resize(static_cast<std::size_t>(list.Length(i)));
    line.resize(list.Read(i, 0, line.data(), line.size()));
    file.Append(line);
  }
  file.Commit();
}

// Lines joined with CR LF after each, as a saved file holds them.
inline std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Whether `message` is `text` followed by the system's reason in brackets:
// `posix_reason` where the system words its reasons as POSIX does; any
// reason on Windows, which words its own.
inline ::testing::AssertionResult HasReason(const std::string& message, const std::string& text,
                                            const std::string& posix_reason) {
#ifdef _WIN32
  (void)posix_reason;
  bool matches = message.size() > text.size() + 3 &&
                 message.compare(0, text.size() + 2, text + " (") == 0 && message.back() == ')';
#else
  bool matches = message == text + " (" + posix_reason + ")";
#endif
  if (matches) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << message << "\" is not \"" << text << " (" << posix_reason << ")\"";
}

// True in the Windows build.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// True in builds with AddressSanitizer, where the largest generated files
// take minutes; the Release suite runs the tests that skip them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Runs `body` and returns the message of the exception it raises.
template <typename Body>
std::string ErrorOf(Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}
