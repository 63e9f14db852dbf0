// What both inspector windows decide alike: the choices and the status line
// they give, "Go to" input, the tables' rows, the hex rows and the plot.

#include "inspection/inspection.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "exploration/record_map.h"
#include "inspection/hex_rows.h"
#include "inspection/inspector_tables.h"
#include "inspection/plot_view.h"
#include "test_support.h"
#include "veltrane/veltrane_format.h"
#include "veltrane_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Shown = Inspection::Shown;

// Mixed Veltrane kinds with the stretches outside them:
//   0  00 11           stray bytes, stretch 0
//   2  polar           record 0, 13 bytes
//  15  U-V-W           record 1, 13 bytes
//  28  damaged polar, 22   bad checksum, stretch 1, 14 bytes
//  42  polar analogue  record 2, 23 bytes
//  65  U-V-W analogue  record 3, 23 bytes
//  88  33, 7 bytes of a U-V-W message: cut message, stretch 2, 8 bytes
Bytes MixedVeltrane() {
  // The lone 22 directly follows the damaged message, so both fall into one stretch of 13 + 1 = 14
  // bytes. The whole comes to 96 bytes, the first offset outside the file.
  return Concat({Hex("00 11"), kPolar, kUvw, Damaged(kPolar), Hex("22"), kPolarAnalogue,
                 kUvwAnalogue, Hex("33"), Head(kUvw, 7)});
}

// Writes the bytes as run1.dat, converts that file with the map passed along, and closes the map
// with the account of the conversion. The caller keeps the directory alive while the map is in
// use, because an inspection notices when the file on disk has changed.
std::shared_ptr<RecordMap> MapOf(const TempDir& dir, const Bytes& bytes) {
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  auto map = std::make_shared<RecordMap>(path);
  ConversionRequest request;
  request.path = path;
  request.type = &VeltraneFormat();
  request.save_log = false;
  map->Finish(Convert(request, nullptr, map.get()).account);
  return map;
}

TEST(Inspection, ParsesOffsetsAndRecordNumbersAsTyped) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> number;
  };
  // Blanks around a number are dropped, but one inside it spoils it. Hex digits count only after
  // 0x, so "2A" is no number. Values above INT64_MAX, such as 0x8000000000000000, give no result
  // instead of being wrapped or clamped.
  const Case cases[] = {
      {"42", 42},
      {" 42\t", 42},
      {"0x2A", 42},
      {"0X2a", 42},
      {"0", 0},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"0x-1", std::nullopt},
      {"12a", std::nullopt},
      {"1 2", std::nullopt},
      {"2A", std::nullopt},
      {"0x8000000000000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& test : cases)
    EXPECT_EQ(Inspection::ParseNumber(test.text), test.number) << '"' << test.text << '"';
}

