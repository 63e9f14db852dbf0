#include "common/line_list.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cstring>
#include <filesystem>
#include <limits>

#include "common/app_error.h"
#include "test_support.h"

namespace {

// One append to a list: a text line, a text line written in place, a hex
// line, or many hex lines at once.
struct Step {
  enum What { kText, kWritten, kHex, kHexLines } what;
  std::size_t width;
  char separator;
  std::size_t lines;
};

Step TextLine() { return {Step::kText, 0, ' ', 1}; }
Step WrittenLine() { return {Step::kWritten, 0, ' ', 1}; }

// Appends `text` in place, the way the number writers do it: storing a few
// bytes past the end of the text, which must not become part of the line.
void AppendInPlace(LineList& list, const std::string& text) {
  list.AppendWritten(text.size() + 8, [&](char* out) {
    std::memcpy(out, text.data(), text.size());
    std::memcpy(out + text.size(), "\r\n#####", 8);
    return out + text.size();
  });
}
Step HexLine(std::size_t width, char separator = ' ') { return {Step::kHex, width, separator, 1}; }
Step HexLines(std::size_t width, std::size_t lines, char separator = ' ') {
  return {Step::kHexLines, width, separator, lines};
}

// Bytes that differ from line to line.
std::vector<std::uint8_t> LineBytes(std::size_t width, std::size_t line) {
  std::vector<std::uint8_t> bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(line * 7 + i * 13);
  return bytes;
}

std::string HexText(const std::vector<std::uint8_t>& bytes, char separator) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) text += {digits[byte >> 4], digits[byte & 15], separator};
  return text;
}

// Appends `step` to `list`, and the lines it gives to `expected`.
void Apply(const Step& step, LineList& list, std::vector<std::string>& expected) {
  std::size_t line = expected.size();
  if (step.what == Step::kText) {
    std::string text = "text " + std::to_string(line);
    list.Append(text);
    expected.push_back(text);
    return;
  }
  if (step.what == Step::kWritten) {
    std::string text = "written " + std::to_string(line);
    AppendInPlace(list, text);
    expected.push_back(text);
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < step.lines; ++i) {
    std::vector<std::uint8_t> one = LineBytes(step.width, line + i);
    bytes.insert(bytes.end(), one.begin(), one.end());
    lines.push_back(HexText(one, step.separator));
  }
  if (step.what == Step::kHex) {
    list.AppendHex(bytes, step.separator);
  } else {
    bytes.insert(bytes.end(), step.width - 1, 0xEE);  // short of a line: left out
    list.AppendHexLines(bytes, step.width, step.separator);
  }
  expected.insert(expected.end(), lines.begin(), lines.end());
}

TEST(LineList, AppendGetAndOutOfRange) {
  LineList list;
  list.Append("first");
  list.Append("");
  list.Append("third");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"first", "", "third"}));
  EXPECT_EQ(list.Get(3), "");
  EXPECT_EQ(list.Get(-1), "");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Get(0), "");
}

TEST(LineList, GetCutsLongLinesButReadAndSaveKeepThem) {
  TempDir dir;
  LineList list;
  std::string long_line(10000, 'x');
  long_line[9999] = 'y';
  list.Append(long_line);
  EXPECT_EQ(list.Get(0).size(), LineList::kMaxGet);
  EXPECT_EQ(list.Length(0), 10000);
  char tail[8];
  ASSERT_EQ(list.Read(0, 9996, tail, sizeof tail), 4u);
  EXPECT_EQ(std::string(tail, 4), "xxxy");
  list.SaveToFile(dir.File("long.log"));
  EXPECT_EQ(ReadText(dir.File("long.log")), long_line + "\r\n");
}

TEST(LineList, HexLinesRenderTheirBytes) {
  LineList list;
  list.AppendHex(Hex("01 AB FF"), ' ');
  list.AppendHex(Hex("B1 B1 2B"), ',');
  list.AppendHex({}, ',');
  list.Append("text");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"01 AB FF ", "B1,B1,2B,", "", "text"}));
  EXPECT_EQ(list.Length(0), 9);
  char middle[4];
  ASSERT_EQ(list.Read(1, 4, middle, sizeof middle), 4u);
  EXPECT_EQ(std::string(middle, 4), "1,2B");
}

