/*
 * Checks that the explorer's record table, hex pane, stretch list, plot and status line agree on
 * the record or byte chosen. MapOf writes bytes to a file, converts them into a RecordMap and
 * finishes it, and a window or a single pane is then built on that map. The expected offsets
 * follow from the layout of MixedVeltrane and from the Zelnar file's header of 18 bytes and frames
 * of 10. Dialogs are answered by a ModalScript, which has to exist before the call that opens
 * them, because that call blocks until the dialog closes.
 */
#include "app/explorer_window.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/hex_pane.h"
#include "app/main_window.h"
#include "app/row_table.h"
#include "app/wind_plot.h"
#include "common/viewed_file.h"
#include "conversion/conversion.h"
#include "conversion/formats.h"
#include "conversion/table_writer.h"
#include "exploration/record_map.h"
#include "modal_script.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

// Lets QTest columns and QFETCH hold a byte vector. The macro has to stand outside any namespace,
// hence its place above the alias.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

using Bytes = std::vector<std::uint8_t>;

// Mixed Veltrane kinds: stray bytes, a damaged message, a cut one at the end.
//   0  00 11        stray
//   2  polar        record 0, 13 bytes
//  15  U-V-W        record 1, 13 bytes
//  28  damaged polar, 22   bad checksum, 14 bytes
//  42  polar analogue  record 2, 23 bytes
//  65  U-V-W analogue  record 3, 23 bytes
//  88  33, 7 bytes of a U-V-W message: cut message, 8 bytes
Bytes MixedVeltrane() {
  // 96 bytes in all: 13 + 13 + 23 + 23 = 72 in records and 2 + 14 + 8 = 24 in three stretches
  // outside them. Many offsets in the tests below rest on this layout, so a change here has to be
  // carried through them.
  return Concat({Hex("00 11"), kPolar, kUvw, Damaged(kPolar), Hex("22"), kPolarAnalogue,
                 kUvwAnalogue, Hex("33"), Head(kUvw, 7)});
}

// A record map of `bytes` converted as `type`, in `dir`.
std::shared_ptr<RecordMap> MapOf(const TempDir& dir, const Bytes& bytes,
                                 const AnemometerFormat* type) {
  // The name is fixed, so a second call with the same directory writes over the file of the first.
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  auto map = std::make_shared<RecordMap>(path);
  ConversionRequest request;
  request.path = path;
  request.type = type;
  request.save_log = false;
  const ConversionResult result = Convert(request, nullptr, map.get());
  // The map receives the records as the sink during Convert and the account only here, so it is
  // complete after this call and not before.
  map->Finish(result.account);
  return map;
}

// Clicks row `row` (in sight) of a table.
void ClickRow(RowTable& table, std::int64_t row) {
  // Rows are one font height tall, and the first one in sight begins one height below the top.
  // With a height of 16 and TopRow() at 0, row 2 is clicked at 3 * 16 + 8 = 56, in its middle. A
  // row scrolled out of sight would give a point outside the rows shown.
  const int height = table.fontMetrics().height();
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(20, static_cast<int>(row - table.TopRow() + 1) * height + height / 2));
}

// Answers the next input dialog with `text`.
ModalScript::Action Answer(const QString& text) {
  // The text is captured by value, because the action runs after Answer has returned.
  return [text](QWidget* window) {
    auto* dialog = qobject_cast<QInputDialog*>(window);
    // Another kind of dialog is rejected, so the call that opened it returns and the test fails in
    // its checks.
    if (!dialog) return qobject_cast<QDialog*>(window)->reject();
    dialog->setTextValue(text);
    dialog->accept();
  };
}

}  // namespace

class ExplorerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ChoosingARecordHighlightsItsBytes_data();
  void ChoosingARecordHighlightsItsBytes();
  void TheRecordsAreTheRowsOfTheTable_data();
  void TheRecordsAreTheRowsOfTheTable();
  void ClickingAByteChoosesItsRecordOrNamesItsStretch_data();
  void ClickingAByteChoosesItsRecordOrNamesItsStretch();
  void TheCellsOfABytesLieWhereItsTextIsDrawn_data();
  void TheCellsOfABytesLieWhereItsTextIsDrawn();
  void StepsThroughTheStretches();
  void StepsToTheStretchBesideTheRecordOrByteChosen_data();
  void StepsToTheStretchBesideTheRecordOrByteChosen();
  void AFileChangedSinceItsConversionIsOneLineThatSaysSo_data();
  void AFileChangedSinceItsConversionIsOneLineThatSaysSo();
  void GoesToAnOffsetAndARecord();
  void ClickingThePlotChoosesTheRecord();
  void PlotsFromTheEnvelopeOrFromTheFile();
  void EachLaneOfThePlotHoldsOneQuantity_data();
  void EachLaneOfThePlotHoldsOneQuantity();
  void CtrlIOpensTheExplorerOnTheFileConvertedLast();
  void TheFileConvertedLastChangedBeforeInspectingIsOneLineThatSaysSo_data();
  void TheFileConvertedLastChangedBeforeInspectingIsOneLineThatSaysSo();
};

void ExplorerWindowTest::ChoosingARecordHighlightsItsBytes_data() {
  QTest::addColumn<Bytes>("bytes");
  // The types are kept as item numbers of the type selector and turned back with
  // TypeOfSelectorItem in the test.
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("record");
  QTest::addColumn<qint64>("offset");
  QTest::addColumn<qint64>("length");
  const int veltrane = SelectorItemOf(&VeltraneFormat());
  const int zelnar = SelectorItemOf(&ZelnarFormat());
  // QTest wants each value to have exactly the type of its column, so the offsets are written as
  // qint64 and not as plain int.
  QTest::newRow("polar") << MixedVeltrane() << veltrane << 0 << qint64{2} << qint64{13};
  QTest::newRow("U-V-W") << MixedVeltrane() << veltrane << 1 << qint64{15} << qint64{13};
  QTest::newRow("polar analogue") << MixedVeltrane() << veltrane << 2 << qint64{42} << qint64{23};
  QTest::newRow("U-V-W analogue") << MixedVeltrane() << veltrane << 3 << qint64{65} << qint64{23};
  // The Zelnar file: 18 bytes of header, then frames of 10 bytes.
  QTest::newRow("first frame") << ZelnarFile() << zelnar << 0 << qint64{18} << qint64{10};
  // Frame 2 begins at 18 + 2 * 10 = 38.
  QTest::newRow("last frame") << ZelnarFile() << zelnar << 2 << qint64{38} << qint64{10};
}

void ExplorerWindowTest::ChoosingARecordHighlightsItsBytes() {
  QFETCH(Bytes, bytes);
  QFETCH(int, type);
  QFETCH(int, record);
  QFETCH(qint64, offset);
  QFETCH(qint64, length);
  TempDir dir;
  ExplorerWindow window(MapOf(dir, bytes, TypeOfSelectorItem(type)));
  window.show();
  // The click is aimed at a position in the window, so the window has to be laid out and on the
  // screen first.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  ClickRow(window.Records(), record);
  QCOMPARE(window.Records().Current(), record);
  QCOMPARE(window.Hex().HighlightOffset(), offset);
  QCOMPARE(window.Hex().HighlightLength(), length);
  QVERIFY(window.StatusText().startsWith(
      QStringLiteral("Record %1: %2 bytes at offset %3").arg(record).arg(length).arg(offset)));
  // The table's row holds the record's number and offset, then its fields.
  const QStringList texts = window.Records().RowTexts(record);
  // value() gives an empty string for a missing column, so a short row fails the comparison
  // instead of stopping the program.
  QCOMPARE(texts.value(0), QString::number(record));
  QCOMPARE(texts.value(1), QString::number(offset));
}

void ExplorerWindowTest::TheRecordsAreTheRowsOfTheTable_data() {
  QTest::addColumn<Bytes>("bytes");
  QTest::addColumn<int>("type");
  ZelnarSampleOptions zelnar;
  zelnar.size = 2000;
  QTest::newRow("Veltrane") << MixedVeltrane() << SelectorItemOf(&VeltraneFormat());
  QTest::newRow("Zelnar") << ZelnarFile() << SelectorItemOf(&ZelnarFormat());
  QTest::newRow("Zelnar, generated") << ZelnarSample(zelnar) << SelectorItemOf(&ZelnarFormat());
}

