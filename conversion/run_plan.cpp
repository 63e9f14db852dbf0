#include "conversion/run_plan.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "common/output_path.h"
#include "conversion/kind_signature.h"
#include "conversion/table_writer.h"

namespace {

std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The names of the entries of `folder` ("" for the current one), in UTF-8.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
       !error && entry != end; entry.increment(error)) {
    const std::u8string name = entry->path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

}  // namespace

RunPlan::RunPlan(const std::vector<std::string>& names, const std::string& output_folder,
                 const std::string& run_output, const std::string& run_output_name)
    : output_of_(names.size()) {
  std::vector<FileIdentity> files;
  for (const std::string& file : names) files.push_back(FileIdentity::Of(file));
  // The names in each folder of the tables, listed once.
  std::map<std::filesystem::path, std::vector<std::string>> folders;
  // Every output a file may have, whether or not this run writes it, with
  // the file whose output it is.
  std::multimap<FileIdentity, std::pair<std::size_t, std::string>> outputs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = names[i];
    for (const char* extension : {".log", ".csv"}) {
      outputs.emplace(FileIdentity::Of(OutputPathIn(output_folder, file, extension)),
                      std::pair(i, std::string("the ") + extension + " of " + file));
    }
    // The parts of a table written in parts, as far as they are there, and
    // those of periods of time that are there.
    const std::string table = OutputPathIn(output_folder, file, ".csv");
    for (int part = 1; part <= kMostTableParts; ++part) {
      const FileIdentity identity = FileIdentity::Of(TablePartPath(table, part));
      if (!identity.Exists()) break;
      outputs.emplace(identity,
                      std::pair(i, "part " + std::to_string(part) + " of the .csv of " + file));
    }
    const std::filesystem::path folder = FileSystemPath(table).parent_path();
    auto listed = folders.find(folder);
    if (listed == folders.end()) listed = folders.emplace(folder, NamesIn(folder)).first;
    const std::size_t name_start =
        table.size() - FileSystemPath(table).filename().u8string().size();
    for (const std::string& name : listed->second) {
      std::string part = table.substr(0, name_start) + name;
      if (!IsTablePeriodPart(table, part)) continue;
      // "part 2026-06-01T0000": the period's text between the "_" and the extension.
      const std::size_t period = part.size() - (table.size() - table.find_last_of('.')) - 15;
      outputs.emplace(FileIdentity::Of(part),
                      std::pair(i, "part " + part.substr(period, 15) + " of the .csv of " + file));
    }
  }
  // The files whose output, as another file would name it, they are. A file
  // that its own output names (through a link) is no old output, nor is
  // one that no conversion could have written (a capture named run1.log):
  // that is an input, which the run must not replace.
  std::vector<bool> own_output(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    own_output[i] = outputs.count(files[i]) > 0 && IsConversionOutput(names[i]);
  auto owners = [&](std::size_t i) {
    std::vector<std::pair<std::size_t, std::string>> found;
    if (!own_output[i]) return found;
    const auto [from, to] = outputs.equal_range(files[i]);
    for (auto output = from; output != to; ++output)
      if (files[output->second.first] != files[i]) found.push_back(output->second);
    return found;
  };
  std::vector<bool> is_output(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) is_output[i] = !owners(i).empty();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Named after an owner that is an input itself, where there is one:
    // run1.log is the .log of run1.dat, not of the old run1.csv beside it.
    for (const auto& [owner, what] : owners(i)) {
      if (output_of_[i].empty() || !is_output[owner]) output_of_[i] = what;
      if (!is_output[owner]) break;
    }
    // The run's own further output of an earlier run, as a run over a
    // folder meets it.
    if (output_of_[i].empty() && !run_output.empty() && files[i] == FileIdentity::Of(run_output) &&
        IsConversionOutput(names[i]))
      output_of_[i] = run_output_name;
    if (output_of_[i].empty()) inputs_.insert(files[i]);
  }
}

RunPlan::Clash RunPlan::ClashOf(const std::string& output) const {
  const FileIdentity key = FileIdentity::Of(output);
  if (outputs_.count(key)) return Clash::kEarlierOutput;
  if (inputs_.count(key)) return Clash::kFile;
  return Clash::kNone;
}

void RunPlan::Give(const std::string& output) { outputs_.insert(FileIdentity::Of(output)); }
