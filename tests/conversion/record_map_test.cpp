/*
 * Checks that a RecordMap ties each byte of a converted file to its record or to a stretch outside
 * the records, and reads rows back from the file correctly. ConvertWithMap feeds the map as the
 * sink of one conversion and a TableWriter as the sink of a second, so the table is a separate
 * reference for offsets and fields. The map must be given the conversion's account through Finish
 * before it is queried. ExpectEveryByteTied then compares the lookups by record and by byte, and
 * the other tests cover damage names, changed files and the wind envelope.
 */
#include "exploration/record_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/table_writer.h"
#include "generated_pairs.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A conversion of `bytes` with a record map, and the table of the same
// conversion, split into rows and fields.
struct MapRun {
  // Declared first so that it is destroyed last: members go in reverse order, and the map reads a
  // file in this folder.
  TempDir dir;
  std::unique_ptr<RecordMap> map;
  ConversionResult result;
  std::vector<std::vector<std::string>> table;  // without its header
};

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream stream(row);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  // getline gives no field after a last comma: "a,b," yields "a" and "b", and the empty third is
  // added here. Without it, rows whose last value is empty would be a field short.
  if (!row.empty() && row.back() == ',') fields.emplace_back();
  return fields;
}

// A null type leaves the choice of format to Convert. The result is on the heap, so the folder and
// the map stay put while a test holds references into them.
std::unique_ptr<MapRun> ConvertWithMap(const Bytes& bytes, const AnemometerFormat* type) {
  auto run = std::make_unique<MapRun>();
  const std::string path = run->dir.File("run1.dat");
  WriteBytes(path, bytes);
  ConversionRequest request;
  request.path = path;
  request.type = type;
  request.save_log = false;
  run->map = std::make_unique<RecordMap>(path);
  run->result = Convert(request, nullptr, run->map.get());
  // The account is complete only once Convert has returned, so this cannot be done while records
  // are still arriving.
  run->map->Finish(run->result.account);
  // The table of the same file, from a conversion of its own.
  TableWriter table(run->dir.File("run1.csv"));
  Convert(request, nullptr, &table);
  table.Commit(os_file::Placement::kReplace);
  std::stringstream text(ReadText(run->dir.File("run1.csv")));
  std::string row;
  // The first line is the header, which the table leaves out so that row r is record r.
  std::getline(text, row);
  while (std::getline(text, row)) {
    // Lines end in CR LF and getline stops at the LF; a CR left behind would become part of the
    // last field.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    run->table.push_back(Fields(row));
  }
  return run;
}

// Every byte of the file lies in exactly one record or one stretch outside
// them, and the map finds it there both ways.
void ExpectEveryByteTied(const RecordMap& map, const std::vector<std::vector<std::string>>& table) {
  // The owner of each byte by brute force, -1 for none. It is filled from Place alone, so that
  // RecordAt and Damage can be checked against it below.
  std::vector<std::int64_t> owner(static_cast<std::size_t>(map.FileBytes()), -1);
  for (std::int64_t r = 0; r < map.Records(); ++r) {
    const RecordPlace place = map.Place(r);
    // Column 1 of the table is the offset.
    ASSERT_EQ(std::to_string(place.offset), table[static_cast<std::size_t>(r)][1]) << r;
    for (std::int64_t b = place.offset; b < place.offset + place.length; ++b) {
      ASSERT_EQ(owner[static_cast<std::size_t>(b)], -1) << "byte " << b << " in two records";
      owner[static_cast<std::size_t>(b)] = r;
    }
  }
  std::int64_t outside = 0;
  for (std::int64_t b = 0; b < map.FileBytes(); ++b) {
    const std::int64_t record = owner[static_cast<std::size_t>(b)];
    ASSERT_EQ(map.RecordAt(b), record) << "byte " << b;
    // Find gives a stretch exactly where no record owns the byte, so the two never overlap and
    // leave no gap.
    ASSERT_EQ(map.Damage().Find(b) >= 0, record < 0) << "byte " << b;
    if (record < 0) ++outside;
  }
  EXPECT_EQ(map.Damage().Bytes(), outside);
  // The offset just past the end is a valid question, with no record as its answer.
  EXPECT_EQ(map.RecordAt(map.FileBytes()), -1);
}

