// The account that the converters and the conversion call keep of a conversion,
// and the records they hand to a sink.

#include "records/conversion_account.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/formats.h"
#include "records/record_sink.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts `bytes` as a file of `type` and returns the account.
ConversionAccount Account(const Bytes& bytes, const AnemometerFormat* type) {
  // The account is returned by value, so the figures stay usable after the local folder object has
  // gone out of scope. Each call gets a folder of its own, and no log or input of another call can
  // be mistaken for this one's.
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  ConversionRequest request;
  request.path = path;
  request.type = type;
  return Convert(request).account;
}

// Over many seeds and settings, a conversion finds what the generator
// says it wrote: records, damaged candidates, the bytes of each.
TEST(ConversionAccount, VeltraneFiguresAreTheGeneratorsOverManySeeds) {
  // The settings are derived from the seed, so a failing seed repeats exactly. The size is 200 +
  // (seed * 97) % 4000, which is 297 for seed 1 and 2750 for seed 150, and kinds runs from 1 to
  // 15, never 0. Every third seed has truncated_tail off.
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    VeltraneSampleOptions options;
    options.seed = seed;
    options.size = 200 + seed * 97 % 4000;
    options.kinds = 1 + seed % 15;
    options.stray_rate = 0.2;
    options.damaged_rate = 0.3;
    options.truncated_tail = seed % 3 != 0;
    SampleSummary summary;
    // The generator fills summary while the argument is evaluated, so its figures are ready before
    // the first expectation reads them.
    ConversionAccount account = Account(VeltraneSample(options, &summary), &VeltraneFormat());
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Formats are compared by address: the account must point at the very object that
    // VeltraneFormat() refers to.
    EXPECT_EQ(account.converter, &VeltraneFormat());
    EXPECT_EQ(account.records, static_cast<std::int64_t>(summary.records));
    EXPECT_EQ(account.Count("damaged_messages"), static_cast<std::int64_t>(summary.damaged));
    EXPECT_EQ(account.record_bytes, static_cast<std::int64_t>(summary.record_bytes));
    EXPECT_EQ(account.SkippedBytes(), static_cast<std::int64_t>(summary.stray_bytes));
    // The size asked for is also the size expected, so the generator has to fill it to the byte.
    // The Zelnar test below compares with the bytes it was given instead.
    EXPECT_EQ(account.file_bytes, static_cast<std::int64_t>(options.size));
  }
}

// Checks the Zelnar reader against the generator's own count of what it wrote. In these samples
// the cut frame is the one sort of damage, so Count("cut_frames") and Damaged() must both equal
// summary.damaged; a long frame or a dropped stretch counted by mistake would show in the second.
TEST(ConversionAccount, ZelnarFiguresAreTheGeneratorsOverManySeeds) {
  const ZelnarTail tails[] = {ZelnarTail::kTruncated, ZelnarTail::kWholeRecord,
                              ZelnarTail::kSeparator};
  const ZelnarWind winds[] = {ZelnarWind::kPolar, ZelnarWind::kUvw, ZelnarWind::kAxis};
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    ZelnarSampleOptions options;
    options.seed = seed;
    // From no header at all, through files too short to learn the frame
    // length, to files of many records.
    options.size = seed * 53 % 2500;
    // Tail and wind step at different paces: seeds 0 to 2 of a group share a wind and differ in
    // tail, so nine seeds in a row meet the nine pairs. Dividing by 3 before the second remainder
    // is what keeps the two from moving in step. The speed of sound and absolute temperature below
    // do the same with 5 and 4, for twenty pairs.
    options.tail = tails[seed % 3];
    options.wind = winds[seed / 3 % 3];
    options.speed_of_sound = static_cast<ZelnarSpeedOfSound>(seed % 5);
    options.absolute_temperature = static_cast<ZelnarAbsoluteTemperature>(seed / 5 % 4);
    // As 7 and 64 have no common factor, 64 seeds in a row give each value from 0 to 63 once, in a
    // scattered order: 7, 14, 21 and so on, with seed 10 giving 70 % 64 = 6.
    options.analogue = seed * 7 % 64;
    options.single_ba_rate = 0.2;
    SampleSummary summary;
    Bytes bytes = ZelnarSample(options, &summary);
    ConversionAccount account = Account(bytes, &ZelnarFormat());
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(account.converter, &ZelnarFormat());
    EXPECT_EQ(account.records, static_cast<std::int64_t>(summary.records));
    EXPECT_EQ(account.Count("cut_frames"), static_cast<std::int64_t>(summary.damaged));
    EXPECT_EQ(account.Damaged(), static_cast<std::int64_t>(summary.damaged));
    EXPECT_EQ(account.record_bytes, static_cast<std::int64_t>(summary.record_bytes));
    EXPECT_EQ(account.SkippedBytes(), static_cast<std::int64_t>(summary.stray_bytes));
    EXPECT_EQ(account.file_bytes, static_cast<std::int64_t>(bytes.size()));
  }
}