// Converts the same file twice, once into the map and once into a .csv table, and takes the table
// as the expected content of the window. The two ways of producing the fields have to give the
// same text, down to the number of decimals.
void ExplorerWindowTest::TheRecordsAreTheRowsOfTheTable() {
  QFETCH(Bytes, bytes);
  QFETCH(int, type);
  TempDir dir;
  const auto map = MapOf(dir, bytes, TypeOfSelectorItem(type));
  ExplorerWindow window(map);
  ConversionRequest request;
  request.path = dir.File("run1.dat");
  request.type = TypeOfSelectorItem(type);
  request.save_log = false;
  TableWriter table(dir.File("run1.csv"));
  Convert(request, nullptr, &table);
  // The table is read from its final path, so it has to be committed first.
  table.Commit(os_file::Placement::kReplace);
  // The last line ends with CR LF too, which would leave an empty part at the end of the list.
  QStringList rows = QString::fromStdString(ReadText(dir.File("run1.csv")))
                         .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  rows.removeFirst();  // the header
  QCOMPARE(map->Records(), std::int64_t{rows.size()});
  for (qsizetype r = 0; r < rows.size(); ++r)
    QCOMPARE(window.Records().RowTexts(r), rows[r].split(','));
}

void ExplorerWindowTest::ClickingAByteChoosesItsRecordOrNamesItsStretch_data() {
  QTest::addColumn<Bytes>("bytes");
  QTest::addColumn<int>("type");
  QTest::addColumn<qint64>("offset");
  // Where the byte is in a record, the last column is empty and is not looked at.
  QTest::addColumn<int>("record");  // -1: in no record
  QTest::addColumn<QString>("what");
  const int veltrane = SelectorItemOf(&VeltraneFormat());
  const int zelnar = SelectorItemOf(&ZelnarFormat());
  QTest::newRow("stray") << MixedVeltrane() << veltrane << qint64{1} << -1 << "stray bytes";
  QTest::newRow("first of polar") << MixedVeltrane() << veltrane << qint64{2} << 0 << "";
  // Record 1 covers bytes 15 to 27, so this is its last byte; byte 28 already belongs to the
  // damaged message.
  QTest::newRow("last of U-V-W") << MixedVeltrane() << veltrane << qint64{27} << 1 << "";
  QTest::newRow("damaged") << MixedVeltrane() << veltrane << qint64{30} << -1 << "bad checksum";
  QTest::newRow("inside analogue") << MixedVeltrane() << veltrane << qint64{70} << 3 << "";
  // Byte 95 is the last of the file, within the cut message that begins at 88.
  QTest::newRow("cut") << MixedVeltrane() << veltrane << qint64{95} << -1 << "cut message";
  QTest::newRow("header") << ZelnarFile() << zelnar << qint64{5} << -1 << "configuration header";
  // Frame 1 covers bytes 28 to 37.
  QTest::newRow("frame") << ZelnarFile() << zelnar << qint64{29} << 1 << "";
}

void ExplorerWindowTest::ClickingAByteChoosesItsRecordOrNamesItsStretch() {
  QFETCH(Bytes, bytes);
  QFETCH(int, type);
  QFETCH(qint64, offset);
  QFETCH(int, record);
  QFETCH(QString, what);
  TempDir dir;
  ExplorerWindow window(MapOf(dir, bytes, TypeOfSelectorItem(type)));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  HexPane& hex = window.Hex();
  const QPoint at = hex.PointOf(offset);
  // PointOf and ByteAt have to be each other's inverse, or the click below would land on a
  // different byte than the row means.
  QCOMPARE(hex.ByteAt(at), offset);
  QTest::mouseClick(hex.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCOMPARE(window.Records().Current(), std::int64_t{record});
  if (record >= 0) {
    QVERIFY2(window.StatusText().contains(QStringLiteral("is in record %1.").arg(record)),
             qPrintable(window.StatusText()));
    // The highlight covers the whole record, so the byte clicked has to lie within it but need not
    // be its first.
    QVERIFY(hex.HighlightOffset() <= offset &&
            offset < hex.HighlightOffset() + hex.HighlightLength());
  } else {
    QVERIFY2(window.StatusText().contains(QStringLiteral("is in no record")) &&
                 window.StatusText().endsWith(what),
             qPrintable(window.StatusText()));
    // A byte outside the records also selects its stretch in the list, so the current row is no
    // longer negative.
    QVERIFY(window.Stretches().Current() >= 0);
  }
}

namespace {

// From `pixels` up, the first size of `font` at which the rounded advance
// of "0" differs from the fractional one, so that measuring with the
// rounded one would move the bytes along a row; `pixels` where none does.
int DriftingSize(QFont font, int pixels) {
  for (int size = pixels; size < pixels + 40; ++size) {
    font.setPixelSize(size);
    // The error adds up along the row. If "0" were 7.4 pixels wide and measured as 7, the last
    // byte of a row, 57 characters in, would be placed almost 23 pixels too far left.
    if (QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) !=
        QFontMetrics(font).horizontalAdvance(QLatin1Char('0')))
      return size;
  }
  return pixels;
}

}  // namespace

