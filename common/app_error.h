#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// What was done to a file when it failed.
enum class FileOperation { kNone, kOpen, kRead, kCreate, kWrite };

// The system's one exception class. Its message is the exact text the user
// sees. An error of a file also names the operation, the file and the
// system's reason: "Cannot create file C:\data\run1.log (Permission
// denied)", "Cannot read file run1.dat at byte 4096 (Input/output error)".
class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& message) : std::runtime_error(message) {}
  // `offset`: the byte of the file at which a read failed, or -1.
  AppError(FileOperation operation, const std::string& path, const std::string& reason,
           std::int64_t offset = -1)
      : std::runtime_error(FileErrorText(operation, path, reason, offset)),
        operation_(operation),
        path_(path),
        reason_(reason),
        offset_(offset) {}

  FileOperation Operation() const { return operation_; }
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }
  std::int64_t Offset() const { return offset_; }

  // "Cannot OPERATION file PATH[ at byte OFFSET] (REASON)".
  static std::string FileErrorText(FileOperation operation, const std::string& path,
                                   const std::string& reason, std::int64_t offset = -1) {
    const char* verb = operation == FileOperation::kOpen     ? "open"
                       : operation == FileOperation::kRead   ? "read"
                       : operation == FileOperation::kCreate ? "create"
                                                             : "write";
    std::string text = std::string("Cannot ") + verb + " file " + path;
    if (offset >= 0) text += " at byte " + std::to_string(offset);
    return text + " (" + reason + ")";
  }

 private:
  FileOperation operation_ = FileOperation::kNone;
  std::string path_;
  std::string reason_;
  std::int64_t offset_ = -1;
};
