/*
 * Carries a run over several files by keeping one summary line per file and a plan of the paths
 * already taken. The caller asks Begin for each index in turn, converts only where it returns
 * true, and then passes the result to End; SummaryText can be read at any point.
 */
#include "conversion/file_run.h"

#include <utility>

#include "common/output_path.h"
#include "conversion/kind_hint.h"

// files_ is declared before plan_ and lines_, so both are built from the filled member and not
// from the emptied parameter.
FileRun::FileRun(std::vector<std::string> files, const AnemometerFormat* type)
    : files_(std::move(files)), type_(type), plan_(files_, {}), lines_(files_.size()) {}

bool FileRun::Begin(std::size_t index) {
  const std::string name = FileNameOf(files_[index]);
  if (!plan_.OutputOf(index).empty()) {
    // Left by an earlier conversion: its file is converted instead.
    lines_[index] = name + ": skipped (it is " + plan_.OutputOf(index) + ")";
    return false;
  }
  const std::string log = OutputPathFor(files_[index], ".log");
  switch (plan_.ClashOf(log)) {
    case RunPlan::Clash::kEarlierOutput:
      lines_[index] = name + ": not converted (its output " + log + " is that of an earlier file)";
      return false;
    case RunPlan::Clash::kFile:
      lines_[index] = name + ": not converted (its output " + log + " is one of the files)";
      return false;
    case RunPlan::Clash::kNone:
      break;
  }
  // Claimed before the conversion starts, so a later file with the same ".log" path is refused
  // even if this one fails.
  plan_.Give(log);
  return true;
}

void FileRun::End(std::size_t index, const ConversionResult& result) {
  std::string said;
  auto say = [&said](const std::string& part) { said += (said.empty() ? "" : "; ") + part; };
  if (result.failed_attempt) say(FailedAttemptText(result));
  for (const AppError& failure : result.failures) say(failure.what());
  if (result.cancelled)
    say("Cancelled after " + std::to_string(result.records) + " records: no .log was written.");
  if (result.report) say(ReportText(result.records));
  lines_[index] = FileNameOf(files_[index]) + ": " + said;
  // A made .log is a new file, known so from now on.
  plan_.Give(OutputPathFor(files_[index], ".log"));
  const std::string hint = KindHintText(files_[index], type_, result);
  if (!hint.empty()) hints_.push_back(hint);
}

std::string FileRun::SummaryText() const {
  std::string text;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!text.empty()) text += '\n';
    text += lines_[i].empty() ? FileNameOf(files_[i]) + ": not converted" : lines_[i];
  }
  // The text has no line end yet, so this and the one before the first hint make a blank line.
  if (!hints_.empty()) text += '\n';
  for (const std::string& hint : hints_) text += '\n' + hint;
  return text;
}