void ExplorerWindowTest::TheCellsOfABytesLieWhereItsTextIsDrawn_data() {
  // The sizes depend on the fonts the system has.
  QTest::addColumn<int>("pixels");
  QTest::newRow("from 11 pixels up") << 11;
  QTest::newRow("from 19 pixels up") << 19;
}

// Builds the text of one row of the pane by hand, measures it with fractional metrics, and
// compares the cells with it. The colours of the grabbed image then show whether the shading
// covers the same cells. The font size is chosen so that measuring with whole pixels would be
// noticed.
void ExplorerWindowTest::TheCellsOfABytesLieWhereItsTextIsDrawn() {
  QFETCH(int, pixels);
  TempDir dir;
  const Bytes bytes = MixedVeltrane();
  const auto map = MapOf(dir, bytes, &VeltraneFormat());
  HexPane hex(std::make_shared<ViewedFile>(map->Path(), map->Stamp()), map->FileBytes(),
              map->Damage());
  QFont font = hex.font();
  font.setPixelSize(DriftingSize(font, pixels));
  hex.setFont(font);
  hex.resize(900, 200);
  hex.show();
  QVERIFY(QTest::qWaitForWindowExposed(&hex));
  const QFontMetricsF metrics(hex.font());
  // The second row: record 1 highlighted up to byte 27, then the stretch
  // of the damaged message.
  hex.Highlight(15, 13);
  constexpr int kFirst = 16;
  // Ten hex digits and two spaces, so the first byte starts in column 12. Each byte takes three
  // columns, two digits and a space, and one more space comes before the characters.
  QString text = QStringLiteral("%1  ").arg(kFirst, 10, 16, QLatin1Char('0'));
  QString characters;
  for (int b = kFirst; b < kFirst + HexPane::kRowBytes; ++b) {
    const std::uint8_t byte = bytes[static_cast<std::size_t>(b)];
    text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    // Bytes from 0x20 to 0x7E are shown as themselves, and the others as a dot.
    characters +=
        byte >= 0x20 && byte < 0x7F ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
  }
  text += QLatin1Char(' ') + characters;
  auto drawn_at = [&](qsizetype column) { return metrics.horizontalAdvance(text.left(column)); };
  // Where the row's text begins, worked back from its first cell. What the loop tests is therefore
  // the spacing of the cells after that one.
  const qreal left = hex.HexCell(kFirst).left() - drawn_at(12);
  const QImage image = hex.viewport()->grab().toImage();
  auto color_at = [&](const QRectF& cell, qreal x) {
    // One pixel below the top edge of the cell, to meet the background and not the strokes of a
    // digit.
    return image.pixelColor(static_cast<int>(x), static_cast<int>(cell.top()) + 1);
  };
  // Reference colours are taken from the picture itself, one from byte 16 in the highlighted
  // record and one from byte 28 in the damaged message, so the test does not depend on the
  // palette.
  const QColor highlight = color_at(hex.HexCell(kFirst), hex.HexCell(kFirst).center().x());
  const QColor damage = color_at(hex.HexCell(28), hex.HexCell(28).center().x());
  QVERIFY(highlight != damage);
  for (int i = 0; i < HexPane::kRowBytes; ++i) {
    const std::int64_t offset = kFirst + i;
    const QRectF cell = hex.HexCell(offset);
    const QRectF character = hex.TextCell(offset);
    QCOMPARE(cell.left(), left + drawn_at(12 + 3 * i));
    // The right edge comes after the two digits and leaves out the space: byte 16 + 15 reaches
    // from column 57 to column 59.
    QCOMPARE(cell.right(), left + drawn_at(12 + 3 * i + 2));
    // The characters are the last part of the text, one column each, so they are counted back from
    // its end.
    QCOMPARE(character.left(), left + drawn_at(text.size() - HexPane::kRowBytes + i));
    QCOMPARE(hex.ByteAt(hex.PointOf(offset)), offset);
    // The shading fills the cells, edge to edge.
    const QColor shade = offset < 28 ? highlight : damage;
    // One pixel inside each edge, so a cell shaded too narrowly or shifted shows the wrong colour.
    QCOMPARE(color_at(cell, cell.left() + 1), shade);
    QCOMPARE(color_at(cell, cell.right() - 1), shade);
    QCOMPARE(color_at(character, character.center().x()), shade);
  }
}