// Each step from a fresh inspection, opened on record 0, then the step:
// what is chosen, highlighted and said.
TEST(Inspection, ChoicesHighlightTheirBytesAndSaySo) {
  // In the expected values exactly one of record and stretch is set and the other is -1, since
  // choosing one drops the other. The highlight covers the whole record or stretch, even when a
  // single byte was chosen.
  struct Case {
    const char* name;
    std::vector<std::function<Shown(Inspection&)>> steps;
    Shown shown;  // by the last step
    std::int64_t record;
    std::int64_t stretch;
    std::int64_t offset;  // highlighted
    std::int64_t length;
    std::string status;
  };
  // These helpers build the steps: each captures its argument by value, so a step can be stored in
  // the table and run later on the inspection of its case. The two without an argument, next and
  // previous, are steps themselves.
  auto record = [](std::int64_t r) { return [r](Inspection& i) { return i.SelectRecord(r); }; };
  auto byte = [](std::int64_t b) { return [b](Inspection& i) { return i.SelectByte(b); }; };
  auto stretch = [](std::int64_t s) { return [s](Inspection& i) { return i.SelectStretch(s); }; };
  auto near = [](std::int64_t b) { return [b](Inspection& i) { return i.SelectNear(b); }; };
  auto next = [](Inspection& i) { return i.NextStretch(); };
  auto previous = [](Inspection& i) { return i.PreviousStretch(); };
  auto offset = [](const char* t) { return [t](Inspection& i) { return i.GoToOffset(t); }; };
  auto go_record = [](const char* t) { return [t](Inspection& i) { return i.GoToRecord(t); }; };
  // The offsets follow from the layout above MixedVeltrane. kChoice goes with a new choice,
  // kStatus with a message that leaves the old choice standing, and kNothing with no change at
  // all, so the previous status line stays too. Where a row chooses a stretch and then a record or
  // byte, the first choice is there to show that it no longer counts: after stretch 0 and record
  // 3, next starts from offset 65 and finds stretch 2, where counting on from stretch 0 would give
  // stretch 1.
  const Case cases[] = {
      {"record 2",
       {record(2)},
       Shown::kChoice,
       2,
       -1,
       42,
       23,
       "Record 2: 23 bytes at offset 42 (0x2A)"},
      {"a record past the last",
       {record(4)},
       Shown::kNothing,
       0,
       -1,
       2,
       13,
       "Record 0: 13 bytes at offset 2 (0x2)"},
      {"a byte in record 3",
       {byte(70)},
       Shown::kChoice,
       3,
       -1,
       65,
       23,
       "Byte 70 (0x46) is in record 3."},
      {"a byte of the damaged message",
       {byte(30)},
       Shown::kChoice,
       -1,
       1,
       28,
       14,
       "Byte 30 (0x1E) is in no record: stretch 1 of 3: 14 bytes at offset 28 (0x1C), bad "
       "checksum"},
      {"a byte past the file",
       {byte(96)},
       Shown::kStatus,
       0,
       -1,
       2,
       13,
       "Offset 96 lies outside the file."},
      {"stretch 2",
       {stretch(2)},
       Shown::kChoice,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      {"near a record: the stretch after it",
       {near(50)},
       Shown::kChoice,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      {"near the last stretch's end",
       {near(95)},
       Shown::kChoice,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      // Next and previous from the record, byte or stretch chosen last.
      {"next after record 0",
       {stretch(2), record(0), next},
       Shown::kChoice,
       -1,
       1,
       28,
       14,
       "Damage: stretch 1 of 3: 14 bytes at offset 28 (0x1C), bad checksum"},
      {"next after record 3",
       {stretch(0), record(3), next},
       Shown::kChoice,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      {"previous before record 1",
       {stretch(2), record(1), previous},
       Shown::kChoice,
       -1,
       0,
       0,
       2,
       "Damage: stretch 0 of 3: 2 bytes at offset 0 (0x0), stray bytes"},
      {"next after a byte of record 2",
       {byte(50), next},
       Shown::kChoice,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      {"previous before a byte of a stretch",
       {stretch(2), byte(30), previous},
       Shown::kChoice,
       -1,
       0,
       0,
       2,
       "Damage: stretch 0 of 3: 2 bytes at offset 0 (0x0), stray bytes"},
      {"no next after the last",
       {stretch(2), next},
       Shown::kNothing,
       -1,
       2,
       88,
       8,
       "Damage: stretch 2 of 3: 8 bytes at offset 88 (0x58), cut message"},
      {"go to offset 0x2A",
       {offset("0x2A")},
       Shown::kChoice,
       2,
       -1,
       42,
       23,
       "Byte 42 (0x2A) is in record 2."},
      {"go to no offset",
       {offset("forty")},
       Shown::kStatus,
       0,
       -1,
       2,
       13,
       "\"forty\" is no offset."},
      {"go to record 3",
       {go_record(" 3 ")},
       Shown::kChoice,
       3,
       -1,
       65,
       23,
       "Record 3: 23 bytes at offset 65 (0x41)"},
      {"go to a record past the last",
       {go_record("4")},
       Shown::kStatus,
       0,
       -1,
       2,
       13,
       "There is no record \"4\"."},
  };
  TempDir dir;
  const auto map = MapOf(dir, MixedVeltrane());
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The map is shared by all cases, but the choice lives in the inspection, so a fresh one keeps
    // a case from starting where the last one ended.
    Inspection inspection(map);
    ASSERT_EQ(inspection.Open(), Shown::kChoice);
    Shown shown = Shown::kNothing;
    // Only the result of the last step is kept; the earlier ones just set the scene.
    for (const auto& step : test.steps) shown = step(inspection);
    EXPECT_EQ(shown, test.shown);
    EXPECT_EQ(inspection.Record(), test.record);
    EXPECT_EQ(inspection.Stretch(), test.stretch);
    EXPECT_EQ(inspection.HighlightOffset(), test.offset);
    EXPECT_EQ(inspection.HighlightLength(), test.length);
    EXPECT_EQ(inspection.Status(), test.status);
  }
}

TEST(Inspection, TitleSummaryAndQuestionsNameTheFile) {
  TempDir dir;
  Inspection inspection(MapOf(dir, MixedVeltrane()));
  EXPECT_EQ(inspection.Title("Product"), "Inspect run1.dat - Product");
  // The 24 bytes are the three stretches together: 2 + 14 + 8.
  EXPECT_EQ(inspection.Summary(), "Veltrane: 4 records, 24 bytes outside them in 3 stretches");
  EXPECT_EQ(inspection.OffsetQuestion(),
            "Offset in the file (decimal, or hex after 0x), below 96:");
  EXPECT_EQ(inspection.RecordQuestion(), "Record number, from 0 to 3:");
  // Byte 70 lies in record 3, which begins at 65. The proposed offset is the byte chosen, not the
  // start of its record.
  inspection.SelectByte(70);
  EXPECT_EQ(inspection.ProposedOffset(), "70");
  EXPECT_EQ(inspection.ProposedRecord(), "3");
  inspection.SelectStretch(1);
  // With a stretch chosen there is no current record, and the proposal falls back to 0.
  EXPECT_EQ(inspection.ProposedRecord(), "0");
}

TEST(Inspection, AFileChangedSinceItsConversionIsChosenNoMore) {
  TempDir dir;
  const Bytes bytes = MixedVeltrane();
  const auto map = MapOf(dir, bytes);
  Inspection inspection(map);
  ASSERT_EQ(inspection.Open(), Shown::kChoice);
  // The reversed bytes are written over the converted file, so the offsets in the map no longer
  // describe what is on disk. The change must succeed, or the checks below would test nothing.
  ASSERT_TRUE(ChangeFile(map->Path(), FileChange::kOtherSize, Bytes(bytes.rbegin(), bytes.rend())));
  // The change comes to light at the next selection. It clears the choice and the highlight to -1
  // instead of showing bytes that no longer match the map.
  EXPECT_EQ(inspection.SelectByte(20), Shown::kChanged);
  EXPECT_TRUE(inspection.Changed());
  EXPECT_EQ(inspection.HighlightOffset(), -1);
  EXPECT_EQ(inspection.Record(), -1);
  EXPECT_EQ(inspection.Status(), "run1.dat has changed since it was converted: convert it again");
  // A new inspection of the same map finds the change as soon as it opens.
  EXPECT_EQ(Inspection(map).Open(), Shown::kChanged);
}

TEST(InspectorTables, RowsOfTheRecordsAndTheStretches) {
  TempDir dir;
  const auto map = MapOf(dir, MixedVeltrane());
  // The arguments are the first row and the most rows wanted: from record 1 only three are left,
  // so 10 is cut to 3 and records[2] is record 3.
  const std::vector<TableRow> records = RecordRows(*map, 1, 10);
  ASSERT_EQ(records.size(), 3u);  // records 1 to 3
  EXPECT_EQ(records[0][0], "1");
  EXPECT_EQ(records[0][1], "15");
  EXPECT_EQ(records[2][1], "65");
  for (const TableRow& row : records) EXPECT_EQ(row.size(), RecordColumns(*map).size());
  EXPECT_EQ(StretchColumns(), (std::vector<std::string>{"stretch", "offset", "length", "what"}));
  EXPECT_EQ(StretchRows(*map, 0, 10), (std::vector<TableRow>{{"0", "0", "2", "stray bytes"},
                                                             {"1", "28", "14", "bad checksum"},
                                                             {"2", "88", "8", "cut message"}}));
  // The same clipping holds for stretches: from 2 one row is left, and a start equal to the count
  // gives an empty list, not an error.
  EXPECT_EQ(StretchRows(*map, 2, 5).size(), 1u);
  EXPECT_TRUE(StretchRows(*map, 3, 5).empty());
}

TEST(HexRows, ARowsTextAndWhichByteEachColumnShows) {
  // The row fills the array exactly and has no terminating null, which is why the strings below
  // are built with an explicit length.
  char text[hex_rows::kRowColumns];
  const Bytes bytes = Hex("00 41 7E 7F FF 20");
  hex_rows::RowText(0x1230, bytes.data(), static_cast<int>(bytes.size()), text);
  // The row is 77 columns wide: 10 offset digits and 2 spaces, then 17 columns for the six bytes,
  // 32 blanks up to column 61, and 16 columns of text. 7E is the last value shown as itself; 7F
  // and FF become dots.
  EXPECT_EQ(std::string(text, sizeof text), "0000001230  00 41 7E 7F FF 20" + std::string(32, ' ') +
                                                ".A~.. " + std::string(10, ' '));
  hex_rows::RowText(std::int64_t{0x12345678901}, bytes.data(), 0, text);
  // An offset of 11 digits takes one of the two spaces after it, so the hex columns stay where
  // they are. With no bytes, the offset is still written.
  EXPECT_EQ(std::string(text, 12), "12345678901 ");

  struct Case {
    int column;
    int byte;
  };
  // Byte i has its digits at 12 + 3i and 13 + 3i, and the space after them belongs to it too, so
  // column 59 still means byte 15. Column 60 is the gap before the text, where byte i stands at 61
  // + i.
  const Case cases[] = {{0, -1},  {11, -1}, {12, 0},  {13, 0}, {14, 0},  {15, 1}, {57, 15},
                        {58, 15}, {59, 15}, {60, -1}, {61, 0}, {76, 15}, {77, -1}};
  for (const Case& test : cases)
    EXPECT_EQ(hex_rows::ByteOfColumn(test.column), test.byte) << test.column;
  for (int i = 0; i < hex_rows::kRowBytes; ++i) {
    EXPECT_EQ(hex_rows::ByteOfColumn(hex_rows::HexColumn(i)), i);
    EXPECT_EQ(hex_rows::ByteOfColumn(hex_rows::TextColumn(i)), i);
  }
}

TEST(HexRows, ASpanShadesItsBytesInEachRowItMeets) {
  struct Case {
    std::int64_t row_start, from, to;
    int hex_first, hex_end, text_first, text_end;  // 0, 0: none
  };
  // Spans are half open. In the row at 16, the span 15 to 28 covers bytes 16 to 27, the row's
  // first 12: hex columns 12 to 47, without the space after the last byte, and text columns 61 to
  // 73. A span that ends at 32 shades nothing in the row that starts there.
  const Case cases[] = {
      {16, 15, 28, 12, 12 + 3 * 11 + 2, 61, 61 + 12},           // from the row's start
      {16, 28, 42, 12 + 3 * 12, 12 + 3 * 15 + 2, 61 + 12, 77},  // to the row's end
      {16, 18, 19, 18, 20, 63, 64},                             // one byte: no space after
      {0, 0, 100, 12, 12 + 3 * 15 + 2, 61, 77},                 // the whole row
      {32, 0, 32, 0, 0, 0, 0},                                  // ends before the row
      {32, 48, 50, 0, 0, 0, 0},                                 // begins after it
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.from);
    const hex_rows::ShadedColumns got = hex_rows::Shade(test.row_start, test.from, test.to);
    EXPECT_EQ(got.hex.Empty(), test.hex_first == test.hex_end);
    // An empty span has no meaningful columns, so they are compared only when something is shaded.
    if (got.hex.Empty()) continue;
    EXPECT_EQ(got.hex.first, test.hex_first);
    EXPECT_EQ(got.hex.end, test.hex_end);
    EXPECT_EQ(got.text.first, test.text_first);
    EXPECT_EQ(got.text.end, test.text_end);
  }
}

TEST(PlotView, ZoomsAboutThePointerPansAndChoosesTheRecordClicked) {
  TempDir dir;
  Bytes bytes;
  for (int i = 0; i < 1000; ++i) bytes.insert(bytes.end(), kUvw.begin(), kUvw.end());
  const auto map = MapOf(dir, bytes);
  ASSERT_EQ(map->Records(), 1000);
  PlotView view(*map);
  // The 4 is width beyond the labels that the plot does not use, leaving exactly 500 pixels for
  // the 1000 records.
  view.Resize(PlotView::kLabelWidth + 4 + 500, 200);  // 500 pixels of plot: 2 records each
  EXPECT_EQ(view.First(), 0);
  EXPECT_EQ(view.Count(), 1000);
  EXPECT_EQ(view.RecordAtX(PlotView::kLabelWidth + 100), 200);
  // Positions left of the plot or far beyond it are held to the first and the last record.
  EXPECT_EQ(view.RecordAtX(0), 0);
  EXPECT_EQ(view.RecordAtX(10000), 999);
  // Zooming in about x keeps the record under it.
  const int x = PlotView::kLabelWidth + 250;
  view.Wheel(x, true);
  // One wheel step halves the span. Record 500 stays 250 pixels into the plot, so the view now
  // starts at 250, with one record to a pixel.
  EXPECT_EQ(view.Count(), 500);
  EXPECT_EQ(view.RecordAtX(x), 500);
  view.Wheel(x, false);
  view.Wheel(x, false);
  EXPECT_EQ(view.Count(), 1000);  // no more than all
  // A drag of 100 pixels to the right shows records 200 earlier, held to
  // the first; a press and release in place chooses the record there.
  view.ShowSpan(400, 500);
  view.Press(x);
  // A move of 2 pixels is still a click. Once the pointer has gone far enough it is a drag,
  // measured from the press: at one record to a pixel, 100 pixels take the first record from 400
  // to 300.
  EXPECT_FALSE(view.Move(x + 2));
  EXPECT_TRUE(view.Move(x + 100));
  EXPECT_EQ(view.First(), 300);
  // The release after a drag chooses nothing, so panning leaves the current record as it was.
  EXPECT_EQ(view.Release(x + 100), std::nullopt);
  view.Press(x);
  // 250 pixels into a view that starts at record 300 is record 550.
  EXPECT_EQ(view.Release(x), 550);
  EXPECT_EQ(view.Current(), 550);
  EXPECT_EQ(view.CurrentX(), x);
  EXPECT_EQ(view.SpanText(), "records 300 to 799 of 1000");
  // A record out of sight, made current, is brought into the middle.
  view.SetCurrent(950);
  // Centring 950 in a span of 500 would start at 700, but the last full span starts at 500, so the
  // view stops there.
  EXPECT_EQ(view.First(), 500);
  view.ShowSpan(-50, 3);  // at least 10 records, from the first
  EXPECT_EQ(view.First(), 0);
  EXPECT_EQ(view.Count(), 10);
  // Record 950 is still current but outside the ten records in sight, so it has no x.
  EXPECT_EQ(view.CurrentX(), std::nullopt);
}

TEST(PlotView, ALaneForEachQuantityScaledToItsValuesInSight) {
  TempDir dir;
  const auto map = MapOf(dir, Concat({kUvw, kUvwAnalogue}));
  PlotView view(*map);
  // The height leaves 40 pixels for each of the four lanes checked below, once the footer is taken
  // off.
  view.Resize(PlotView::kLabelWidth + 4 + 200, 4 * 40 + PlotView::kFooterHeight);
  const std::vector<PlotView::Lane> lanes = view.Lanes();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const PlotView::Lane& lane = lanes[i];
    // A lane's channel is an index into the map's channel names and equally into the values of a
    // row, as used further down.
    names.push_back(map->Channels()[static_cast<std::size_t>(lane.channel)]);
    EXPECT_EQ(lane.top, static_cast<int>(i) * 40);
    EXPECT_EQ(lane.height, 40);
    ASSERT_FALSE(lane.scale.Empty());
    // The lane's values lie within it, the greatest at its top.
    EXPECT_EQ(PlotView::YOf(lane, lane.scale.high), lane.top + 2);
    EXPECT_LE(PlotView::YOf(lane, lane.scale.low), lane.top + lane.height - 3);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"U", "V", "W", "SoS"}));
  // U of the two records: 1.23 and that of the analogue message.
  RecordRow first;
  // Returning false ends the visit after the first row, which is copied out so that it can be used
  // after the callback.
  map->Visit(0, 1, [&](const RecordRow& row) {
    first = row;
    return false;
  });
  const WindEnvelope::Range& u = lanes[0].scale;
  // The scale must take in every record in sight, so the U value of the first one has to lie
  // between its low and high ends.
  EXPECT_LE(u.low, first.values[lanes[0].channel]);
  EXPECT_GE(u.high, first.values[lanes[0].channel]);
  EXPECT_TRUE(view.Joined());  // 2 records over 200 pixels
}

}  // namespace
