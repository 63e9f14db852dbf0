#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "common/file_identity.h"

// Which outputs a run over several files may write, so that none of them
// destroys data: a file given that is the output of another file of the
// run (left by an earlier run over the same folder) is not converted but
// converted again through that file, and an output is never written over
// an earlier output of the run (run1.bny and run1.dat both give run1.log)
// nor over a file of the run that is to be converted.
class RunPlan {
 public:
  // Plans the run over `files`, whose ".log", ".csv" and ".nc" go into
  // `output_folder` (empty: beside each). `run_output`, where given, is a
  // file that the run writes besides, called `run_output_name` where it
  // is one of the files.
  RunPlan(const std::vector<std::string>& files, const std::string& output_folder,
          const std::string& run_output = {}, const std::string& run_output_name = {});

  // What the file at `index` is the output of ("the .log of run1.bny"), or
  // empty for a file to convert. Found before anything is converted, so the
  // order of the files does not matter.
  const std::string& OutputOf(std::size_t index) const { return output_of_[index]; }

  // Whom an output would belong to already.
  enum class Clash { kNone, kEarlierOutput, kFile };
  // Whether `output` is an output given earlier in the run, or a file of
  // the run to convert.
  Clash ClashOf(const std::string& output) const;
  // Notes `output` as given; once more after it was made, as a new file.
  void Give(const std::string& output);

 private:
  std::vector<std::string> output_of_;
  std::set<FileIdentity> inputs_;   // the files of the run to convert
  std::set<FileIdentity> outputs_;  // the outputs given so far
};
