/*
 * Converts Zelnar files built byte by byte, and generated ones, then compares the hex lines, data
 * lines, saved ".log" and configuration buffer with values worked out by hand. Most tests join a
 * header and frames, pass them to ConvertZelnarBytes, which runs one conversion in a folder of its
 * own, and check the ZelnarRun it returns. Tests that need a repeated conversion, a special path
 * or a failure set up the folder, line lists and account themselves. Expected numbers follow from
 * the payload: a pair of bytes is read high byte first.
 */
#include "zelnar/zelnar_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>
#include <random>

#include "common/output_path.h"
#include "conversion/conversion.h"
#include "test_support.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// A header without keywords: records decode as two status bytes and three
// axis values.
const Bytes kHead = Hex("48 44 52 0D 0A");
// The axis header ends in a comma, as do the data lines under it. Headers and lines that reach
// analogue input 6 end without one, as the worked examples below show.
const std::string kAxisHeader = "Sa,Sb,AX1,AX2,AX3,";
const Bytes kSeparator = Hex("BA BA");

// None of the three records holds 0xBA, so each frames cleanly as 2 separator units plus 8 payload
// bytes, a frame length of 10. Tests that want a 0xBA inside a payload spell out their own bytes.
const Bytes kRecord1 = Hex("01 02 03 04 05 06 07 08");
const Bytes kRecord2 = Hex("11 12 13 14 15 16 17 18");
const Bytes kRecord3 = Hex("21 22 23 24 25 26 27 28");
// The hex lines keep the space after the last byte, so a line is exactly three characters per
// byte.
const std::string kHex1 = "01 02 03 04 05 06 07 08 ";
const std::string kHex2 = "11 12 13 14 15 16 17 18 ";
const std::string kHex3 = "21 22 23 24 25 26 27 28 ";
// Axis values are hundredths: 03 04 is 0x0304 = 772, giving +07.72, and 07 08 is 1800, giving
// +18.00.
const std::string kLine1 = "01,02,+07.72,+12.86,+18.00,";
const std::string kLine2 = "11,12,+48.84,+53.98,+59.12,";
// 27 28 is 10024, which gives +100.24: two digits before the point are a minimum, and a larger
// value widens the field.
const std::string kLine3 = "21,22,+89.96,+95.10,+100.24,";
const std::string kZeroLine = "00,00,+00.00,+00.00,+00.00,";

// What one Zelnar conversion of a file left behind.
struct ZelnarRun {
  std::vector<std::string> in;
  std::vector<std::string> out;
  std::int64_t records = 0;
  // Kept apart from the text, because an empty `log` alone could not tell a missing ".log" from an
  // empty one.
  bool log_written = false;
  std::string log;
  std::vector<std::string> buffer;  // the configuration buffer's lines
};

// The outputs of a conversion into `in`, `out` and `buffer`, with the
// ".log" beside `path`.
ConverterOutputs Outputs(const std::string& path, LineList& in, LineList& out, LineList& buffer) {
  ConverterOutputs outputs;
  // Only the addresses of the lists are stored, so the caller's lists have to outlive the returned
  // outputs.
  outputs.input_lines = &in;
  outputs.output_lines = &out;
  outputs.buffer_lines = &buffer;
  outputs.log_path = OutputPathFor(path);
  return outputs;
}

// Converts `bytes` as a file of their own. The configuration buffer starts
// with one line "earlier" in it.
ZelnarRun ConvertZelnarBytes(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  std::string path = dir.File("run1.bny");
  WriteBytes(path, bytes);
  LineList in, out, buffer;
  buffer.Append("earlier");
  ConverterOutputs outputs = Outputs(path, in, out, buffer);
  ConversionAccount account;
  ZelnarRun run;
  run.records = ConvertZelnarFile(path, outputs, account);
  // The count is reported twice, as the return value and in the account, and the two must agree
  // after every conversion made here.
  EXPECT_EQ(account.records, run.records);
  // The lines are copied into the run while the input file is still in place, since the lists can
  // make their lines again from that file.
  run.in = Lines(in);
  run.out = Lines(out);
  run.buffer = Lines(buffer);
  std::string log_path = dir.File("run1.log");
  run.log_written = std::filesystem::exists(log_path);
  if (run.log_written) run.log = ReadText(log_path);
  return run;
}