// Enough lines for many storage blocks and several index blocks, with hex
// lines among the text that each keep an index entry of their own.
TEST(LineList, LinesSpanningBlocksSurviveIntact) {
  TempDir dir;
  LineList list;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 500000; ++i) {
    if (i % 10 == 5) {
      Apply(HexLine(i % 4 + 1, i % 20 == 5 ? ',' : ' '), list, expected);
      continue;
    }
    expected.push_back(std::string(i % 97, static_cast<char>('a' + i % 26)) + std::to_string(i));
    if (i % 2 == 0)
      list.Append(expected.back());
    else
      AppendInPlace(list, expected.back());
  }
  EXPECT_EQ(Lines(list), expected);
  list.SaveToFile(dir.File("many.log"));
  EXPECT_EQ(ReadText(dir.File("many.log")), CrLfText(expected));
}

TEST(LineList, EqualWidthHexLinesFormRunsInMixedLists) {
  struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"equal lines start a run and extend it", {HexLine(3), HexLine(3), HexLine(3), HexLine(3)}},
      {"a text line breaks a run",
       {HexLine(3), HexLine(3), TextLine(), HexLine(3), HexLine(3), TextLine()}},
      {"a new width breaks a run", {HexLine(3), HexLine(3), HexLine(2), HexLine(3), HexLine(3)}},
      {"a line of a new width starts the next run",
       {HexLine(3), HexLine(3), HexLine(2), HexLine(2), HexLine(2)}},
      {"a new separator breaks a run",
       {HexLine(3), HexLine(3, ','), HexLine(3, ','), HexLine(3), TextLine()}},
      {"empty hex lines stay apart",
       {HexLine(0), HexLine(0), HexLine(1), HexLine(0), HexLine(1), HexLine(1)}},
      {"lines at once continue single lines and the other way",
       {HexLine(16, ','), HexLines(16, 3, ','), HexLine(16, ','), HexLine(5, ','),
        HexLines(5, 2, ','), TextLine(), HexLines(5, 2, ','), HexLines(4, 1, ',')}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    LineList list;
    std::vector<std::string> expected;
    for (const Step& step : c.steps) Apply(step, list, expected);
    EXPECT_EQ(Lines(list), expected) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(list.Length(static_cast<std::int64_t>(i)),
                static_cast<std::int64_t>(expected[i].size()))
          << c.name << ", line " << i;
    list.SaveToFile(dir.File("mixed.log"));
    EXPECT_EQ(ReadText(dir.File("mixed.log")), CrLfText(expected)) << c.name;
  }
}

// Runs of 7-byte lines straddle the ends of storage blocks; text lines and
// lines of another width break them now and then.
TEST(LineList, HexRunsCrossBlockBoundaries) {
  TempDir dir;
  LineList list;
  std::vector<std::string> expected;
  while (expected.size() < 800000) {
    std::size_t line = expected.size();
    if (line % 100000 == 99999)
      Apply(TextLine(), list, expected);
    else if (line % 100000 == 50000)
      Apply(HexLines(5, 1000), list, expected);
    else
      Apply(HexLine(7), list, expected);
  }
  EXPECT_EQ(Lines(list), expected);
  char tail[32];
  std::int64_t last = list.Count() - 1;
  ASSERT_EQ(list.Read(last, 3, tail, sizeof tail), expected.back().size() - 3);
  EXPECT_EQ(std::string(tail, expected.back().size() - 3), expected.back().substr(3));
  list.SaveToFile(dir.File("runs.log"));
  EXPECT_EQ(ReadText(dir.File("runs.log")), CrLfText(expected));
}

TEST(LineList, EqualWidthHexLinesTakeNoIndex) {
  LineList list;
  const std::uint8_t byte = 0xAB;
  for (int i = 0; i < 2000000; ++i) list.AppendHex({&byte, 1}, ' ');
  ASSERT_EQ(list.Count(), 2000000);
  EXPECT_EQ(list.Get(1999999), "AB ");
  // One byte a line, and no index entry beside it.
  EXPECT_LT(list.MemoryUsed(), 3u * 2000000);
}

