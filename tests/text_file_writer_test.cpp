/*
 * Drives the writer through its whole life: construct with a target path, append lines, then
 * commit or let it go out of scope. Lines go in by two routes, copied from a view or written
 * straight into the writer's own memory, and both have to give the same bytes with a CR LF after
 * each line. The cases place line ends on the edges of the buffers, and the folder is counted
 * afterwards to show that no draft stays. The last test covers targets that cannot be made.
 */
#include "common/text_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace {

// The sizes of the writer's blocks and of the stage where it makes lines,
// for lines that end on their edges.
constexpr std::size_t kBlock = std::size_t{2} << 20;
constexpr std::size_t kStage = std::size_t{64} << 10;

// One line to append, as it is given or written in place.
struct Line {
  std::string text;
  // True sends the text through AppendWritten, false through Append.
  bool in_place = false;
};

// Appends `line`; in place, the writer also stores scratch bytes past the
// end of the text, which must not become part of the file.
void AppendTo(TextFileWriter& writer, const Line& line) {
  if (!line.in_place) {
    // An empty line as a view of nothing, as an empty buffer gives it.
    writer.Append(line.text.empty() ? std::string_view() : std::string_view(line.text));
    return;
  }
  // Asks for eight bytes more than the text and fills them all, but returns the end of the text.
  // For "1A2B,275," that is room for 17 bytes with only 9 kept; the CR LF in the file is the
  // writer's own, not the one stored here.
  writer.AppendWritten(line.text.size() + 8, [&](char* out) {
    std::memcpy(out, line.text.data(), line.text.size());
    std::memcpy(out + line.text.size(), "\r\n######", 8);
    return out + line.text.size();
  });
}

std::vector<Line> ManyLines() {
  std::vector<Line> lines;
  // Lengths vary with i % 97, so line ends fall at shifting offsets, and every third line is
  // written in place to mix the two routes. With their CR LFs the lines come to over 24 million
  // bytes, more than eleven blocks.
  for (int i = 0; i < 400000; ++i)
    lines.push_back(
        {"line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '*'),
         i % 3 == 0});
  return lines;
}

// Counts the entries directly in the folder, so a draft beside the target would show as one too
// many.
std::size_t FilesIn(const TempDir& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

TEST(TextFileWriter, WritesEachLineAndACrLfExactly) {
  // The CR LF counts towards the edges: kBlock - 2 characters and their line end make exactly
  // 2097152 bytes, while kBlock - 1 leaves the CR as the last byte of one block and the LF as the
  // first of the next.
  struct {
    const char* name;
    std::vector<Line> lines;
  } cases[] = {
      {"no line", {}},
      {"short lines and an empty one", {{"STATUS,DIR,MAG,W,SOS"}, {""}, {"1A2B,275,", true}}},
      {"line ends inside a line are written as they are", {{"a\rb\nc\r\nd"}, {"\r\n", true}}},
      {"a line longer than a block", {{"before"}, {std::string(3 * kBlock + 5, 'x')}, {"after"}}},
      {"a line written in place longer than a block",
       {{"before"}, {std::string(kBlock + 1, 'w'), true}, {"after", true}}},
      {"a line that fills a block to its last byte",
       {{std::string(kBlock - 2, 'f')}, {"next"}, {"next", true}}},
      {"a CR LF split between two blocks", {{std::string(kBlock - 1, 's'), true}, {"next"}}},
      {"lines that fill the stage to its last byte and one past it",
       {{std::string(kStage - 2, 'a')}, {std::string(kStage - 3, 'b'), true}, {"c"}, {"d", true}}},
      {"many lines crossing many blocks", ManyLines()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("run1.log");
    std::string expected;
    {
      TextFileWriter writer(path);
      for (const Line& line : c.lines) {
        AppendTo(writer, line);
        expected += line.text + "\r\n";
      }
      // The size is taken before Commit, so it has to include bytes still held in memory, and the
      // CR LFs as well.
      EXPECT_EQ(writer.Size(), static_cast<std::int64_t>(expected.size()));
      EXPECT_EQ(writer.Target(), path);
      writer.Commit();
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a mismatch, and some
    // run to megabytes.
    EXPECT_TRUE(ReadText(path) == expected) << "the file differs from the lines";
    EXPECT_EQ(std::filesystem::file_size(path), expected.size());
    EXPECT_EQ(FilesIn(dir), 1u) << "a draft was left behind";
  }
}

TEST(TextFileWriter, ReplacesAnEarlierFileOnlyWhenCommitted) {
  struct {
    const char* name;
    bool earlier;
    std::vector<Line> lines;
  } cases[] = {
      {"no line, no earlier file", false, {}},
      {"a few lines, an earlier file", true, {{"a"}, {"b", true}}},
      {"many blocks, an earlier file", true, ManyLines()},
      {"many blocks, no earlier file", false, ManyLines()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("run1.log");
    if (c.earlier) WriteBytes(path, Hex("4F 4C 44 0D 0A"));  // "OLD\r\n"
    {
      // The scope ends without Commit, so the destructor has to drop the draft and leave the
      // target as it was, even after many blocks were appended.
      TextFileWriter writer(path);
      for (const Line& line : c.lines) AppendTo(writer, line);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.earlier);
    if (c.earlier) {
      EXPECT_EQ(ReadText(path), "OLD\r\n");
    }
    EXPECT_EQ(FilesIn(dir), c.earlier ? 1u : 0u) << "a draft was left behind";
  }
}

TEST(TextFileWriter, ATargetThatCannotBeMadeRaisesWithItsPath) {
  TempDir dir;
  const std::string in_missing_folder = dir.File("no/such/folder/run1.log");
  // The constructor alone has to raise here. If it did not, ErrorOf would give "(no error)", which
  // HasReason rejects.
  EXPECT_TRUE(HasReason(ErrorOf([&] { TextFileWriter writer(in_missing_folder); }),
                        "Cannot create file " + in_missing_folder, "No such file or directory"));
  const std::string folder = dir.File("taken.log");
  std::filesystem::create_directory(folder);
  // A folder already has the target's name. The error may come from any of the three calls, as
  // long as its message names the target.
  EXPECT_TRUE(HasReason(ErrorOf([&] {
                          TextFileWriter writer(folder);
                          writer.Append("x");
                          writer.Commit();
                        }),
                        "Cannot create file " + folder, "Is a directory"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
