#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/text_file_writer.h"
#include "records/conversion_account.h"
#include "records/converter_outputs.h"

// The steps that every converter takes around its own reading of a file, in
// this order: Open, the converter's reading (with the ".log" drafted beside
// it), EndReading, and PlaceLog. Each step notes in the account what became
// of the file and of its ".log", in the words the front ends show.
class FileConversion {
 public:
  // Starts `converter`'s figures in `account` (ConversionAccount::Start).
  FileConversion(const std::string& path, ConverterOutputs& outputs, ConversionAccount& account,
                 const AnemometerFormat& converter);

  // Opens the input, shared with the programs that may still write to it;
  // false, with the account saying why, when it cannot be opened. Takes the
  // input's stamp, which the views check before they read it again, and the
  // size to convert: its size now, within the outputs' limit, so that a
  // file that a logger still writes to is read no further.
  bool Open();
  InputFile& Input() { return input_; }
  const std::string& Path() const { return path_; }
  std::int64_t Size() const { return size_; }

  // Whether anybody follows the progress, so that it is worth telling.
  bool AsksProgress() const { return outputs_.progress && outputs_.progress->HasListener(); }
  // Tells the progress that `done` of `total` are through; false once it
  // said no.
  bool MayContinue(std::int64_t done, std::int64_t total) {
    return outputs_.MayContinue(done, total);
  }
  bool Cancelled() const { return outputs_.Cancelled(); }

  // Notes in the account the input's first failed read, or the failure
  // given: the conversion ends there, with no ".log".
  void NoteReadFailure();
  void NoteReadFailure(std::int64_t offset, const std::string& reason);

  // The ".log" asked for, drafted beside the reading. MakeLog makes its
  // draft at once, raising "Cannot create file" now, and returns it (null
  // when none was asked for); otherwise the draft is made with its first
  // line. With `hold_log_failures`, a failure of the draft is held until
  // PlaceLog, so that a conversion whose records are then dropped is not
  // ended by a ".log" it would not have kept.
  TextFileWriter* MakeLog();
  void HoldLogFailures() { hold_log_failures_ = true; }
  void AppendLog(std::string_view line) {
    AppendLogWritten(line.size(), [line](char* out) { return line.copy(out, line.size()) + out; });
  }
  template <class Write>
  void AppendLogWritten(std::size_t max_size, Write write) {
    if (outputs_.log_path.empty() || log_failure_) return;
    try {
      if (!log_) log_.emplace(outputs_.log_path);
      log_->AppendWritten(max_size, write);
    } catch (const AppError& error) {
      if (!hold_log_failures_) throw;
      log_failure_ = error;
      log_.reset();
    }
  }

  // Ends the reading: false where it did not run to its end, a read having
  // failed (NoteReadFailure) or the progress having said no, and then no
  // ".log" is to be placed. Otherwise notes whether the input grew past the
  // size converted, and closes it.
  bool EndReading();

  // Puts the ".log" in place, as the outputs ask, and notes in the account
  // where it went or why it did not: none when no record was found
  // (`found` false), or none was asked for, or a file of its name was kept.
  // The outputs' before_placing_log is called once the ".log" is written
  // whole. Raises the errors of the ".log" (TextFileWriter), an earlier
  // ".log" then staying as it was.
  void PlaceLog(bool found);

 private:
  const std::string& path_;
  ConverterOutputs& outputs_;
  ConversionAccount& account_;
  InputFile input_;
  std::int64_t size_ = 0;
  bool hold_log_failures_ = false;
  std::optional<TextFileWriter> log_;
  std::optional<AppError> log_failure_;
};