TEST(RecordMap, TiesMixedVeltraneKindsAndTheStretchesBetweenThemToTheirBytes) {
  // The parts start at 0, 2, 15, 28, 41, 42, 65, 88 and 89, and the file ends at 96. The damaged
  // message of 13 bytes and the stray byte at 41 adjoin, so they make one stretch of 14 named for
  // the bad checksum; likewise the stray byte at 88 and the 7 bytes after it make one of 8, named
  // for the cut message.
  const Bytes bytes = Concat({Hex("00 11"), kPolar, kUvw, Damaged(kPolar), Hex("22"),
                              kPolarAnalogue, kUvwAnalogue, Hex("33"), Head(kUvw, 7)});
  auto run = ConvertWithMap(bytes, &VeltraneFormat());
  const RecordMap& map = *run->map;
  ASSERT_EQ(map.Kind(), &VeltraneFormat());
  ASSERT_EQ(map.Records(), 4);
  ASSERT_EQ(run->table.size(), 4u);
  const std::int64_t lengths[] = {13, 13, 23, 23};
  for (std::int64_t r = 0; r < 4; ++r) EXPECT_EQ(map.Place(r).length, lengths[r]);
  // Records are numbered 0 to 3, so 4 is the first number past the end.
  EXPECT_EQ(map.Place(4).offset, -1);
  ExpectEveryByteTied(map, run->table);

  // The stretches, and what went wrong in each.
  struct Want {
    std::int64_t offset, length;
    const char* what;
  };
  const Want wants[] = {{0, 2, "stray bytes"}, {28, 14, "bad checksum"}, {88, 8, "cut message"}};
  ASSERT_EQ(map.Damage().Count(), 3);
  for (std::int64_t i = 0; i < 3; ++i) {
    const DamagedStretch stretch = map.Damage().At(i);
    EXPECT_EQ(stretch.offset, wants[i].offset);
    EXPECT_EQ(stretch.length, wants[i].length);
    EXPECT_EQ(map.Describe(stretch), wants[i].what);
  }

  // The rows read again hold the fields of the table's columns.
  EXPECT_EQ(map.Columns(),
            Fields("record,offset,kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT"));
  std::vector<std::vector<std::string>> rows;
  // Ten records are asked for but only four exist, so the visit ends early. A row's fields lack
  // the record number and the offset, which are put in front to match the table.
  map.Visit(0, 10, [&](const RecordRow& row) {
    std::vector<std::string> fields = {std::to_string(row.record),
                                       std::to_string(row.place.offset)};
    fields.insert(fields.end(), row.fields.begin(), row.fields.end());
    rows.push_back(fields);
    return true;
  });
  EXPECT_EQ(rows, run->table);
  EXPECT_EQ(map.Channels()[0], "Dir");
}

TEST(RecordMap, TiesGeneratedVeltraneFilesAndCountsWhatTheAccountCounts) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    VeltraneSampleOptions options;
    options.size = 30000;
    options.seed = seed;
    options.stray_rate = 0.2;
    options.damaged_rate = 0.1;
    SampleSummary summary;
    auto run = ConvertWithMap(VeltraneSample(options, &summary), &VeltraneFormat());
    const RecordMap& map = *run->map;
    ASSERT_EQ(map.Records(), static_cast<std::int64_t>(summary.records));
    EXPECT_EQ(map.Damage().Bytes(), run->result.account.SkippedBytes());
    ExpectEveryByteTied(map, run->table);
    // Each damaged message lies in a stretch that says so.
    std::int64_t bad = 0;
    for (std::int64_t i = 0; i < map.Damage().Count(); ++i)
      bad += map.Describe(map.Damage().At(i)) == "bad checksum";
    EXPECT_GT(bad, 0);
    // At most, not equal: damaged messages that adjoin can share one stretch.
    EXPECT_LE(bad, run->result.account.Count("damaged_messages"));
  }
}