void ExplorerWindowTest::AFileChangedSinceItsConversionIsOneLineThatSaysSo_data() {
  QTest::addColumn<int>("change");
  QTest::addColumn<bool>("while_open");
  QTest::newRow("same size, new time, before opening")
      << static_cast<int>(FileChange::kSameSizeNewTime) << false;
  QTest::newRow("same size, new time, while open")
      << static_cast<int>(FileChange::kSameSizeNewTime) << true;
  QTest::newRow("other size, while open") << static_cast<int>(FileChange::kOtherSize) << true;
  QTest::newRow("other file, before opening") << static_cast<int>(FileChange::kOtherFile) << false;
  QTest::newRow("gone, while open") << static_cast<int>(FileChange::kGone) << true;
}

void ExplorerWindowTest::AFileChangedSinceItsConversionIsOneLineThatSaysSo() {
  QFETCH(int, change);
  QFETCH(bool, while_open);
  TempDir dir;
  const Bytes bytes = MixedVeltrane();
  const auto map = MapOf(dir, bytes, &VeltraneFormat());
  // The same bytes in reverse order: other content of the same length, so the size alone cannot
  // give the change away.
  const Bytes other(bytes.rbegin(), bytes.rend());
  if (!while_open) ChangeFile(map->Path(), static_cast<FileChange>(change), other);
  ExplorerWindow window(map);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  if (while_open) {
    // Shows that the window opened normally on record 0, so the message checked below can only
    // come from the change made next.
    QVERIFY(window.StatusText().startsWith(QStringLiteral("Record 0")));
    ChangeFile(map->Path(), static_cast<FileChange>(change), other);
    // An open window notices the change when it is next asked for something; here it is a byte of
    // record 1.
    window.SelectByte(20);
  }
  QCOMPARE(window.StatusText(),
           QStringLiteral("run1.dat has changed since it was converted: convert it again"));
  QVERIFY(!window.Hex().isVisible());
  QVERIFY(!window.Records().isVisible());
  QVERIFY(!window.Plot().isVisible());
  QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("BtnNextStretch"))->isVisible());
}

void ExplorerWindowTest::StepsThroughTheStretches() {
  TempDir dir;
  ExplorerWindow window(MapOf(dir, MixedVeltrane(), &VeltraneFormat()));
  window.show();
  auto* next = window.findChild<QPushButton*>(QStringLiteral("BtnNextStretch"));
  auto* previous = window.findChild<QPushButton*>(QStringLiteral("BtnPreviousStretch"));
  // From record 0 at byte 2: the stretches after it, then back.
  const qint64 offsets[] = {28, 88};
  for (qint64 offset : offsets) {
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(window.Hex().HighlightOffset(), offset);
  }
  QTest::mouseClick(next, Qt::LeftButton);  // no further
  QCOMPARE(window.Hex().HighlightOffset(), qint64{88});
  // Two steps back lead from 88 over 28 to 0.
  QTest::mouseClick(previous, Qt::LeftButton);
  QTest::mouseClick(previous, Qt::LeftButton);
  QCOMPARE(window.Hex().HighlightOffset(), qint64{0});
  QCOMPARE(window.Hex().HighlightLength(), qint64{2});
  QVERIFY(window.StatusText().endsWith(QStringLiteral("stray bytes")));
  // A click in the list chooses a stretch too.
  ClickRow(window.Stretches(), 1);
  QCOMPARE(window.Hex().HighlightOffset(), qint64{28});
  QCOMPARE(window.Hex().HighlightLength(), qint64{14});
}