// Separates candidates that fail their checksum, which count as damaged, from bytes that never
// become a candidate or are cut off before a checksum could be read, which do not. The sound
// messages around them must still be found, so the records are checked along with the damage.
TEST(ConversionAccount, CountsDamagedVeltraneCandidates) {
  const struct {
    const char* name;
    Bytes bytes;
    std::int64_t records;
    std::int64_t damaged;
  } cases[] = {
      {"a spoiled checksum", Concat({kPolar, Damaged(kUvw), kPolar}), 2, 1},
      {"spoiled long kinds", Concat({Damaged(kPolarAnalogue), Damaged(kUvwAnalogue), kUvw}), 1, 2},
      // Only the first byte pair is a candidate: the scan moves on by one.
      {"a doubled kind byte in stray bytes", Concat({Hex("00 B2 B2 01"), Bytes(20), kPolar}), 1, 1},
      // Fewer than 23 bytes left: no checksum to fail.
      {"a long kind cut by the end", Concat({kPolar, Head(kUvwAnalogue, 20)}), 1, 0},
      {"kind bytes that differ", Concat({Hex("B1 B2"), Bytes(20), kPolar}), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionAccount account = Account(c.bytes, &VeltraneFormat());
    EXPECT_EQ(account.records, c.records);
    // The damage is read both by its name and as the total, which agree here because damaged
    // messages are the one kind of damage these files produce.
    EXPECT_EQ(account.Count("damaged_messages"), c.damaged);
    EXPECT_EQ(account.Damaged(), c.damaged);
  }
}

// Each case starts with the same 8-byte head, so the first whole frame covers bytes 8 to 17 and
// whatever follows it starts at offset 18. The offsets and lengths expected in the table are
// worked out from that.
TEST(ConversionAccount, CountsDamagedZelnarFramesAndTheStretchesDropped) {
  const Bytes head = Hex("5A 45 4C 4E 41 52 0D 0A");    // "ZELNAR\r\n"
  const Bytes record = Hex("01 02 03 04 05 06 07 08");  // frames of 10 bytes, the first at 8
  // With its separator this makes a frame of 42 bytes, more than the 32-byte payload buffer holds.
  // Such frames still count as records, but as damage too: the case below expects 2 records and 2
  // long frames.
  const Bytes long_record(40, 0x11);
  // The reason where the next separator straddles the place at which the frame should end. With a
  // byte lost, the frame at 18 is 9 bytes long, so the next separator lies at 27 and 28 while the
  // frame length of 10 points at 28, its second byte.
  const std::string past = "frame past the frame length";
  // The reason where the frame length leads to bytes that are not a separator. With a byte added,
  // the frame at 18 is 11 bytes long and byte 28 is the extra 09; with only 3 payload bytes, the
  // next frame already starts at 23 and byte 28 lies inside it.
  const std::string no_separator = "no separator after the frame";
  // A dropped stretch is given by offset, length, records lost and reason. In the last case the
  // first stretch is 5 bytes at 18, a whole frame follows from 23 to 32, and the second stretch is
  // the 11 bytes from 33 to the end. A stray separator makes a stretch of 2 bytes with no record
  // in it.
  const struct {
    const char* name;
    Bytes bytes;
    std::int64_t records, cut, long_frames;
    std::vector<DroppedStretch> dropped;
  } cases[] = {
      {"whole frames", Concat({head, ZelnarFrame(record), ZelnarFrame(record)}), 2, 0, 0, {}},
      {"a frame cut short",
       Concat({head, ZelnarFrame(record), ZelnarFrame(record), Hex("BA BA 01 02")}),
       2,
       1,
       0,
       {}},
      {"a lone separator at the end",
       Concat({head, ZelnarFrame(record), ZelnarFrame(record), Hex("BA BA")}),
       2,
       1,
       0,
       {}},
      {"a lone 0xBA at the end", Concat({head, ZelnarFrame(record), Hex("BA")}), 1, 1, 0, {}},
      {"frames over the payload buffer",
       Concat({head, ZelnarFrame(long_record), ZelnarFrame(long_record)}),
       2,
       0,
       2,
       {}},
      {"a payload ending in 0xBA",
       Concat({head, ZelnarFrame(record), ZelnarFrame(Hex("11 12 13 14 15 16 17 BA")),
               ZelnarFrame(record)}),
       3,
       0,
       0,
       {}},
      // The next separator steps over the frame length.
      {"a byte lost",
       Concat({head, ZelnarFrame(record), ZelnarFrame(Head(record, 7)), ZelnarFrame(record)}),
       2,
       0,
       0,
       {{18, 9, 1, past}}},
      {"a byte added",
       Concat({head, ZelnarFrame(record), ZelnarFrame(Concat({record, Hex("09")})),
               ZelnarFrame(record)}),
       2,
       0,
       0,
       {{18, 11, 1, no_separator}}},
      {"a stray separator between records",
       Concat({head, ZelnarFrame(record), Hex("BA BA"), ZelnarFrame(record), ZelnarFrame(record)}),
       3,
       0,
       0,
       {{18, 2, 0, no_separator}}},
      {"two damaged stretches, the last reaching the end",
       Concat({head, ZelnarFrame(record), ZelnarFrame(Head(record, 3)), ZelnarFrame(record),
               ZelnarFrame(Concat({record, Hex("09")}))}),
       2,
       0,
       0,
       {{18, 5, 1, no_separator}, {33, 11, 1, no_separator}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionAccount account = Account(c.bytes, &ZelnarFormat());
    EXPECT_EQ(account.records, c.records);
    EXPECT_EQ(account.Count("cut_frames"), c.cut);
    EXPECT_EQ(account.Count("long_frames"), c.long_frames);
    // This has to stop the case on a mismatch, because the loop below indexes both lists by the
    // length of the expected one.
    ASSERT_EQ(account.stretches.size(), c.dropped.size());
    // The totals expected are summed from the table's stretches, so that the account's list and
    // its totals are checked against the same source.
    std::int64_t bytes = 0, records = 0, overstepped = 0;
    for (std::size_t i = 0; i < c.dropped.size(); ++i) {
      EXPECT_EQ(account.stretches[i].offset, c.dropped[i].offset);
      EXPECT_EQ(account.stretches[i].length, c.dropped[i].length);
      EXPECT_EQ(account.stretches[i].records, c.dropped[i].records);
      EXPECT_EQ(account.stretches[i].reason, c.dropped[i].reason);
      bytes += c.dropped[i].length;
      records += c.dropped[i].records;
      // The comparison adds 1 for a stretch whose reason is the overstepped frame length and 0 for
      // the other reason.
      overstepped += c.dropped[i].reason == past;
    }
    EXPECT_EQ(account.dropped_stretches, static_cast<std::int64_t>(c.dropped.size()));
    EXPECT_EQ(account.dropped_bytes, bytes);
    EXPECT_EQ(account.dropped_records, records);
    EXPECT_EQ(account.Count("overstepped_frames"), overstepped);
    // An overstepped frame is already one of the dropped stretches, so it is not added a second
    // time. "A byte lost" gives 0 + 0 + 1 = 1, although it also counts one overstepped frame.
    EXPECT_EQ(account.Damaged(), c.cut + c.long_frames + account.dropped_stretches);
    // Bytes of records include the separator: 8 + 2 = 10 for a usual frame, 42 for a long one. One
    // length per case is enough because no case mixes the two. Cut frames and dropped stretches
    // add nothing here.
    EXPECT_EQ(account.record_bytes,
              c.records * static_cast<std::int64_t>(c.long_frames ? 42 : record.size() + 2));
  }
}

// However many stretches are dropped, all are counted and the first 100
// listed.
TEST(ConversionAccount, ListsTheFirstHundredStretchesDropped) {
  // The file is a 3-byte header and a whole frame of 10 bytes, then 150 pairs of a short frame of
  // 8 bytes and a whole one of 10. Each pair gives one dropped stretch and one record, hence 151
  // records with the first.
  const Bytes record = Hex("01 02 03 04 05 06 07 08");
  Bytes bytes = Concat({Hex("5A 0D 0A"), ZelnarFrame(record)});
  for (int i = 0; i < 150; ++i) {
    const Bytes pair = Concat({ZelnarFrame(Head(record, 6)), ZelnarFrame(record)});
    bytes.insert(bytes.end(), pair.begin(), pair.end());
  }
  const ConversionAccount account = Account(bytes, &ZelnarFormat());
  EXPECT_EQ(account.records, 151);
  EXPECT_EQ(account.dropped_stretches, 150);
  EXPECT_EQ(account.dropped_bytes, 150 * 8);
  EXPECT_EQ(account.dropped_records, 150);
  // Stops the test on a wrong size, since back() on an empty list would be undefined behaviour.
  ASSERT_EQ(account.stretches.size(), ConversionAccount::kListedStretches);
  // The list keeps the first stretches, not the latest. Stretch i, counted from 0, starts at 3 +
  // 10 + i * 18, so the hundredth is at 1795; the last one in the file would be at 2695.
  EXPECT_EQ(account.stretches.back().offset, 3 + 10 + 99 * 18);
}

// Appends the file's own bytes to it once the conversion is under way, as
// a logger that still writes to the file would.
class GrowingFile : public ConversionProgress {
 public:
  GrowingFile(std::string path, Bytes more) : path_(std::move(path)), more_(std::move(more)) {}
  bool Continue(std::int64_t done, std::int64_t) override {
    // Appends once, at the first call that reports progress above 0, when the conversion has
    // already started on the file. Without grown_ each later call would append again, and the
    // test's check for exactly twice the size would fail.
    if (done > 0 && !grown_) {
      // The stream is closed at the end of this block, so the new bytes are in the file before
      // Continue returns and the conversion reads on.
      std::ofstream file(path_, std::ios::binary | std::ios::app);
      file.write(reinterpret_cast<const char*>(more_.data()),
                 static_cast<std::streamsize>(more_.size()));
      grown_ = true;
    }
    return true;
  }

 private:
  std::string path_;
  Bytes more_;
  bool grown_ = false;
};

// A file that grows while it is converted is converted as it was at the
// start, and its account adds up and says that it grew.
TEST(ConversionAccount, ConvertsAGrowingFileAsItWasAtTheStart) {
  // Both samples are 3 MiB (3 << 20 = 3,145,728 bytes). The file has to be long enough for a
  // progress call above 0 before the conversion ends, or nothing would be appended.
  ZelnarSampleOptions zelnar;
  zelnar.size = 3 << 20;
  VeltraneSampleOptions veltrane;
  veltrane.size = 3 << 20;
  for (const auto& [type, bytes] : {std::pair(&ZelnarFormat(), ZelnarSample(zelnar)),
                                    std::pair(&VeltraneFormat(), VeltraneSample(veltrane)),
                                    std::pair(kUnknownType, ZelnarSample(zelnar))}) {
    SCOPED_TRACE(ConverterName(type));
    TempDir dir;
    const std::string path = dir.File("run1.dat");
    WriteBytes(path, bytes);
    ConversionRequest request;
    request.path = path;
    request.type = type;
    // The conversion of the unchanged file gives the figures that the growing one must repeat. It
    // has to run first, as the file stays doubled afterwards.
    const ConversionResult before = Convert(request);
    ASSERT_FALSE(before.account.file_grew);
    GrowingFile growing(path, bytes);
    const ConversionResult grown = Convert(request, nullptr, nullptr, &growing);
    // Shows that the append took place, once and in full. Otherwise equal record counts would
    // prove nothing about a growing file.
    EXPECT_EQ(std::filesystem::file_size(path), 2 * bytes.size());
    EXPECT_TRUE(grown.account.file_grew);
    EXPECT_EQ(grown.records, before.records);
    // The size in the account is the one at the start, not the doubled one now on disk, so the
    // record bytes and skipped bytes are measured against the same stretch of file.
    EXPECT_EQ(grown.account.file_bytes, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(grown.account.record_bytes, before.account.record_bytes);
    EXPECT_GE(grown.account.SkippedBytes(), 0);
  }
}

// The message inside the second frame is 13 bytes long; with the 5 bytes before it and the 2 after
// it the frame has 20 bytes, the length of its neighbours. The file therefore stays a regular
// Zelnar file while a search for Veltrane messages also succeeds.
TEST(ConversionAccount, SaysWhichConverterGaveTheRecordsAndWhy) {
  // A Zelnar file whose second record holds a valid Veltrane message.
  const Bytes zelnar_with_message = Concat(
      {Hex("5A 45 4C 4E 41 52 0D 0A"),
       Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"), Hex("BA BA 00 10 01"),
       kPolar, Hex("02 03"), Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")});
  // A null type leaves the choice of converter to the conversion, which must then give its reason
  // in choice; a type named by the caller leaves choice empty. The last two cases name the wrong
  // type: that converter is kept, with no fall back to the other, and the account says why there
  // is no log.
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* type;
    const AnemometerFormat* converter;
    std::string choice;
    bool log;
    std::string no_log_reason;
  } cases[] = {
      {"Veltrane file as Unknown", VeltraneFile(), nullptr, &VeltraneFormat(),
       "Veltrane messages found", true, ""},
      {"Zelnar file as Unknown", ZelnarFile(), nullptr, &ZelnarFormat(),
       "no Veltrane message found", true, ""},
      {"recognisably Zelnar file as Unknown", zelnar_with_message, nullptr, &ZelnarFormat(),
       "Veltrane messages dropped: the file is recognisably Zelnar", true, ""},
      {"Zelnar file as Veltrane", ZelnarFile(), &VeltraneFormat(), &VeltraneFormat(), "", false,
       "no record was found"},
      {"Veltrane file as Zelnar", VeltraneFile(), &ZelnarFormat(), &ZelnarFormat(), "", false,
       "the file ends before the frame length is known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionAccount account = Account(c.bytes, c.type);
    EXPECT_EQ(account.converter, c.converter);
    EXPECT_EQ(account.choice, c.choice);
    EXPECT_EQ(!account.log_path.empty(), c.log);
    EXPECT_EQ(account.no_log_reason, c.no_log_reason);
    // The figures are those of the converter named, not of an earlier attempt.
    if (c.converter == &ZelnarFormat()) {
      EXPECT_EQ(account.Count("damaged_messages"), 0);
    }
  }
}

TEST(ConversionAccount, KeepsTheTextLinesOfTheZelnarHeader) {
  // The header mixes "\r\n", "\n" and "\r" as line ends and has a blank line, which is left out of
  // the list. The line of 300 characters must come back cut to 256.
  const std::string long_line(300, 'L');
  std::string header = "ZELNAR RESEARCH\r\nSERIAL 00417\r\n\r\nOUTPUTRATE 20\nUNITS M/S\r";
  header += long_line + "\r\n";
  for (int line = 0; line < 70; ++line) header += "LINE " + std::to_string(line) + "\r\n";
  const Bytes frame = Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
  // Where the text ends, so does the header.
  const std::string binary = "\x01\x02 not text\r\nTEXT AGAIN\r\n";
  // The first 30 bytes are "ZELNAR RESEARCH\r\n" (17) and "SERIAL 00417\r" (13), so the binary
  // bytes come right after two finished lines. "TEXT AGAIN" after them must not be listed.
  const Bytes with_binary = Concat({Bytes(header.begin(), header.begin() + 30),
                                    Bytes(binary.begin(), binary.end()), frame, frame});
  const Bytes zelnar = Concat({Bytes(header.begin(), header.end()), frame, frame, frame});

  std::vector<std::string> expected = {"ZELNAR RESEARCH", "SERIAL 00417", "OUTPUTRATE 20",
                                       "UNITS M/S", long_line.substr(0, 256)};
  for (int line = 0; expected.size() < 64; ++line)
    expected.push_back("LINE " + std::to_string(line));
  for (const AnemometerFormat* type : {&ZelnarFormat(), kUnknownType}) {
    ConversionAccount account = Account(zelnar, type);
    EXPECT_EQ(account.records, 3);
    EXPECT_EQ(account.header, expected);
  }
  EXPECT_EQ(Account(with_binary, &ZelnarFormat()).header,
            (std::vector<std::string>{"ZELNAR RESEARCH", "SERIAL 00417"}));
  // Other files have none.
  EXPECT_TRUE(Account(VeltraneFile(), nullptr).header.empty());
  // The same bytes give no header lines under the Veltrane converter: the list belongs to the
  // converter used, not to the file.
  EXPECT_TRUE(Account(zelnar, &VeltraneFormat()).header.empty());
}

// What a sink heard, one text per call. (The sample generator's function
// of the same name hides the message type: it is named in full.)
class RecordingSink : public RecordSink {
 public:
  // Begin may come more than once in a conversion, once for each attempt, and the latest schema
  // replaces the one before. Only a pointer to it is kept, so Record relies on the schema living
  // until the attempt's last record; the test itself reads just calls afterwards.
  void Begin(const RecordSchema& schema) override {
    std::string names;
    for (const ValueColumn& column : schema.columns) names += column.name + ",";
    calls.push_back("begin " + std::string(ConverterName(schema.format)) + " " + names);
    schema_ = &schema;
    converter_ = schema.format;
  }
  // The record's first two values, named.
  void Record(const RecordView& record) override {
    std::string call =
        std::string(ConverterName(converter_)) + " " + std::to_string(record.Offset());
    // Raw is dereferenced without a check, so this works only for columns that have a value in the
    // record. The first two, kind and STATUS or Sa and Sb, have one in each record of these cases.
    for (std::size_t i = 0; i < 2; ++i)
      call += " " + schema_->columns[i].name + " " + std::to_string(*record.Raw(i));
    calls.push_back(call);
  }
  const RecordSchema* schema_ = nullptr;
  const AnemometerFormat* converter_ = nullptr;
  std::vector<std::string> calls;
};

TEST(RecordSink, HearsEveryRecordWithItsOffsetWithoutAnyLog) {
  // The offsets follow from the bytes. In the Veltrane case 2 stray bytes put the first message at
  // 2 and the second, after 13 bytes, at 15; one stray byte and the damaged message of 13 put the
  // last at 42. The kinds are the bytes B1, B2 and B4 in decimal.
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* type;
    std::vector<std::string> calls;
  } cases[] = {
      {"Veltrane: the first byte of each message",
       Concat({Hex("00 11"), kPolar, kUvw, Hex("22"), Damaged(kPolar), kUvwAnalogue}),
       &VeltraneFormat(),
       {"begin Veltrane kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT,",
        "Veltrane 2 kind 177 STATUS 6699", "Veltrane 15 kind 178 STATUS 0",
        "Veltrane 42 kind 180 STATUS 165"}},
      // Header "ZELNAR\r\n" and "SERIAL 1\r\n", then frames of ten bytes.
      {"Zelnar: the first byte of each frame, its separator",
       ZelnarFile(),
       &ZelnarFormat(),
       {"begin Zelnar Sa,Sb,AX1,AX2,AX3,", "Zelnar 18 Sa 0 Sb 16", "Zelnar 28 Sa 0 Sb 16",
        "Zelnar 38 Sa 1 Sb 32"}},
      {"Unknown: a Veltrane attempt that found nothing, then Zelnar",
       ZelnarFile(),
       nullptr,
       {"begin Veltrane kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT,",
        "begin Zelnar Sa,Sb,AX1,AX2,AX3,", "Zelnar 18 Sa 0 Sb 16", "Zelnar 28 Sa 0 Sb 16",
        "Zelnar 38 Sa 1 Sb 32"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("run1.dat"), c.bytes);
    RecordingSink sink;
    ConversionRequest request;
    request.path = dir.File("run1.dat");
    request.type = c.type;
    request.save_log = false;
    const ConversionResult result = Convert(request, nullptr, &sink);
    EXPECT_EQ(sink.calls, c.calls);
    // Takes the begin calls away from the number of calls: two for an unknown type, which tries
    // both converters here, and one otherwise. The unknown case has 5 calls and so 3 records.
    EXPECT_EQ(result.records,
              static_cast<std::int64_t>(c.calls.size()) - (c.type == nullptr ? 2 : 1));
    EXPECT_FALSE(std::filesystem::exists(dir.File("run1.log")));
    EXPECT_EQ(result.account.log_path, "");
    EXPECT_EQ(result.account.no_log_reason, "none was asked for");
  }
}

// Checks that output_folder moves the log without renaming it, and that its text is the same as
// the lines in the output view.
TEST(OutputFolder, TakesTheLogUnderItsUsualName) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("out"));
  const struct {
    const char* name;
    Bytes bytes;
  } inputs[] = {{"run1.dat", VeltraneFile()}, {"run2.bny", ZelnarFile()}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    WriteBytes(dir.File(input.name), input.bytes);
    ConversionRequest request;
    request.path = dir.File(input.name);
    request.output_folder = dir.File("out");
    ConversionViews views;
    const ConversionResult result = Convert(request, &views);
    // Named as the system names paths: on Windows "\" all through.
    const std::string log =
        OutputPathFor((std::filesystem::path(dir.File("out")) / input.name).string());
    EXPECT_EQ(result.account.log_path, log);
    EXPECT_EQ(ReadText(log), CrLfText(Lines(views.ReOutFile)));
    // No log may appear beside the input as well.
    EXPECT_FALSE(std::filesystem::exists(OutputPathFor(dir.File(input.name))));
  }
}

}  // namespace
