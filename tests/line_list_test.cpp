/*
 * Exercises LineList by comparing what it gives back with lines worked out separately. Many tests
 * build a std::vector of expected strings beside the list, then compare it with Lines(), and
 * several also save the list and compare the file's bytes with the same strings ended by CR LF.
 * Step and Apply drive the mixed cases: a table of steps is appended to the list and to the
 * expected lines together, so the two must start out equal. The other tests take lines from files
 * through ViewedFile or from a LineSource, check lengths and partial reads, and force failures in
 * loading, saving and capacity to see what the list and the disk still hold.
 */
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
#include "common/viewed_file.h"
#include "test_support.h"

namespace {

// One append to a list: a text line, a text line written in place, a hex
// line, or many hex lines at once.
struct Step {
  // The kind decides which of the other fields count: Apply reads width, separator and lines for
  // the two hex kinds alone, and handles those two alike, with kHex being a step of one line.
  enum What { kText, kWritten, kHex, kHexLines } what;
  // Bytes in a hex line, not characters: a width of 3 gives 9 characters, and 0 gives an empty
  // line.
  std::size_t width;
  char separator;
  std::size_t lines;
};

Step TextLine() { return {Step::kText, 0, ' ', 1}; }
Step WrittenLine() { return {Step::kWritten, 0, ' ', 1}; }

// Appends `text` in place, the way the number writers do it: storing a few
// bytes past the end of the text, which must not become part of the line.
void AppendInPlace(LineList& list, const std::string& text) {
  // Asks for 8 bytes more than the text needs, which is the room the second memcpy fills. A larger
  // tail would need a larger request here.
  list.AppendWritten(text.size() + 8, [&](char* out) {
    std::memcpy(out, text.data(), text.size());
    // Eight bytes: CR, LF, five '#' and the literal's own terminating NUL. If the list took the
    // line's end from anything but the returned pointer, a stray line end or '#' would show up in
    // the comparisons.
    std::memcpy(out + text.size(), "\r\n#####", 8);
    // The returned pointer sets the length of the line, whatever was stored after it.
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
  // The separator follows each byte, the last one included: 01 AB with ',' becomes "01,AB,". A
  // line of n bytes is therefore 3n characters, and no bytes give an empty string.
  for (std::uint8_t byte : bytes) text += {digits[byte >> 4], digits[byte & 15], separator};
  return text;
}

// Appends `step` to `list`, and the lines it gives to `expected`.
void Apply(const Step& step, LineList& list, std::vector<std::string>& expected) {
  // The number is taken from the expected lines before any is added, so the loop below must add i
  // itself.
  std::size_t line = expected.size();
  if (step.what == Step::kText) {
    std::string text = "text " + std::to_string(line);
    // The list goes first: if it throws, nothing has been added to `expected`, and the two still
    // match. ARefusedAppendChangesNothing depends on this order in all three branches.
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
  // A line at a time: a refused line leaves those before it.
  for (std::size_t i = 0; i < step.lines; ++i) {
    const std::vector<std::uint8_t> bytes = LineBytes(step.width, line + i);
    list.AppendHex(bytes, step.separator);
    expected.push_back(HexText(bytes, step.separator));
  }
}

// Lines that a source makes when asked: here the number of the line.
class NumberLines : public LineSource {
 public:
  std::int64_t Length(std::int64_t line) const override {
    return static_cast<std::int64_t>(std::to_string(line).size());
  }
  std::size_t Read(std::int64_t line, std::int64_t from, char* out,
                   std::size_t capacity) const override {
    std::string text = std::to_string(line);
    // Without this, a start past the end would make the unsigned subtraction below wrap round to a
    // huge count.
    if (from >= static_cast<std::int64_t>(text.size())) return 0;
    std::size_t take = std::min(capacity, text.size() - static_cast<std::size_t>(from));
    std::memcpy(out, text.data() + from, take);
    return take;
  }
};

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
  // A different last character shows that the partial read below reaches the real end of the line
  // and not just some place among the x's.
  long_line[9999] = 'y';
  list.Append(long_line);
  EXPECT_EQ(list.Get(0).size(), LineList::kMaxGet);
  EXPECT_EQ(list.Length(0), 10000);
  char tail[8];
  // The buffer has room for 8, but only 10000 - 9996 = 4 bytes are left, and the result is the
  // count actually copied.
  ASSERT_EQ(list.Read(0, 9996, tail, sizeof tail), 4u);
  EXPECT_EQ(std::string(tail, 4), "xxxy");
  SaveLines(list, dir.File("long.log"));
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
  // Offsets count characters of the rendered text "B1,B1,2B,", not bytes of data. Offset 4 is the
  // second digit of the second byte, so a read may start in the middle of a byte.
  ASSERT_EQ(list.Read(1, 4, middle, sizeof middle), 4u);
  EXPECT_EQ(std::string(middle, 4), "1,2B");
}

// Many lines of every length, with hex lines among the text.
TEST(LineList, LinesSpanningBlocksSurviveIntact) {
  TempDir dir;
  LineList list;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < 500000; ++i) {
    if (i % 10 == 5) {
      Apply(HexLine(i % 4 + 1, i % 20 == 5 ? ',' : ' '), list, expected);
      continue;
    }
    // The prefix is 0 to 96 letters long and the number makes each line unique: 97 gives "97", 100
    // gives "www100".
    expected.push_back(std::string(i % 97, static_cast<char>('a' + i % 26)) + std::to_string(i));
    if (i % 2 == 0)
      list.Append(expected.back());
    else
      AppendInPlace(list, expected.back());
  }
  EXPECT_EQ(Lines(list), expected);
  SaveLines(list, dir.File("many.log"));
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
  // One folder serves all the cases, so each save after the first also has to replace the file of
  // the case before.
  TempDir dir;
  for (const auto& c : cases) {
    LineList list;
    std::vector<std::string> expected;
    for (const Step& step : c.steps) Apply(step, list, expected);
    EXPECT_EQ(Lines(list), expected) << c.name;
    // Lengths are checked apart from the texts, since a wrong length could go unnoticed where the
    // text is cut at its true end.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(list.Length(static_cast<std::int64_t>(i)),
                static_cast<std::int64_t>(expected[i].size()))
          << c.name << ", line " << i;
    SaveLines(list, dir.File("mixed.log"));
    EXPECT_EQ(ReadText(dir.File("mixed.log")), CrLfText(expected)) << c.name;
  }
}

// Long runs of 7-byte hex lines; text lines and lines of another width
// break them now and then.
TEST(LineList, HexRunsCrossBlockBoundaries) {
  TempDir dir;
  LineList list;
  std::vector<std::string> expected;
  // The size is the counter because a step may add 1 line or 1000: at 50000 a batch of 5-byte
  // lines takes the count to 51000. The loop ends at exactly 800000, with a text line as the last.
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
  // The last line is "text 799999", 11 characters, so a read from 3 gives the 8 characters "t
  // 799999" although the buffer holds 32.
  ASSERT_EQ(list.Read(last, 3, tail, sizeof tail), expected.back().size() - 3);
  EXPECT_EQ(std::string(tail, expected.back().size() - 3), expected.back().substr(3));
  SaveLines(list, dir.File("runs.log"));
  EXPECT_EQ(ReadText(dir.File("runs.log")), CrLfText(expected));
}

// Lines of a file, and lines of a source appended one at a time as the
// converters append them, take no memory of their own.
TEST(LineList, MemoryStaysBoundedWhateverTheNumberOfFileLines) {
  TempDir dir;
  WriteBytes(dir.File("in.dat"), std::vector<std::uint8_t>(1 << 20, 0xAB));
  auto file = std::make_shared<ViewedFile>(dir.File("in.dat"));
  auto numbers = std::make_shared<NumberLines>();
  LineList list;
  list.Append("header");
  // Each chunk covers 65536 bytes, which is 4096 lines of 16, and starts where the one before
  // ended. Sixteen of them cover the 1 MiB file with 65536 lines.
  for (int chunk = 0; chunk < 16; ++chunk)
    list.AppendFileHex(file, std::int64_t{chunk} << 16, 1 << 16, 16, ',');
  for (std::int64_t line = 0; line < 2000000; ++line) list.AppendSource(numbers, line, 1);
  ASSERT_EQ(list.Count(), 1 + (1 << 16) + 2000000);
  EXPECT_EQ(list.Get(0), "header");
  EXPECT_EQ(list.Get(1 << 16), HexText(std::vector<std::uint8_t>(16, 0xAB), ','));
  EXPECT_EQ(list.Get(1 + (1 << 16)), "0");
  EXPECT_EQ(list.Get(list.Count() - 1), "1999999");
  // 64 KiB for 2065537 lines is less than one byte for every 31 of them, so the list cannot keep
  // even a small entry per line: appends that go on from the last one have to join it.
  EXPECT_LT(list.MemoryUsed(), 64u << 10);
}

TEST(LineList, ACrLfInsideAnAppendedLineEndsALineThere) {
  LineList list;
  list.Append("a\r\nb");
  // Only the pair CR LF ends a line in Append. A lone CR or LF stays in the text, unlike in
  // LoadFromFile, which splits at either.
  list.Append("c\rd\ne\r");
  // The pair ends one empty line and begins another, so this append adds two lines.
  list.Append("\r\n");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c\rd\ne\r", "", ""}));
}

TEST(LineList, FileHexLinesShowTheBytesTheFileHoldsWhenRead) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 11);
  WriteBytes(dir.File("in.dat"), bytes);
  auto file = std::make_shared<ViewedFile>(dir.File("in.dat"));
  LineList list;
  list.Append("before");
  // Two appends of full lines make one run; the last line holds the rest.
  list.AppendFileHex(file, 0, 16, 16, ',');
  // Bytes 16 to 39 give one full line and one of 8 bytes. A short line like that can only be the
  // last of its append.
  list.AppendFileHex(file, 16, 24, 16, ',');
  list.AppendHex({}, ',');
  std::vector<std::string> expected = {"before"};
  for (std::size_t at = 0; at < 40; at += 16)
    expected.push_back(
        HexText({bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at + 16, 40))},
                ','));
  expected.push_back("");
  EXPECT_EQ(Lines(list), expected);
  EXPECT_EQ(list.Length(3), 24);
  char middle[5];
  ASSERT_EQ(list.Read(2, 3, middle, sizeof middle), 5u);
  EXPECT_EQ(std::string(middle, 5), expected[2].substr(3, 5));
  SaveLines(list, dir.File("in.log"));
  EXPECT_EQ(ReadText(dir.File("in.log")), CrLfText(expected));

  // A file that shrinks, or goes, after the lines were made only shows
  // fewer bytes.
  LineList fresh;
  fresh.AppendFileHex(std::make_shared<ViewedFile>(dir.File("in.dat")), 0, 40, 16, ',');
  std::filesystem::resize_file(dir.File("in.dat"), 20);
  EXPECT_EQ(fresh.Get(1), HexText({bytes.begin() + 16, bytes.begin() + 20}, ','));
  EXPECT_EQ(fresh.Get(2), "");
  LineList gone;
  gone.AppendFileHex(std::make_shared<ViewedFile>(dir.File("missing.dat")), 0, 40, 16, ',');
  // The number of lines follows from the size given to the append, 40 bytes at 16 a line, and not
  // from the file. A missing file therefore leaves three empty lines and raises nothing.
  EXPECT_EQ(gone.Count(), 3);
  EXPECT_EQ(gone.Get(0), "");
}

