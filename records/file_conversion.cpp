/*
 * Carries one conversion from opening its input to placing its ".log", noting each outcome in the
 * shared account. Open fixes the number of bytes to read, EndReading compares the input with that
 * number, and PlaceLog acts on the draft or the held failure that the appending left behind.
 */
#include "records/file_conversion.h"

#include <algorithm>

// Keeps a reference to `path`, not a copy, so the caller's string must outlive this object, as
// must the outputs and the account.
FileConversion::FileConversion(const std::string& path, ConverterOutputs& outputs,
                               ConversionAccount& account, const AnemometerFormat& converter)
    : path_(path), outputs_(outputs), account_(account) {
  account_.Start(&converter);
}

bool FileConversion::Open() {
  input_ = InputFile(path_);
  if (!input_.IsOpen()) {
    account_.OpenFailed(os_file::LastErrorText());
    return false;
  }
  account_.file_stamp = FileStamp::Of(path_);
  size_ = std::max<std::int64_t>(input_.Size(), 0);
  // A negative limit means none: with a limit of 1000, a file of 5000 bytes is converted as 1000.
  if (outputs_.size_limit >= 0) size_ = std::min(size_, outputs_.size_limit);
  input_.LimitTo(size_);
  return true;
}

void FileConversion::NoteReadFailure() {
  NoteReadFailure(input_.FailedAt(), input_.FailureReason());
}

void FileConversion::NoteReadFailure(std::int64_t offset, const std::string& reason) {
  account_.read_error_offset = offset;
  account_.read_error = reason;
  account_.no_log_reason = "the file could not be read";
}

TextFileWriter* FileConversion::MakeLog() {
  // A failure to create the draft here reaches the caller even after HoldLogFailures, since only
  // AppendLogWritten catches it.
  if (outputs_.log_path.empty()) return nullptr;
  if (!log_) log_.emplace(outputs_.log_path);
  return &*log_;
}

bool FileConversion::EndReading() {
  if (input_.FailedAt() >= 0) {
    NoteReadFailure();
    return false;
  }
  // The size is asked for before Close, while the input is still open.
  account_.file_grew = input_.Size() > size_;
  input_.Close();
  if (Cancelled()) {
    account_.no_log_reason = "the conversion was cancelled";
    return false;
  }
  return true;
}

void FileConversion::PlaceLog(bool found) {
  if (!found) {
    account_.no_log_reason = "no record was found";
    return;
  }
  if (outputs_.log_path.empty()) {
    account_.no_log_reason = "none was asked for";
    return;
  }
  // A held failure is raised only here, once a record was found and a ".log" is wanted.
  if (log_failure_) throw *log_failure_;
  // A ".log" asked for and never begun is one of no lines.
  if (!log_) log_.emplace(outputs_.log_path);
  log_->Finish();
  if (outputs_.before_placing_log) outputs_.before_placing_log();
  if (!log_->Commit(outputs_.log_placement)) {
    account_.log_existed = true;
    account_.no_log_reason = outputs_.log_path + " exists";
    return;
  }
  account_.log_path = outputs_.log_path;
}