// A frame is the separator followed by the payload, so a payload of 8 bytes becomes 10 bytes.
// Nothing closes the last frame; a case that needs a separator after it adds kSeparator.
Bytes F(const Bytes& payload) { return ZelnarFrame(payload); }

// The values wrap at 0xB0 and so stay below 0xBA: however long the result, it never contains a
// separator byte that would cut the first record short.
Bytes Counting(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 0xB0);
  return bytes;
}

// Two upper-case digits and a space for each byte, the last one included, as in the converter's
// input lines. Being computed apart from the converter, it can serve as the expected value.
std::string HexLine(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (std::uint8_t byte : bytes) line += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
  return line;
}

// `lines` is taken by value, so inserting the header changes only this copy.
Texts With(const std::string& header, Texts lines) {
  lines.insert(lines.begin(), header);
  return lines;
}

// The first frame sets the length for the whole file, and it takes a further 0xBA after it to
// measure that length; this is why a single record running to the end gives nothing. In the case
// with the header bytes BA 77 BA, the first frame runs from 77 to 08, ten bytes, which happens to
// equal the 2 + 8 of the frames after it, so these still line up.
TEST(ZelnarReader, FramesTheRecordsOfAFile) {
  const Bytes counting40 = Counting(40);
  const Bytes counting70000 = Counting(70000);
  // Both long payloads share this expected line, because only their first 32 bytes are kept and
  // these are the same in each. The data line also uses just the start: 02 03 is 515, so +05.15.
  const std::string first32 = HexLine(Counting(32));
  // A damaged frame shows in the unit count. With one byte lost, 2 + 7 units are read, then the
  // next separator counts 2 and makes 11, past the length of 10, so the frame is dropped. With one
  // byte added, the count reaches 10 but no separator follows, and it is dropped too.
  struct {
    const char* name;
    Bytes bytes;
    // Holds only the bytes a frame stored. A separator inside the payload is missing here,
    // although the data line still shows a value in each column.
    Texts in;
    Texts out;
    bool framed;  // the framing began: ReBuffer loaded, ".log" written
  } cases[] = {
      {"empty file", {}, {}, {}, false},
      {"no 0xBA", Concat({kHead, kRecord1}), {}, {}, false},
      {"a lone 0xBA", Concat({kHead, Hex("BA"), kRecord1}), {}, {}, false},
      {"one record and the end: no frame length", Concat({kHead, F(kRecord1)}), {}, {}, false},
      {"two records",
       Concat({kHead, F(kRecord1), F(kRecord2)}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a lone trailing separator changes nothing",
       Concat({kHead, F(kRecord1), F(kRecord2), kSeparator}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a truncated last record is dropped",
       Concat({kHead, F(kRecord1), F(kRecord2), Hex("BA BA 21 22 23 24")}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a last lone 0xBA has no follower",
       Concat({kHead, F(kRecord1), F(kRecord2), Hex("BA")}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a single 0xBA is a payload byte",
       Concat({kHead, F(kRecord1), F(Hex("11 12 13 BA 15 16 17 18")), F(kRecord3)}),
       {kHex1, "11 12 13 BA 15 16 17 18 ", kHex3},
       With(kAxisHeader, {kLine1, "11,12,+50.50,+53.98,+59.12,", kLine3}),
       true},
      // Two payload bytes fewer; the last two places keep the 07 08 of the
      // frame before.
      {"two adjacent 0xBA in a payload are a separator",
       Concat({kHead, F(kRecord1), F(Hex("11 12 BA BA 15 16 17 18")), F(kRecord3)}),
       {kHex1, "11 12 15 16 17 18 ", kHex3},
       With(kAxisHeader, {kLine1, "11,12,+53.98,+59.12,+18.00,", kLine3}),
       true},
      {"header 0xBA bytes apart: the framing starts at the byte between",
       Concat({kHead, Hex("BA 77 BA"), kRecord1, F(kRecord2), F(kRecord3)}),
       {"77 BA 01 02 03 04 05 06 07 08 ", kHex2, kHex3},
       With(kAxisHeader, {"77,BA,+02.58,+07.72,+12.86,", kLine2, kLine3}),
       true},
      // The frame length becomes 3 + 2; the buffer starts as zeros.
      {"a 0xBA in the first record sets the frame length",
       Concat({kHead, F(Hex("01 02 03 BA 05 06 07 08")), kSeparator}),
       {"01 02 03 ", "BA 05 06 07 08 "},
       With(kAxisHeader, {"01,02,+07.68,+00.00,+00.00,", "BA,05,+15.43,+20.48,+00.00,"}),
       true},
      {"an empty first record: each separator is a frame",
       Concat({kHead, Hex("BA BA BA BA BA BA")}),
       {"", "", ""},
       With(kAxisHeader, {kZeroLine, kZeroLine, kZeroLine}),
       true},
      {"three payload bytes",
       Concat({kHead, F(Hex("01 AB FF")), F(Hex("01 AB FF"))}),
       {"01 AB FF ", "01 AB FF "},
       With(kAxisHeader, {"01,AB,-02.56,+00.00,+00.00,", "01,AB,-02.56,+00.00,+00.00,"}),
       true},
      {"a first record of 40 bytes: 32 of them reach the buffer and the hex line",
       Concat({kHead, F(counting40), F(counting40)}),
       {first32, first32},
       With(kAxisHeader, {"00,01,+05.15,+10.29,+15.43,", "00,01,+05.15,+10.29,+15.43,"}),
       true},
      // Read as a separator, the final payload 0xBA with the separator
      // after it would step over the frame length.
      {"a payload ending in 0xBA is read to its end",
       Concat({kHead, F(kRecord1), F(Hex("11 12 13 14 15 16 17 BA")), F(kRecord3), F(kRecord1)}),
       {kHex1, "11 12 13 14 15 16 17 BA ", kHex3, kHex1},
       With(kAxisHeader, {kLine1, "11,12,+48.84,+53.98,+60.74,", kLine3, kLine1}),
       true},
      {"a last payload ending in 0xBA is read to its end",
       Concat({kHead, F(kRecord1), F(Hex("11 12 13 14 15 16 17 BA"))}),
       {kHex1, "11 12 13 14 15 16 17 BA "},
       With(kAxisHeader, {kLine1, "11,12,+48.84,+53.98,+60.74,"}),
       true},
      // Each damaged frame is dropped, the framing going on at the next
      // separator; the payload buffer keeps what the last record left.
      {"a byte lost, a byte added, a stray separator, a frame cut short",
       Concat({kHead, F(kRecord1), F(Hex("11 12 13 14 15 16 17")), F(kRecord3),
               F(Hex("11 12 13 14 15 16 17 18 19")), F(kRecord1), kSeparator, F(kRecord2),
               Hex("BA BA 01 02 03"), F(kRecord3)}),
       {kHex1, kHex3, kHex1, kHex2, kHex3},
       With(kAxisHeader, {kLine1, kLine3, kLine1, kLine2, kLine3}),
       true},
      {"damage before the end: the stretch reaches it",
       Concat({kHead, F(kRecord1), F(kRecord2), F(Hex("11 12 13 14 15 16 17 18 19")),
               Hex("01 02 03")}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a header of 70,000 bytes",
       Concat({Bytes(70000, 'H'), F(kRecord1), F(kRecord2)}),
       {kHex1, kHex2},
       With(kAxisHeader, {kLine1, kLine2}),
       true},
      {"a first record of 70,000 bytes",
       Concat({kHead, F(counting70000), F(counting70000)}),
       {first32, first32},
       With(kAxisHeader, {"00,01,+05.15,+10.29,+15.43,", "00,01,+05.15,+10.29,+15.43,"}),
       true},
      {"0xBA everywhere: empty frames",
       Bytes(9, 0xBA),
       {"", "", "", ""},
       With(kAxisHeader, {kZeroLine, kZeroLine, kZeroLine, kZeroLine}),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZelnarRun run = ConvertZelnarBytes(c.bytes);
    EXPECT_EQ(run.in, c.in);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.records, static_cast<std::int64_t>(c.in.size()));
    EXPECT_EQ(run.log_written, c.framed);
    // Where the framing never began, `out` is empty and the log was not read, so both sides are
    // empty text; log_written above tells that case from a file without content.
    EXPECT_EQ(run.log, CrLfText(c.out));
    // ReBuffer is replaced only once the framing begins.
    EXPECT_EQ(run.buffer == Texts{"earlier"}, !c.framed);
  }
}

// Bit n - 1 of `analogue` switches on input n: 0x03 gives AIP1 and AIP2, 0x20 gives AIP6, and 0x15
// gives AIP1, AIP3 and AIP5. Options not set here keep their defaults.
ZelnarSampleOptions Settings(ZelnarWind wind, ZelnarSpeedOfSound sos,
                             ZelnarAbsoluteTemperature abs_temp, unsigned analogue) {
  ZelnarSampleOptions options;
  options.wind = wind;
  options.speed_of_sound = sos;
  options.absolute_temperature = abs_temp;
  options.analogue = analogue;
  return options;
}

// Signed and unsigned fields both occur. FE AC is -340 and prints as -03.40, while the speed of
// sound 85 12 is 34066 and prints as 340.66, although its top bit is set. The direction 01 05
// prints as the whole number 261, and a direction of B1 E0 prints as "---".
TEST(ZelnarReader, ConvertsTheWorkedExamples) {
  struct {
    const char* name;
    ZelnarSampleOptions settings;
    Bytes payload;
    std::string header;
    std::string line;
  } cases[] = {
      {"UVW, sonic C, absolute K, inputs 1 and 2",
       Settings(ZelnarWind::kUvw, ZelnarSpeedOfSound::kSonicTempC,
                ZelnarAbsoluteTemperature::kKelvin, 0x03),
       Hex("00 A5 00 7D FE AC 00 05 08 59 73 0C 10 02 FC 18"),
       "Sa,Sb,U,V,W,SonicT C,AbsT K,AIP1,AIP2,",
       "00,A5,+01.25,-03.40,+00.05,+021.37   294.52,+2.5000,-0.6100,"},
      {"polar, speed of sound, absolute off",
       Settings(ZelnarWind::kPolar, ZelnarSpeedOfSound::kSpeed, ZelnarAbsoluteTemperature::kOff, 0),
       Hex("00 00 01 05 02 03 FF F6 85 12"), "Sa,Sb,Dir,Mag,W,SoS,",
       "00,00,261,05.15,-00.10,340.66,"},
      {"polar, speed of sound off, absolute C, input 6",
       Settings(ZelnarWind::kPolar, ZelnarSpeedOfSound::kOff, ZelnarAbsoluteTemperature::kCelsius,
                0x20),
       Hex("12 00 B1 E0 00 32 00 96 FF 38 09 99"), "Sa,Sb,Dir,Mag,W,AbsT C,AIP6",
       "12,00,---,00.50,+01.50,-002.00,+1.4990"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ties the handwritten payload to the settings: a field too many or too few would shift the
    // columns after it and make the later mismatches hard to read.
    ASSERT_EQ(ZelnarPayloadLength(c.settings), c.payload.size());
    const Bytes header = ZelnarHeader(c.settings);
    // The payload is framed twice because the second separator is what gives the first frame its
    // length; with one copy there would be no records.
    ZelnarRun run = ConvertZelnarBytes(Concat({header, F(c.payload), F(c.payload)}));
    EXPECT_EQ(run.in, Texts(2, HexLine(c.payload)));
    EXPECT_EQ(run.out, (Texts{c.header, c.line, c.line}));
    EXPECT_EQ(run.log, CrLfText(run.out));
    EXPECT_EQ(run.records, 2);
    // ReBuffer holds the lines that the settings look at, lines 0 to 19:
    // here the header's; the frames that follow are line 20.
    Texts lines;
    const std::string text(header.begin(), header.end());
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(run.buffer, lines);
  }
}

// The three option sets differ in wind type, optional columns and how the file ends, and the first
// adds single 0xBA bytes to the payloads. Expected counts come from the generator's summary, not
// from the converter.
TEST(ZelnarReader, ConvertsGeneratedFiles) {
  ZelnarSampleOptions uvw = Settings(ZelnarWind::kUvw, ZelnarSpeedOfSound::kSonicTempK,
                                     ZelnarAbsoluteTemperature::kCelsius, 0x15);
  uvw.single_ba_rate = 0.3;
  ZelnarSampleOptions axis = Settings(ZelnarWind::kAxis, ZelnarSpeedOfSound::kNone,
                                      ZelnarAbsoluteTemperature::kNone, 0x3F);
  axis.tail = ZelnarTail::kSeparator;
  ZelnarSampleOptions polar;
  polar.tail = ZelnarTail::kWholeRecord;
  struct {
    ZelnarSampleOptions options;
    const char* header;
  } cases[] = {
      {uvw, "Sa,Sb,U,V,W,SonicT K,AbsT C,AIP1,AIP3,AIP5,"},
      {axis, "Sa,Sb,AX1,AX2,AX3,AIP1,AIP2,AIP3,AIP4,AIP5,AIP6"},
      {polar, "Sa,Sb,Dir,Mag,W,SoS,AbsT K,AIP1,AIP2,AIP3,AIP4,AIP5,AIP6"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.header);
    c.options.size = 20000;
    SampleSummary summary;
    ZelnarRun run = ConvertZelnarBytes(ZelnarSample(c.options, &summary));
    EXPECT_EQ(run.records, static_cast<std::int64_t>(summary.records));
    EXPECT_EQ(run.in.size(), summary.records);
    ASSERT_EQ(run.out.size(), summary.records + 1);
    EXPECT_EQ(run.out[0], c.header);
    std::size_t payload_length = ZelnarPayloadLength(c.options);
    // A full-length line for every frame shows that single 0xBA bytes were stored as payload; one
    // taken for a separator would leave the line shorter.
    for (const std::string& line : run.in) ASSERT_EQ(line.size(), 3 * payload_length);
  }
}

// Whatever the bytes, the reader ends, and every frame it completes gives
// one hex line of at most 32 bytes, one data line and one count.
TEST(ZelnarReader, EndsOnAnyBytes) {
  // The fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Bytes> files = {Bytes(1000, 0xBA), Hex("BA"), Hex("BA BA"), Hex("00 BA 00 BA")};
  for (int i = 0; i < 40; ++i) {
    Bytes bytes(1 + random() % 3000);
    // From plain noise to files that are mostly 0xBA.
    unsigned ba_share = i % 4 * 30;
    // The share of forced 0xBA bytes cycles through 0, 30, 60 and 90 percent. Even at 0 the random
    // bytes may include some.
    for (auto& byte : bytes)
      byte = random() % 100 < ba_share ? 0xBA : static_cast<std::uint8_t>(random());
    files.push_back(bytes);
  }
  for (const Bytes& bytes : files) {
    ZelnarRun run = ConvertZelnarBytes(bytes);
    ASSERT_EQ(run.records, static_cast<std::int64_t>(run.in.size()));
    // The header line exists only together with records: no input lines means no output lines at
    // all, not a header alone.
    ASSERT_EQ(run.out.size(), run.in.empty() ? 0 : run.in.size() + 1);
    for (const std::string& line : run.in) ASSERT_LE(line.size(), 96u);
  }
}

// The line already in the input list must not keep the header from being written, and the second
// conversion must write its own. The lists grow over both conversions, whereas the ".log" is
// replaced and ends up with one header and two lines.
TEST(ZelnarReader, HeaderIsWrittenOncePerConversion) {
  TempDir dir;
  const std::string path = dir.File("run1.bny");
  WriteBytes(path, Concat({kHead, F(kRecord1), F(kRecord2)}));
  LineList in, out, buffer;
  in.Append("from an earlier attempt");
  ConverterOutputs outputs = Outputs(path, in, out, buffer);
  // No reset between: the lines are appended, each count is its own.
  for (int conversion = 0; conversion < 2; ++conversion) {
    ConversionAccount account;
    EXPECT_EQ(ConvertZelnarFile(path, outputs, account), 2);
  }
  EXPECT_EQ(Lines(in), (Texts{"from an earlier attempt", kHex1, kHex2, kHex1, kHex2}));
  EXPECT_EQ(Lines(out), (Texts{kAxisHeader, kLine1, kLine2, kAxisHeader, kLine1, kLine2}));
  EXPECT_EQ(ReadText(dir.File("run1.log")), CrLfText({kAxisHeader, kLine1, kLine2}));
}

// A failed open is reported through the account and a count of 0, not by an exception, and leaves
// the lists, the configuration buffer and the folder as they were.
TEST(ZelnarReader, AFileThatCannotBeOpenedChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("missing.bny");
  LineList in, out, buffer;
  buffer.Append("earlier");
  ConverterOutputs outputs = Outputs(path, in, out, buffer);
  ConversionAccount account;
  EXPECT_EQ(ConvertZelnarFile(path, outputs, account), 0);
  EXPECT_EQ(in.Count() + out.Count(), 0);
  EXPECT_EQ(Lines(buffer), Texts{"earlier"});
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.log")));
  // open_error holds the bare reason, so it is wrapped as "x (reason)" to give HasReason the form
  // of a full message.
  EXPECT_TRUE(HasReason("x (" + account.open_error + ")", "x", "No such file or directory"));
  EXPECT_EQ(account.no_log_reason, "the file could not be opened");
}

// Swapping the extension would give "run1.log", which is the input itself on a file system that
// ignores case. The name is therefore extended to "run1.LOG.log". The test goes through Convert,
// which is given no log path and has to choose one.
TEST(ZelnarReader, AnInputNamedLogIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.File("run1.LOG");
  const Bytes bytes = Concat({kHead, F(kRecord1), F(kRecord2)});
  WriteBytes(path, bytes);
  ConversionResult result = Convert({.path = path, .type = &ZelnarFormat()});
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.records, 2);
  EXPECT_EQ(ReadText(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(ReadText(dir.File("run1.LOG.log")), CrLfText(With(kAxisHeader, {kLine1, kLine2})));
}

// The decimal separator of a comma locale must not reach the output.
TEST(ZelnarReader, CommaLocaleStillWritesPoints) {
  // Covers the C++ locale without needing any locale installed on the machine. The std::locale
  // built below owns the facet and deletes it.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  // The C library keeps its own locale, which is set separately here. The result is null where
  // this one is not installed, and the C locale then stays as it was.
  const char* c_locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
  ZelnarSampleOptions settings;
  settings.analogue = 0x01;
  // One frame is enough here because kSeparator follows it: the length is measured as 2 + 14 = 16,
  // and the separator left at the end adds no record.
  ZelnarRun run = ConvertZelnarBytes(Concat(
      {ZelnarHeader(settings), F(Hex("00 00 01 05 02 03 FF F6 85 12 73 0C 10 02")), kSeparator}));
  // Both locales are put back before the checks, so a failed check cannot leave commas behind for
  // later tests in the process.
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  EXPECT_EQ(run.out, (Texts{"Sa,Sb,Dir,Mag,W,SoS,AbsT K,AIP1,",
                            "00,00,261,05.15,-00.10,340.66,294.52,+2.5000,"}));
  // Comes after the comparison, so a wrong result under the C++ locale is still reported as a
  // failure before the test is marked as skipped.
  if (!c_locale) GTEST_SKIP() << "de_DE.UTF-8 is not installed; only the C++ locale was checked";
}

TEST(ZelnarReader, AnOutputThatCannotBeCreatedIsAnError) {
  TempDir dir;
  const std::string path = dir.File("run1.bny");
  WriteBytes(path, Concat({kHead, F(kRecord1), F(kRecord2)}));
  // A directory takes the name of the ".log", which makes saving fail on a real file system
  // without injected faults.
  std::filesystem::create_directory(dir.File("run1.log"));
  LineList in, out, buffer;
  ConverterOutputs outputs = Outputs(path, in, out, buffer);
  ConversionAccount account;
  EXPECT_TRUE(HasReason(ErrorOf([&] { ConvertZelnarFile(path, outputs, account); }),
                        "Cannot create file " + dir.File("run1.log"), "Is a directory"));
  // The error surfaces after the framing here: both records are counted and their lines stay in
  // the list, although nothing could be saved. A create refused at once, as in the fault tests,
  // stops before the first record instead.
  EXPECT_EQ(account.records, 2);
  EXPECT_EQ(Lines(out), With(kAxisHeader, {kLine1, kLine2}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("run1.log")));
}

}  // namespace