// Lines of a file noted with its stamp read as before while it is that
// file; once it has changed, whatever changed, the list is one line that
// says so, and the file gives no byte.
TEST(LineList, TheLinesOfAFileChangedSinceItsStampAreOneLineThatSaysSo) {
  for (FileChange change : {FileChange::kSameSizeNewTime, FileChange::kOtherSize,
                            FileChange::kOtherFile, FileChange::kGone}) {
    SCOPED_TRACE(static_cast<int>(change));
    TempDir dir;
    const std::string path = dir.File("in.dat");
    std::vector<std::uint8_t> bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    WriteBytes(path, bytes);
    // The stamp has to be taken after the file is written and before it is changed, as it is what
    // later states of the file are compared with.
    auto file = std::make_shared<ViewedFile>(path, FileStamp::Of(path));
    LineList list;
    list.Append("before");
    list.AppendFileHex(file, 0, 40, 16, ',');
    ASSERT_TRUE(list.Check());
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(1), HexText({bytes.begin(), bytes.begin() + 16}, ','));

    if (!ChangeFile(path, change, std::vector<std::uint8_t>(40, 0x5A))) {
      // Windows keeps a file that is open from being replaced or removed.
      EXPECT_TRUE(kWindows);
      continue;
    }
    // The message takes the place of the whole list, "before" included, though that line did not
    // come from the file.
    EXPECT_FALSE(list.Check());
    EXPECT_EQ(
        Lines(list),
        (std::vector<std::string>{"in.dat has changed since it was converted: convert it again"}));
    std::uint8_t read[8];
    EXPECT_EQ(file->Read(0, read, sizeof read), 0);
  }
}