void ExplorerWindowTest::StepsToTheStretchBesideTheRecordOrByteChosen_data() {
  QTest::addColumn<int>("stretch");  // chosen first
  QTest::addColumn<int>("record");   // chosen then, or -1
  QTest::addColumn<qint64>("byte");  // chosen then, or -1
  QTest::addColumn<bool>("next");
  QTest::addColumn<qint64>("offset");  // of the stretch stepped to
  // The stretches of the mixed file lie at bytes 0, 28 and 88.
  QTest::newRow("next after record 3") << 0 << 3 << qint64{-1} << true << qint64{88};
  QTest::newRow("previous before record 3") << 0 << 3 << qint64{-1} << false << qint64{28};
  QTest::newRow("next after record 0") << 2 << 0 << qint64{-1} << true << qint64{28};
  QTest::newRow("previous before record 1") << 2 << 1 << qint64{-1} << false << qint64{0};
  QTest::newRow("next after a byte of record 2") << 0 << -1 << qint64{50} << true << qint64{88};
  QTest::newRow("previous before a byte of record 3")
      << 0 << -1 << qint64{70} << false << qint64{28};
  // Byte 30 lies inside the stretch at 28, so stepping passes over that stretch and goes to the
  // ones beside it.
  QTest::newRow("next after a byte of a stretch") << 0 << -1 << qint64{30} << true << qint64{88};
  QTest::newRow("previous before a byte of a stretch")
      << 2 << -1 << qint64{30} << false << qint64{0};
}

void ExplorerWindowTest::StepsToTheStretchBesideTheRecordOrByteChosen() {
  QFETCH(int, stretch);
  QFETCH(int, record);
  QFETCH(qint64, byte);
  QFETCH(bool, next);
  QFETCH(qint64, offset);
  TempDir dir;
  ExplorerWindow window(MapOf(dir, MixedVeltrane(), &VeltraneFormat()));
  window.show();
  // Sets the earlier choice that the record or byte below has to override.
  window.SelectStretch(stretch);
  if (record >= 0) ClickRow(window.Records(), record);
  if (byte >= 0)
    QTest::mouseClick(window.Hex().viewport(), Qt::LeftButton, Qt::NoModifier,
                      window.Hex().PointOf(byte));
  QTest::mouseClick(window.findChild<QPushButton*>(next ? QStringLiteral("BtnNextStretch")
                                                        : QStringLiteral("BtnPreviousStretch")),
                    Qt::LeftButton);
  QCOMPARE(window.Hex().HighlightOffset(), offset);
  // The list has to follow as well: column 1 of its current row is the offset of the stretch.
  QCOMPARE(window.Stretches().RowTexts(window.Stretches().Current()).value(1),
           QString::number(offset));
}

void ExplorerWindowTest::GoesToAnOffsetAndARecord() {
  TempDir dir;
  ExplorerWindow window(MapOf(dir, MixedVeltrane(), &VeltraneFormat()));
  window.show();
  {
    // 0x2A is 42, so this also shows that an offset may be typed in hex.
    ModalScript script({Answer(QStringLiteral("0x2A"))});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnGoToOffset")),
                      Qt::LeftButton);
    QVERIFY(script.Done());
  }
  QCOMPARE(window.Records().Current(), std::int64_t{2});  // byte 42 begins record 2
  {
    ModalScript script({Answer(QStringLiteral("3"))});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnGoToRecord")),
                      Qt::LeftButton);
  }
  QCOMPARE(window.Hex().HighlightOffset(), qint64{65});
  {
    // The records are numbered 0 to 3, so 4 is the first number that does not exist. The choice
    // made before it has to remain.
    ModalScript script({Answer(QStringLiteral("4"))});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnGoToRecord")),
                      Qt::LeftButton);
  }
  QCOMPARE(window.StatusText(), QStringLiteral("There is no record \"4\"."));
  QCOMPARE(window.Records().Current(), std::int64_t{3});
}

