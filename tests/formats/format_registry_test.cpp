/*
 * Registers a small test format at start-up and checks that it then shows up in the type list, the
 * lookups, probing, conversion and the record map as the other formats do. Three of the tests
 * write kFile to a temporary directory, convert it and compare the outcome with offsets and values
 * worked out from its 13 bytes. The expected lists name the registered formats in order, so
 * registering another one in this program means changing them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/formats.h"
#include "conversion/kind_hint.h"
#include "exploration/record_map.h"
#include "tests/formats/test_format.h"
#include "tests/test_support.h"
#include "zelnar/zelnar_format.h"

namespace {

// Adding a format: its folder, and this one line.
const bool kRegistered = (RegisterFormat(TestFormat()), true);

// Two records (values 5 and 200) around a stray byte and a record whose
// complement is wrong.
const std::vector<std::uint8_t> kFile = Hex("C7 C7 05 FA 00 C7 C7 03 03 C7 C7 C8 37");

// Collects the phase names in the order they are announced, and never asks the conversion to stop.
class Phases final : public ConversionProgress {
 public:
  bool Continue(std::int64_t, std::int64_t) override { return true; }
  // The name is copied into a string, because a string_view may point at text that is gone after
  // the call.
  void Phase(std::string_view name) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

TEST(FormatRegistry, ListsTheFormatWhereverTypesAreListed) {
  ASSERT_TRUE(kRegistered);
  EXPECT_EQ(TypeSelectorItems(),
            (std::vector<std::string>{"Unknown", "Zelnar", "Veltrane", "Test"}));
  EXPECT_EQ(TypeOfSelectorItem(3), &TestFormat());
  // The key is "test" and the name "Test", so "TEST" is found only if the lookup ignores case.
  EXPECT_EQ(FindFormat("TEST"), &TestFormat());
  EXPECT_EQ(AttemptOrder().back(), &TestFormat());
  // No filter of its own: its files are among "All files", after "*.bny".
  EXPECT_EQ(OpenDialogFilterFor(&TestFormat()), 1u);
  EXPECT_EQ(ProbeKind(kFile), &TestFormat());
  // The windows keep the type chosen by its name, and find it again.
  for (int item = 0; item < 4; ++item) {
    const AnemometerFormat* type = TypeOfSelectorItem(item);
    // The expected value is an optional that holds the pointer, so a key that is not found fails
    // here even where the pointer is null.
    EXPECT_EQ(FindType(TypeKey(type)), std::optional(type)) << item;
  }
  EXPECT_EQ(TypeKey(&TestFormat()), "test");
}

TEST(FormatRegistry, ConvertsAsAskedWithTheSharedOutputsAndAccount) {
  TempDir dir;
  WriteBytes(dir.File("t.dat"), kFile);
  ConversionRequest request;
  request.path = dir.File("t.dat");
  request.type = &TestFormat();
  request.AddTable();
  const ConversionResult result = Convert(request);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.records, 2);
  EXPECT_EQ(result.account.converter, &TestFormat());
  EXPECT_EQ(result.account.Count("bad_test_records"), 1);
  EXPECT_EQ(result.account.Damaged(), 1);
  // 13 bytes less two records of 4 leave 5: the stray byte and the four of the bad record.
  EXPECT_EQ(result.account.SkippedBytes(), 5);
  EXPECT_EQ(ReadText(dir.File("t.log")), CrLfText({"T", "2.5", "100.0"}));
  EXPECT_EQ(ReadText(dir.File("t.csv")), CrLfText({"record,offset,T", "0,0,2.5", "1,9,100.0"}));
  EXPECT_TRUE(IsConversionOutput(dir.File("t.log")));
}

TEST(FormatRegistry, UnknownModeTriesItAfterTheOthersAndHintsNameIt) {
  TempDir dir;
  WriteBytes(dir.File("t.dat"), kFile);
  ConversionRequest request;
  request.path = dir.File("t.dat");
  Phases phases;
  // The request has no type set, so the formats are tried in turn.
  const ConversionResult unknown = Convert(request, nullptr, nullptr, &phases);
  EXPECT_EQ(unknown.records, 2);
  EXPECT_EQ(unknown.account.converter, &TestFormat());
  EXPECT_EQ(unknown.account.choice, "no Zelnar frame found");
  EXPECT_EQ(phases.names,
            (std::vector<std::string>{"looking for Veltrane messages", "looking for Zelnar records",
                                      "decoding test records"}));

  request.type = &ZelnarFormat();
  const ConversionResult zelnar = Convert(request);
  EXPECT_EQ(zelnar.records, 0);
  EXPECT_EQ(zelnar.other_kind, &TestFormat());
  EXPECT_EQ(KindHintText(request.path, request.type, zelnar),
            "No Zelnar frame found: t.dat begins with a test mark. Choose \"Test\" and convert it "
            "again.");
  EXPECT_EQ(NoRecordText(kUnknownType, nullptr),
            "no Veltrane message and no Zelnar frame and no test record found");
}

TEST(FormatRegistry, TheExplorerFindsItsRecordsAgain) {
  TempDir dir;
  WriteBytes(dir.File("t.dat"), kFile);
  ConversionRequest request;
  request.path = dir.File("t.dat");
  request.type = &TestFormat();
  request.save_log = false;
  RecordMap map(request.path);
  const ConversionResult result = Convert(request, nullptr, &map);
  // Finish takes the account of the conversion, so it can only follow Convert.
  map.Finish(result.account);
  EXPECT_EQ(map.Columns(), (std::vector<std::string>{"record", "offset", "T"}));
  EXPECT_EQ(map.Channels()[0], "T");
  std::vector<std::string> rows;
  // Five records are asked for and the file has two, so Visit has to end by itself. The fields
  // start with T: number and offset are columns, but not fields.
  map.Visit(0, 5, [&](const RecordRow& row) {
    rows.push_back(std::to_string(row.place.offset) + ":" + row.fields[0]);
    return true;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"0:2.5", "9:100.0"}));
  EXPECT_EQ(map.RecordAt(10), 1);
  EXPECT_EQ(map.RecordAt(6), -1);
  // The stray byte at 4 and the bad record at 5 to 8 touch, so they make one stretch.
  ASSERT_EQ(map.Damage().Count(), 1);
  EXPECT_EQ(map.Damage().At(0).offset, 4);
  EXPECT_EQ(map.Describe(map.Damage().At(0)), "stray bytes");
}

}  // namespace