TEST(LineList, SourceLinesComeFromTheirSourceAmongOthers) {
  auto numbers = std::make_shared<NumberLines>();
  LineList list;
  list.AppendSource(numbers, 10, 2);
  list.AppendSource(numbers, 12, 1);  // goes on: one segment
  list.Append("text");
  // 998 does not follow 12, and a text line lies between. The lines of this one append differ in
  // length, 3 characters for 998 and 4 for 1000, so a length has to be asked of the source line by
  // line.
  list.AppendSource(numbers, 998, 3);
  EXPECT_EQ(Lines(list),
            (std::vector<std::string>{"10", "11", "12", "text", "998", "999", "1000"}));
  EXPECT_EQ(list.Length(6), 4);
}

TEST(LineList, LoadOfTheFirstLinesCutsThemWhereGetWould) {
  TempDir dir;
  std::string bytes = "one\r\n" + std::string(10000, 'x') + "\ntwo\nthree\n";
  WriteBytes(dir.File("in.txt"), {bytes.begin(), bytes.end()});
  LineList list;
  // Three lines are asked for, so "three" is left out. The long line counts as one and is cut to
  // kMaxGet, and loading goes on after its real end.
  list.LoadFromFile(dir.File("in.txt"), 3);
  EXPECT_EQ(Lines(list),
            (std::vector<std::string>{"one", std::string(LineList::kMaxGet, 'x'), "two"}));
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
    // A line already there shows that loading replaces the list. For the empty file that means no
    // lines at all, not one empty line.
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
  // If the CR and the LF were taken as two ends because they came in different reads, an empty
  // line would stand between the two and the count would be 3.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Length(0), (1 << 20) - 1);
  EXPECT_EQ(list.Get(1), "last");
}

