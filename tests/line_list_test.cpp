#include "common/line_list.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>

#include "common/app_error.h"
#include "test_support.h"

namespace {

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

TEST(LineList, LinesSpanningBlocksSurviveIntact) {
  TempDir dir;
  LineList list;
  std::vector<std::string> expected;
  for (int i = 0; i < 40000; ++i) {
    expected.push_back(std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) +
                       std::to_string(i));
    list.Append(expected.back());
  }
  EXPECT_EQ(Lines(list), expected);
  list.SaveToFile(dir.File("many.log"));
  EXPECT_EQ(ReadText(dir.File("many.log")), CrLfText(expected));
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
  EXPECT_EQ(ErrorOf([&] { list.SaveToFile(in_missing_folder); }), "Cannot create file " + in_missing_folder);
  std::string folder = dir.File("taken.log");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(ErrorOf([&] { list.SaveToFile(folder); }), "Cannot create file " + folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

#ifndef _WIN32
TEST(LineList, SaveThatFailsPartWayKeepsTheEarlierFile) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  WriteBytes(path, Hex("4F 4C 44"));  // "OLD"
  LineList list;
  for (int i = 0; i < 100000; ++i) list.Append("a line of converted text, long enough to fill a disk");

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

  EXPECT_EQ(error, "Cannot write file " + path);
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
      list.Append("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 31), '*'));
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
  EXPECT_EQ(Lines(list), std::vector<std::string>{"0123456789"});
}

}  // namespace