void ExplorerWindowTest::ClickingThePlotChoosesTheRecord() {
  TempDir dir;
  VeltraneSampleOptions options;
  options.size = 20000;
  ExplorerWindow window(MapOf(dir, VeltraneSample(options), &VeltraneFormat()));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  WindPlot& plot = window.Plot();
  // Three quarters along the plot, far from record 0, which is chosen when the window opens.
  const QPoint at(plot.width() * 3 / 4, plot.height() / 3);
  const std::int64_t record = plot.RecordAtX(at.x());
  QVERIFY(record > 0);
  QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, at);
  QCOMPARE(window.Records().Current(), record);
  // Made after the click, because MapOf writes run1.dat anew, and an open window takes a new file
  // time for a change.
  const std::shared_ptr<RecordMap> map = MapOf(dir, VeltraneSample(options), &VeltraneFormat());
  QCOMPARE(window.Hex().HighlightOffset(), map->Place(record).offset);
}

void ExplorerWindowTest::PlotsFromTheEnvelopeOrFromTheFile() {
  // More records than a narrow span reads again: the whole comes from the
  // envelope, a zoomed span from the file, and both agree with the records.
  TempDir dir;
  VeltraneSampleOptions options;
  options.size = 4'000'000;
  options.kinds = 0x2;  // U-V-W
  auto map = MapOf(dir, VeltraneSample(options), &VeltraneFormat());
  // Without this the whole span would be read from the file too, and the envelope would go
  // untested.
  QVERIFY(map->Records() > WindPlot::kMostReadRecords);
  WindPlot plot(*map);
  plot.resize(500, 300);
  for (double count : {static_cast<double>(map->Records()), 5000.0}) {
    plot.ShowSpan(1000, count);
    // Painting is what brings the columns up to date with the span, so the plot is grabbed before
    // they are read.
    plot.grab();
    // The start is read back and not assumed to be 1000, since the span of all the records cannot
    // begin there without running past the end.
    const double first = plot.SpanFirst();
    const auto& columns = plot.Columns();
    QVERIFY(!columns.empty());
    // The column of a few records: its range holds each of their values.
    const auto width = static_cast<double>(columns.size());
    const auto record = static_cast<std::int64_t>(first + plot.SpanCount() / 2);
    // The column is the record's share of the span. If the span began at 1000 and had 5000 records
    // in 500 columns, record 3500 would fall in column 2500 * 500 / 5000 = 250.
    const auto column = static_cast<std::size_t>((record - first) * width / plot.SpanCount());
    RecordRow seen;
    map->Visit(record, 1, [&](const RecordRow& row) {
      seen = row;
      // Returning false ends the visit after this one row.
      return false;
    });
    QCOMPARE(seen.record, record);
    for (int c = 0; c < WindEnvelope::kChannels; ++c) {
      // A quantity that no U-V-W message has stays out of the column.
      if (std::isnan(seen.values[c])) {
        QVERIFY(columns[column].channel[c].Empty());
        continue;
      }
      QVERIFY(columns[column].channel[c].low <= seen.values[c]);
      QVERIFY(columns[column].channel[c].high >= seen.values[c]);
    }
  }
}

void ExplorerWindowTest::EachLaneOfThePlotHoldsOneQuantity_data() {
  QTest::addColumn<Bytes>("bytes");
  QTest::addColumn<QStringList>("lanes");
  QTest::newRow("polar") << Concat({kPolar, kPolarAnalogue})
                         << QStringList{"Dir", "Mag", "W", "SoS"};
  QTest::newRow("U-V-W") << Concat({kUvw, kUvwAnalogue}) << QStringList{"U", "V", "W", "SoS"};
  QTest::newRow("mixed") << MixedVeltrane() << QStringList{"Dir", "Mag", "U", "V", "W", "SoS"};
}