TEST(LineList, LoadOfAMissingFileRaisesAndKeepsTheList) {
  TempDir dir;
  LineList list;
  list.Append("kept");
  std::string path = dir.File("missing.bny");
  EXPECT_TRUE(HasReason(ErrorOf([&] { list.LoadFromFile(path); }), "Cannot open file " + path,
                        "No such file or directory"));
  EXPECT_EQ(Lines(list), std::vector<std::string>{"kept"});
}

TEST(LineList, SaveWritesCrLfAndReplaces) {
  TempDir dir;
  std::string path = dir.File("out.log");
  WriteBytes(path, Hex("00 11 22 33 44 55 66 77 88 99"));
  LineList list;
  list.Append("STATUS,DIR,MAG,W,SOS");
  list.Append("1A2B,275,12.34,-0.12,343.21,");
  SaveLines(list, path);
  EXPECT_EQ(ReadText(path), "STATUS,DIR,MAG,W,SOS\r\n1A2B,275,12.34,-0.12,343.21,\r\n");
  LineList empty;
  // A list without lines gives a file of no bytes, and the earlier, longer content must be gone.
  SaveLines(empty, path);
  EXPECT_EQ(ReadText(path), "");
  // The target is the only entry left in the folder, so a save may not leave a helper file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(LineList, SaveThatCannotCreateRaisesWithThePath) {
  TempDir dir;
  LineList list;
  list.Append("x");
  std::string in_missing_folder = dir.File("no/such/folder/out.log");
  EXPECT_TRUE(HasReason(ErrorOf([&] { SaveLines(list, in_missing_folder); }),
                        "Cannot create file " + in_missing_folder, "No such file or directory"));
  std::string folder = dir.File("taken.log");
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(HasReason(ErrorOf([&] { SaveLines(list, folder); }), "Cannot create file " + folder,
                        "Is a directory"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

#ifndef _WIN32
TEST(LineList, SaveThatFailsPartWayKeepsTheEarlierFile) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  WriteBytes(path, Hex("4F 4C 44"));  // "OLD"
  LineList list;
  // Each line takes 54 bytes with its CR LF, about 5.4 MB in all, far beyond the 64 KiB limit set
  // below.
  for (int i = 0; i < 100000; ++i)
    list.Append("a line of converted text, long enough to fill a disk");

  // A file size limit makes the write fail part-way, as a full disk would.
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit limit = previous;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards without special rights.
  limit.rlim_cur = 64 * 1024;
  // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead, so
  // this must come before the limit is set.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string error = ErrorOf([&] { SaveLines(list, path); });
  // The limit is lifted before anything is checked, so that it cannot affect the later tests in
  // this process when a check fails.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(error, "Cannot write file " + path + " (File too large)");
  EXPECT_EQ(ReadText(path), "OLD");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
#endif

TEST(LineList, CapacityRefusesLinesAndKeepsWhatWasThere) {
  LineList list;
  list.SetCapacity(64);
  list.Append("0123456789");
  EXPECT_EQ(ErrorOf([&] { list.Append(std::string(100, 'x')); }), "RichEdit line insertion error");
  // One byte too many: 12 bytes are in use, and 51 with CR LF make 65 of 64.
  EXPECT_EQ(ErrorOf([&] { AppendInPlace(list, std::string(51, 'y')); }),
            "RichEdit line insertion error");
  EXPECT_EQ(Lines(list), std::vector<std::string>{"0123456789"});
  // A line written in place is measured by what it wrote, not by the room
  // it asked for: 12 bytes before, 50 and its CR LF for this one, 64 in all.
  AppendInPlace(list, std::string(50, 'z'));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"0123456789", std::string(50, 'z')}));
}