// A file of many stretches, most of them in the list's scratch file: records
// far into it are found where the table has them, a stretch at a time.
TEST(RecordMap, FindsRecordsFarIntoAFileOfManyStretches) {
  VeltraneSampleOptions options;
  options.size = 4 << 20;
  options.stray_rate = 0.9;
  options.damaged_rate = 0.05;
  auto run = ConvertWithMap(VeltraneSample(options), &VeltraneFormat());
  const RecordMap& map = *run->map;
  ASSERT_EQ(map.Records(), static_cast<std::int64_t>(run->table.size()));
  // Guards the test's purpose: with few stretches the lookups below would prove little.
  ASSERT_GT(map.Damage().Count(), 20000);
  // Samples records from the last one backwards. Record 0 is left out because the check of the
  // byte before a record needs one there.
  for (std::int64_t r = map.Records() - 1; r > 0; r -= 7919) {
    SCOPED_TRACE(r);
    const RecordPlace place = map.Place(r);
    ASSERT_EQ(std::to_string(place.offset), run->table[static_cast<std::size_t>(r)][1]);
    EXPECT_EQ(map.RecordAt(place.offset + place.length - 1), r);
    // The byte before a record is either in a stretch, and then has no record, or is the last byte
    // of the previous record.
    EXPECT_EQ(map.RecordAt(place.offset - 1),
              map.Damage().Find(place.offset - 1) >= 0 ? -1 : r - 1);
  }
}

// A file that changed after its conversion, whatever changed, has none of
// its records read again: nothing of another file's bytes under the old
// numbers.
TEST(RecordMap, ReadsNoRecordOfAFileChangedSinceItsConversion) {
  for (const GeneratedPair& c : GeneratedPairs()) {
    for (FileChange change : {FileChange::kSameSizeNewTime, FileChange::kOtherSize,
                              FileChange::kOtherFile, FileChange::kGone}) {
      SCOPED_TRACE(testing::Message()
                   << ConverterName(c.type) << " change " << static_cast<int>(change));
      // Converted afresh for each change, since ChangeFile alters or removes the file that the map
      // reads.
      auto run = ConvertWithMap(c.bytes, c.type);
      const RecordMap& map = *run->map;
      ASSERT_GT(map.Records(), 100);
      ChangeFile(map.Path(), change, c.other);
      std::int64_t rows = 0;
      // The comma operator counts the row and then returns true, so a count of zero means the
      // callback was not called once.
      map.Visit(0, map.Records(), [&](const RecordRow&) { return ++rows, true; });
      EXPECT_EQ(rows, 0);
      // The lookup by byte must refuse as well, though the middle of the file would otherwise be
      // likely to hold a record.
      EXPECT_EQ(map.RecordAt(map.FileBytes() / 2), -1);
    }
  }
}

TEST(RecordMap, TiesZelnarFramesToTheirBytesAndNamesTheHeaderAndTheCutFrame) {
  ZelnarSampleOptions options;
  options.size = 5000;
  options.wind = ZelnarWind::kUvw;
  options.tail = ZelnarTail::kTruncated;
  SampleSummary summary;
  auto run = ConvertWithMap(ZelnarSample(options, &summary), &ZelnarFormat());
  const RecordMap& map = *run->map;
  ASSERT_EQ(map.Kind(), &ZelnarFormat());
  ASSERT_EQ(map.Records(), static_cast<std::int64_t>(summary.records));
  ASSERT_GT(map.Records(), 10);
  ExpectEveryByteTied(map, run->table);
  ASSERT_EQ(map.Damage().Count(), 2);
  EXPECT_EQ(map.Describe(map.Damage().At(0)), "configuration header");
  EXPECT_EQ(map.Damage().At(0).offset, 0);
  EXPECT_EQ(map.Describe(map.Damage().At(1)), "cut frame");
  EXPECT_EQ(map.Damage().At(1).offset + map.Damage().At(1).length, map.FileBytes());

  // The fields: the status bytes and the values as the table gives them.
  std::int64_t seen = 0;
  // The arguments are the first record and a count, so this visits records 3 to 7; seen checks
  // that they come in order.
  map.Visit(3, 5, [&](const RecordRow& row) {
    const auto& want = run->table[static_cast<std::size_t>(row.record)];
    EXPECT_EQ(row.record, 3 + seen++);
    // Columns begins with record and offset, which a row's fields leave out: field i is column i +
    // 2 of the table.
    EXPECT_EQ(row.fields.size() + 2, map.Columns().size());
    EXPECT_EQ(row.fields[0], want[2]);
    EXPECT_EQ(row.fields[1], want[3]);
    for (std::size_t i = 2; i < row.fields.size(); ++i)
      EXPECT_EQ(row.fields[i], want[i + 2]) << map.Columns()[i + 2];
    return true;
  });
  EXPECT_EQ(seen, 5);
}