TEST(LineList, LoadSplitsAtCrLfLfAndCr) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf and no final end", "a\nb", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"nul and binary bytes", std::string("x\0y\xBA\r\nz", 7), {std::string("x\0y\xBA", 4), "z"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.File("in.txt");
    WriteBytes(path, {c.bytes.begin(), c.bytes.end()});
    LineList list;
    list.Append("old");
    list.LoadFromFile(path);
    EXPECT_EQ(Lines(list), c.lines) << c.name;
  }
}

TEST(LineList, LoadHandlesCrLfSplitAcrossReads) {
  TempDir dir;
  // The CR is the last byte of the first 1 MiB read, the LF the first of the next.
  std::string bytes(1 << 20, 'a');
  bytes[(1 << 20) - 1] = '\r';
  bytes += "\nlast";
  WriteBytes(dir.File("split.txt"), {bytes.begin(), bytes.end()});
  LineList list;
  list.LoadFromFile(dir.File("split.txt"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Length(0), (1 << 20) - 1);
  EXPECT_EQ(list.Get(1), "last");
}

TEST(LineList, LoadOfAMissingFileRaisesAndKeepsTheList) {
  TempDir dir;
  LineList list;
  list.Append("kept");
  std::string path = dir.File("missing.bny");
  EXPECT_EQ(ErrorOf([&] { list.LoadFromFile(path); }), "Cannot open file " + path);
  EXPECT_EQ(Lines(list), std::vector<std::string>{"kept"});
}

TEST(LineList, SaveWritesCrLfAndReplaces) {
  TempDir dir;
  std::string path = dir.File("out.log");
  WriteBytes(path, Hex("00 11 22 33 44 55 66 77 88 99"));
  LineList list;
  list.Append("STATUS,DIR,MAG,W,SOS");
  list.Append("1A2B,275,12.34,-0.12,343.21,");
  list.SaveToFile(path);
  EXPECT_EQ(ReadText(path), "STATUS,DIR,MAG,W,SOS\r\n1A2B,275,12.34,-0.12,343.21,\r\n");
  LineList empty;
  empty.SaveToFile(path);
  EXPECT_EQ(ReadText(path), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(LineList, SaveThatCannotCreateRaisesWithThePath) {
  TempDir dir;
  LineList list;
  list.Append("x");
  std::string in_missing_folder = dir.File("no/such/folder/out.log");
  EXPECT_TRUE(HasReason(ErrorOf([&] { list.SaveToFile(in_missing_folder); }),
                        "Cannot create file " + in_missing_folder, "No such file or directory"));
  std::string folder = dir.File("taken.log");
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(HasReason(ErrorOf([&] { list.SaveToFile(folder); }), "Cannot create file " + folder,
                        "Is a directory"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

#ifndef _WIN32
TEST(LineList, SaveThatFailsPartWayKeepsTheEarlierFile) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  WriteBytes(path, Hex("4F 4C 44"));  // "OLD"
  LineList list;
  for (int i = 0; i < 100000; ++i)
    list.Append("a line of converted text, long enough to fill a disk");

  // A file size limit makes the write fail part-way, as a full disk would.
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit limit = previous;
  limit.rlim_cur = 64 * 1024;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string error = ErrorOf([&] { list.SaveToFile(path); });
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error, "Cannot write file " + path + " (File too large)");
  EXPECT_EQ(ReadText(path), "OLD");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
#endif

// A save begun before the lines are appended gives what a save at the end
// gives: over many blocks, with lines from before it began, and when a hex
// line makes it fall back to the plain way.
TEST(LineList, BackgroundSaveMatchesAPlainSave) {
  TempDir dir;
  for (bool with_hex : {false, true}) {
    std::string streamed = dir.File(with_hex ? "streamed-hex.log" : "streamed.log");
    LineList list;
    list.Append("before the save began");
    list.BeginSave(streamed);
    for (int i = 0; i < 600000; ++i) {
      std::string line =
          "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 31), '*');
      if (i % 3 == 0)
        AppendInPlace(list, line);
      else
        list.Append(line);
      if (with_hex && i == 300000) list.AppendHex(Hex("BA BA 01"), ' ');
    }
    EXPECT_FALSE(std::filesystem::exists(streamed));
    list.FinishSave();
    list.SaveToFile(dir.File("plain.log"));
    EXPECT_GT(std::filesystem::file_size(dir.File("plain.log")), 3u * (4u << 20));
    EXPECT_TRUE(ReadText(streamed) == ReadText(dir.File("plain.log"))) << with_hex;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

TEST(LineList, CancelledBackgroundSaveLeavesTheEarlierFile) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  WriteBytes(path, Hex("4F 4C 44"));
  LineList list;
  list.BeginSave(path);
  for (int i = 0; i < 400000; ++i) list.Append("a converted line that fills several blocks");
  list.CancelSave();
  EXPECT_EQ(ReadText(path), "OLD");
  list.BeginSave(path);
  list.Clear();  // clearing drops a save too
  EXPECT_EQ(ReadText(path), "OLD");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(LineList, CapacityRefusesLinesAndKeepsWhatWasThere) {
  LineList list;
  list.SetCapacity(64);
  list.Append("0123456789");
  EXPECT_EQ(ErrorOf([&] { list.Append(std::string(100, 'x')); }), "RichEdit line insertion error");
  EXPECT_EQ(ErrorOf([&] { AppendInPlace(list, std::string(48, 'y')); }),
            "RichEdit line insertion error");
  EXPECT_EQ(Lines(list), std::vector<std::string>{"0123456789"});
  // A line written in place is measured by what it wrote, not by the room
  // it asked for: 12 + 5 bytes before, 42 + 5 for this one, 64 in all.
  AppendInPlace(list, std::string(40, 'z'));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"0123456789", std::string(40, 'z')}));
}

// Whichever append the capacity stops, the lines before it stay as they
// were, and the list goes on from there once it has room.
TEST(LineList, ARefusedAppendChangesNothing) {
  const std::vector<Step> steps = {TextLine(), HexLine(16),  HexLine(16),    HexLine(16),
                                   HexLine(4), TextLine(),   HexLines(4, 3), HexLine(4),
                                   HexLine(0), HexLine(9),   HexLines(9, 2), WrittenLine(),
                                   TextLine(), WrittenLine()};
  for (std::uint64_t capacity = 0; capacity < 250; ++capacity) {
    LineList list;
    list.SetCapacity(capacity);
    std::vector<std::string> expected;
    std::size_t done = 0;
    try {
      for (; done < steps.size(); ++done) Apply(steps[done], list, expected);
    } catch (const AppError& error) {
      EXPECT_STREQ(error.what(), "RichEdit line insertion error");
    }
    ASSERT_EQ(Lines(list), expected) << "capacity " << capacity;
    list.SetCapacity(std::numeric_limits<std::uint64_t>::max());
    for (; done < steps.size(); ++done) Apply(steps[done], list, expected);
    ASSERT_EQ(Lines(list), expected) << "capacity " << capacity;
  }
}

// The index addresses 256 GiB of storage; no capacity lets a list grow past
// that. The lines are never read: the refusal comes before any copy.
TEST(LineList, StorageBeyondWhatTheIndexAddressesIsRefused) {
  LineList list;
  list.SetCapacity(std::numeric_limits<std::uint64_t>::max());
  list.Append("kept");
  list.AppendHex(Hex("01 02"), ' ');
  const std::uint64_t memory = list.MemoryUsed();
  constexpr std::size_t kBeyond = std::size_t{1} << 38;
  static const std::uint8_t bytes[1] = {};
  std::string_view text(reinterpret_cast<const char*>(bytes), kBeyond);
  std::span<const std::uint8_t> hex(bytes, kBeyond);
  EXPECT_EQ(ErrorOf([&] { list.Append(text); }), "RichEdit line insertion error");
  EXPECT_EQ(ErrorOf([&] { list.AppendHex(hex, ' '); }), "RichEdit line insertion error");
  EXPECT_EQ(ErrorOf([&] { list.AppendHexLines(hex, 2, ' '); }), "RichEdit line insertion error");
  EXPECT_EQ(ErrorOf([&] { list.AppendHexLines(hex.first(kBeyond - 8), 2, ' '); }),
            "RichEdit line insertion error");
  EXPECT_EQ(list.MemoryUsed(), memory);
  list.AppendHex(Hex("03 04"), ' ');
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"kept", "01 02 ", "03 04 "}));
}

}  // namespace