// Whichever append the capacity stops, the lines before it stay as they
// were, and the list goes on from there once it has room.
TEST(LineList, ARefusedAppendChangesNothing) {
  const std::vector<Step> steps = {TextLine(), HexLine(16),  HexLine(16),    HexLine(16),
                                   HexLine(4), TextLine(),   HexLines(4, 3), HexLine(4),
                                   HexLine(0), HexLine(9),   HexLines(9, 2), WrittenLine(),
                                   TextLine(), WrittenLine()};
  // Trying each capacity in turn moves the refusal through the steps. With 0 even the first line
  // is refused, and the list must stay empty.
  for (std::uint64_t capacity = 0; capacity < 250; ++capacity) {
    LineList list;
    list.SetCapacity(capacity);
    std::vector<std::string> expected;
    // Lives outside the try so that it still names the refused step after the exception, which
    // leaves the loop before `done` is raised.
    std::size_t done = 0;
    try {
      for (; done < steps.size(); ++done) Apply(steps[done], list, expected);
    } catch (const AppError& error) {
      EXPECT_STREQ(error.what(), "RichEdit line insertion error");
    }
    ASSERT_EQ(Lines(list), expected) << "capacity " << capacity;
    list.SetCapacity(std::numeric_limits<std::uint64_t>::max());
    // Starts again with the refused step as a whole. If a step of three hex lines stopped after
    // its first, that line stays and three more follow, in the list and in `expected` alike.
    for (; done < steps.size(); ++done) Apply(steps[done], list, expected);
    ASSERT_EQ(Lines(list), expected) << "capacity " << capacity;
  }
}

}  // namespace