// The stretches that the framing dropped lie between the records, each
// named as the account names it, and every byte is still tied.
TEST(RecordMap, TiesDamagedZelnarFilesAndNamesTheStretchesDropped) {
  ZelnarSampleOptions options;
  options.size = 20000;
  options.tail = ZelnarTail::kWholeRecord;
  options.damage = {{SampleDamageKind::kLoseByte, 40},        {SampleDamageKind::kInsertByte, 90},
                    {SampleDamageKind::kStraySeparator, 200}, {SampleDamageKind::kBurst, 300},
                    {SampleDamageKind::kCutRecord, 450},      {SampleDamageKind::kLoseByte, -1}};
  SampleSummary summary;
  auto run = ConvertWithMap(ZelnarSample(options, &summary), &ZelnarFormat());
  const RecordMap& map = *run->map;
  const ConversionAccount& account = run->result.account;
  ASSERT_EQ(map.Records(), account.records);
  ASSERT_GE(map.Records(), static_cast<std::int64_t>(summary.records));
  ExpectEveryByteTied(map, run->table);
  ASSERT_GE(account.dropped_stretches, 5);
  // The header is the map's stretch 0 and is not among the account's dropped ones, so dropped
  // stretch i is the map's stretch i + 1.
  ASSERT_EQ(map.Damage().Count(), 1 + account.dropped_stretches);
  EXPECT_EQ(map.Describe(map.Damage().At(0)), "configuration header");
  for (std::int64_t i = 0; i < account.dropped_stretches; ++i) {
    const DamagedStretch stretch = map.Damage().At(i + 1);
    const DroppedStretch& dropped = account.stretches[static_cast<std::size_t>(i)];
    EXPECT_EQ(stretch.offset, dropped.offset);
    EXPECT_EQ(stretch.length, dropped.length);
    EXPECT_EQ(map.Describe(stretch), dropped.reason);
  }
}

TEST(RecordMap, TheEnvelopeHoldsTheRangesOfTheRecordsReadAgain) {
  struct Case {
    const AnemometerFormat* type;
    Bytes bytes;
  };
  VeltraneSampleOptions veltrane;
  veltrane.size = 60000;
  ZelnarSampleOptions zelnar;
  zelnar.size = 60000;
  for (const Case& c : {Case{&VeltraneFormat(), VeltraneSample(veltrane)},
                        Case{&ZelnarFormat(), ZelnarSample(zelnar)}}) {
    auto run = ConvertWithMap(c.bytes, c.type);
    const RecordMap& map = *run->map;
    const WindEnvelope& envelope = map.Envelope();
    ASSERT_EQ(envelope.Records(), map.Records());
    const std::int64_t size = envelope.BlockRecords();
    // The same ranges worked out directly from the rows: block b takes records b x size up to (b +
    // 1) x size - 1. NaN marks a value the record does not have, and is left out.
    std::vector<WindEnvelope::Ranges> direct(envelope.Blocks());
    map.Visit(0, map.Records(), [&](const RecordRow& row) {
      for (int ch = 0; ch < WindEnvelope::kChannels; ++ch)
        if (!std::isnan(row.values[ch]))
          direct[static_cast<std::size_t>(row.record / size)].channel[ch].Take(row.values[ch]);
      return true;
    });
    // Without this, an envelope and a direct count that were both empty would agree and pass.
    bool any = false;
    for (std::size_t b = 0; b < direct.size(); ++b)
      for (int ch = 0; ch < WindEnvelope::kChannels; ++ch) {
        EXPECT_EQ(envelope.Block(b).channel[ch].low, direct[b].channel[ch].low);
        EXPECT_EQ(envelope.Block(b).channel[ch].high, direct[b].channel[ch].high);
        any = any || !direct[b].channel[ch].Empty();
      }
    EXPECT_TRUE(any);
  }
}

// Anything kept from another format's attempt would show as a wrong kind, a wrong number of
// records or a byte tied twice.
TEST(RecordMap, KeepsNothingOfAnAttemptWhoseFiguresTheAccountDoesNotGive) {
  // "Unknown" mode on a Zelnar file: the Zelnar converter gives the records.
  auto run = ConvertWithMap(ZelnarFile(), nullptr);
  EXPECT_EQ(run->map->Kind(), &ZelnarFormat());
  EXPECT_EQ(run->map->Records(), kZelnarFileRecords);
  ExpectEveryByteTied(*run->map, run->table);
}

}  // namespace
