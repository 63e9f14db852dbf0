#include "conversion/netcdf_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_format.h"

namespace {

// Whether the file at `path` begins as a netCDF-4 file does (as an HDF5
// file).
bool IsNetcdf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char bytes[8] = {};
  file.read(bytes, sizeof bytes);
  return file && std::string(bytes, sizeof bytes) == std::string("\x89HDF\r\n\x1A\n", 8);
}

// The names in the folder, drafts included.
std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ConversionRequest WithTableAndNetcdf(const std::string& input) {
  ConversionRequest request{.path = input, .type = &ZelnarFormat()};
  request.AddTable();
  request.AddNetcdf("test 1.0: test");
  return request;
}

std::vector<std::string> Messages(const ConversionResult& result) {
  std::vector<std::string> messages;
  for (const AppError& failure : result.failures) messages.push_back(failure.what());
  return messages;
}

TEST(NetcdfWriter, IsSavedBesideTheLogWithTheTable) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  const ConversionResult result = Convert(WithTableAndNetcdf(input));
  ASSERT_TRUE(result.failures.empty()) << Messages(result).front();
  EXPECT_EQ(result.saved_outputs,
            (std::vector<std::string>{dir.File("run1.csv"), dir.File("run1.nc")}));
  EXPECT_TRUE(IsNetcdf(dir.File("run1.nc")));
  // The table's columns stay those of the table; no draft is left.
  EXPECT_EQ(result.table_columns.front().name, "record");
  EXPECT_EQ(Entries(dir),
            (std::vector<std::string>{"run1.csv", "run1.dat", "run1.log", "run1.nc"}));
}

TEST(NetcdfWriter, KeepsAnExistingFileWhereAskedAndReplacesItOtherwise) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  WriteBytes(dir.File("run1.nc"), Hex("6F 6C 64"));  // "old"
  ConversionRequest request = WithTableAndNetcdf(input);
  request.keep_existing = true;
  ConversionResult result = Convert(request);
  ASSERT_TRUE(result.failures.empty());
  EXPECT_EQ(result.kept_existing, std::vector<std::string>{dir.File("run1.nc")});
  EXPECT_EQ(ReadText(dir.File("run1.nc")), "old");
  EXPECT_EQ(Entries(dir),
            (std::vector<std::string>{"run1.csv", "run1.dat", "run1.log", "run1.nc"}));

  request.keep_existing = false;
  result = Convert(request);
  ASSERT_TRUE(result.failures.empty());
  EXPECT_TRUE(IsNetcdf(dir.File("run1.nc")));
}

// Where the netCDF file or the .log has no place to take, neither takes its
// place, nor the table, and no draft is left: the .log of an earlier
// conversion stays as it was.
TEST(NetcdfWriter, TakesItsPlaceWithTheLogOrNoneDoes) {
  struct Case {
    const char* folder;  // a folder in the way of that name
    const char* failure;
  };
  for (const Case& each : {Case{"run1.nc", "Cannot create file %s (it is a folder)"},
                           Case{"run1.log", "Cannot create file %s (Is a directory)"}}) {
    SCOPED_TRACE(each.folder);
    TempDir dir;
    const std::string input = dir.File("run1.dat");
    WriteBytes(input, ZelnarFile());
    std::filesystem::create_directory(dir.File(each.folder));
    std::vector<std::string> before = {"run1.dat", each.folder};
    if (std::string(each.folder) != "run1.log") {
      WriteBytes(dir.File("run1.log"), Hex("6F 6C 64"));  // "old"
      before.push_back("run1.log");
    }
    std::sort(before.begin(), before.end());
    const ConversionResult result = Convert(WithTableAndNetcdf(input));
    std::string failure = each.failure;
    failure.replace(failure.find("%s"), 2, dir.File(each.folder));
    EXPECT_EQ(Messages(result), std::vector<std::string>{failure});
    EXPECT_TRUE(result.saved_outputs.empty());
    EXPECT_EQ(Entries(dir), before);
    if (std::filesystem::is_regular_file(dir.File("run1.log"))) {
      EXPECT_EQ(ReadText(dir.File("run1.log")), "old");
    }
  }
}

// Lets no file of this process grow past `bytes` while it lives: a write
// beyond fails ("File too large"), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit before_{};
  void (*signal_)(int) = nullptr;
};

// A chunk of records that cannot be written is the conversion's failure,
// with the system's reason, and leaves nothing behind.
TEST(NetcdfWriter, AWriteThatFailsLeavesNothing) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  ZelnarSampleOptions options;
  options.size = 3 << 20;  // more records than a chunk holds
  ASSERT_TRUE(WriteZelnarSample(input, options));
  const std::string output = dir.File("run1.nc");
  ConversionResult result;
  {
    const FileSizeLimit limit(256 << 10);
    result = Convert(NetcdfRequest(input, &ZelnarFormat(), output, "test 1.0: test"));
  }
  EXPECT_EQ(Messages(result),
            std::vector<std::string>{"Cannot write file " + output + " (File too large)"});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"run1.dat"});
}

TEST(NetcdfWriter, AloneNeedsAFolderToWriteIn) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  const std::string output = dir.File("missing/run1.nc");
  const ConversionResult result =
      Convert(NetcdfRequest(input, &ZelnarFormat(), output, "test 1.0: test"));
  EXPECT_EQ(Messages(result), std::vector<std::string>{"Cannot create file " + output +
                                                       " (No such file or directory)"});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"run1.dat"});
}

}  // namespace
