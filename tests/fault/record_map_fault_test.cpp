// The explorer's record map over a conversion whose scratch files cannot
// be made: the map gives up, the conversion does not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app_error.h"
#include "conversion/conversion.h"
#include "exploration/record_map.h"
#include "memory_files.h"
#include "veltrane/veltrane_format.h"
#include "veltrane_test_support.h"

namespace {

TEST(RecordMapFaults, AMapThatCannotSpillLeavesTheConversionWhole) {
  // More stretches between the messages than the map keeps in memory.
  constexpr int kMessages = 10'000;
  std::string bytes;
  for (int i = 0; i < kMessages; ++i) {
    bytes.append(kPolar.begin(), kPolar.end());
    bytes.push_back('\x00');
  }
  memory_files::Clear();
  memory_files::Put("/data/run1.dat", bytes);
  memory_files::Faults faults;
  faults.scratch_fails = true;
  memory_files::Plan(faults);

  RecordMap map("/data/run1.dat");
  ConversionRequest request;
  request.path = "/data/run1.dat";
  request.type = &VeltraneFormat();
  const ConversionResult result = Convert(request, nullptr, &map);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.records, kMessages);
  ASSERT_NE(memory_files::Find("/data/run1.log"), nullptr);
  try {
    map.Finish(result.account);
    ADD_FAILURE() << "the map could not have been made";
  } catch (const AppError& error) {
    EXPECT_EQ(
        std::string(error.what()).rfind("Cannot create file the list of damaged stretches", 0), 0u)
        << error.what();
  }
  memory_files::Clear();
}

}  // namespace