// Compares each lane with the column of the table that bears its name. The expected range is
// collected from the printed fields of all the records, and the drawn one is the union of the
// ranges of all the plot's columns, so a lane fed from the wrong quantity shows up as a different
// range.
void ExplorerWindowTest::EachLaneOfThePlotHoldsOneQuantity() {
  QFETCH(Bytes, bytes);
  QFETCH(QStringList, lanes);
  TempDir dir;
  const auto map = MapOf(dir, bytes, &VeltraneFormat());
  WindPlot plot(*map);
  plot.resize(500, 300);
  plot.grab();
  QStringList named;
  for (int c = 0; c < WindEnvelope::kChannels; ++c) {
    const QString name = QString::fromStdString(map->Channels()[c]);
    // A channel without a name is not used by this file and gets no lane.
    if (name.isEmpty()) continue;
    named << name;
    // The lane's range is that of the quantity's column of the table.
    const auto column = std::find(map->Columns().begin(), map->Columns().end(), map->Channels()[c]);
    QVERIFY(column != map->Columns().end());
    // The columns begin with the record's number and offset, which are not among the fields, so
    // the third column is field 0.
    const auto field = static_cast<std::size_t>(column - map->Columns().begin()) - 2;
    WindEnvelope::Range want;
    map->Visit(0, map->Records(), [&](const RecordRow& row) {
      // In a mixed file a field is empty where the record's kind lacks the quantity, and stof
      // would throw on an empty string.
      if (!row.fields[field].empty()) want.Take(std::stof(row.fields[field]));
      return true;
    });
    WindEnvelope::Range drawn;
    for (const auto& ranges : plot.Columns()) drawn.Take(ranges.channel[c]);
    QVERIFY(!want.Empty());
    QCOMPARE(drawn.low, want.low);
    QCOMPARE(drawn.high, want.high);
  }
  QCOMPARE(named, lanes);
}

void ExplorerWindowTest::CtrlIOpensTheExplorerOnTheFileConvertedLast() {
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, MixedVeltrane());
  TFrmMain window;
  window.show();
  // The shortcut reaches the window only while it is active, and the message shown by the
  // conversion may take that away, so this is repeated below.
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
  QVERIFY(!window.Explorer());  // nothing converted yet
  {
    // ConvertFile shows a message when it ends and returns only once that is closed.
    ModalScript script({[](QWidget* box) { qobject_cast<QDialog*>(box)->accept(); }});
    window.ConvertFile(QString::fromStdString(path));
  }
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // The explorer reads the records again, and writes nothing.
  std::filesystem::remove(dir.File("run1.log"));
  // The log was removed just before, so a log found after this could only have been written by
  // opening the explorer.
  QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
  QVERIFY(!std::filesystem::exists(dir.File("run1.log")));
  ExplorerWindow* explorer = window.Explorer();
  QVERIFY(explorer);
  QVERIFY(explorer->isVisible());
  QVERIFY(explorer->windowTitle().contains(QStringLiteral("run1.dat")));
  // Columns 0 and 1 are the number and the offset; the Veltrane fields begin with the kind.
  QCOMPARE(explorer->Records().RowTexts(0).value(2), QStringLiteral("polar"));
  QVERIFY(explorer->findChild<QLabel*>(QStringLiteral("ExplorerSummary"))
              ->text()
              .startsWith(QStringLiteral("Veltrane: 4 records, 24 bytes outside them in 3")));
}

void ExplorerWindowTest::TheFileConvertedLastChangedBeforeInspectingIsOneLineThatSaysSo_data() {
  QTest::addColumn<int>("change");
  QTest::newRow("same size, new time") << static_cast<int>(FileChange::kSameSizeNewTime);
  QTest::newRow("other size") << static_cast<int>(FileChange::kOtherSize);
  QTest::newRow("gone") << static_cast<int>(FileChange::kGone);
}

// Covers the path from the main window, where the file changes after its conversion and before the
// explorer is opened. The explorer still opens, but with the message alone.
void ExplorerWindowTest::TheFileConvertedLastChangedBeforeInspectingIsOneLineThatSaysSo() {
  QFETCH(int, change);
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  const Bytes bytes = MixedVeltrane();
  WriteBytes(path, bytes);
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  {
    ModalScript script({[](QWidget* box) { qobject_cast<QDialog*>(box)->accept(); }});
    window.ConvertFile(QString::fromStdString(path));
  }
  // The change itself is checked, because the test would prove nothing if the file had stayed as
  // it was.
  QVERIFY(ChangeFile(path, static_cast<FileChange>(change), Bytes(bytes.rbegin(), bytes.rend())));
  window.ExploreClick();
  ExplorerWindow* explorer = window.Explorer();
  QVERIFY(explorer);
  QCOMPARE(explorer->StatusText(),
           QStringLiteral("run1.dat has changed since it was converted: convert it again"));
  QVERIFY(!explorer->Hex().isVisible());
  QVERIFY(!explorer->Records().isVisible());
  QVERIFY(!explorer->Plot().isVisible());
}

QTEST_MAIN(ExplorerWindowTest)
#include "explorer_window_test.moc"
