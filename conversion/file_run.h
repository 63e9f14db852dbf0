#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/run_plan.h"

// What the windows say at the end of a run over two or more files, in one
// box with this caption.
inline constexpr char kRunSummaryCaption[] = "Finished";

// The conversion of several files one after another, as the windows make
// it when given more than one: which of them to convert, with the rules of
// RunPlan (each ".log" beside its file), and the summary of what each gave.
class FileRun {
 public:
  // A run over `files`, each converted as `type`.
  FileRun(std::vector<std::string> files, const AnemometerFormat* type);

  std::size_t Count() const { return files_.size(); }
  const std::string& File(std::size_t index) const { return files_[index]; }

  // Whether the file at `index` is to be converted; where not (it is the
  // output of another file, or its ".log" would be written over an earlier
  // output or another file of the run), its line of the summary says why.
  bool Begin(std::size_t index);
  // Notes what the conversion of the file at `index` did: its line of the
  // summary, and the hint of its kind where there is one.
  void End(std::size_t index, const ConversionResult& result);

  // A line per file, "run1.dat: Decoded 3 records" or its failure (a file
  // not reached "not converted"), then the hints of kind.
  std::string SummaryText() const;

 private:
  std::vector<std::string> files_;
  const AnemometerFormat* type_;
  RunPlan plan_;
  std::vector<std::string> lines_;  // empty for a file not reached
  std::vector<std::string> hints_;
};
