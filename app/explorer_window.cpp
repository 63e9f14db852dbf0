#include "app/explorer_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/damage_strip.h"
#include "app/hex_pane.h"
#include "app/product_name.h"
#include "app/row_table.h"
#include "app/wind_plot.h"
#include "common/viewed_file.h"
#include "exploration/record_map.h"

namespace {

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

ExplorerWindow::ExplorerWindow(std::shared_ptr<const RecordMap> map, QWidget* parent)
    : QWidget(parent, Qt::Window),
      map_(std::move(map)),
      file_(std::make_shared<ViewedFile>(map_->Path(), map_->Stamp())),
      record_source_(map_),
      damage_source_(map_) {
  setObjectName(QStringLiteral("Explorer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(
      tr("Inspect %1 - %2")
          .arg(QFileInfo(QString::fromStdString(map_->Path())).fileName(), kProductName));

  auto* go_offset = Button(QStringLiteral("BtnGoToOffset"), tr("Go to &offset\u2026"), this);
  auto* go_record = Button(QStringLiteral("BtnGoToRecord"), tr("Go to &record\u2026"), this);
  auto* previous = Button(QStringLiteral("BtnPreviousStretch"), tr("&Previous damage"), this);
  auto* next = Button(QStringLiteral("BtnNextStretch"), tr("&Next damage"), this);
  auto* summary = new QLabel(tr("%1: %2 records, %3 bytes outside them in %4 stretches")
                                 .arg(QString::fromStdString(ConverterName(map_->Kind())))
                                 .arg(map_->Records())
                                 .arg(map_->Damage().Bytes())
                                 .arg(map_->Damage().Count()),
                             this);
  summary->setObjectName(QStringLiteral("ExplorerSummary"));
  bar_ = new QWidget(this);
  auto* buttons = new QHBoxLayout(bar_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(go_offset);
  buttons->addWidget(go_record);
  buttons->addWidget(previous);
  buttons->addWidget(next);
  buttons->addSpacing(12);
  buttons->addWidget(summary, 1);

  hex_ = new HexPane(file_, map_->FileBytes(), map_->Damage(), this);
  hex_->setObjectName(QStringLiteral("ExplorerHex"));
  strip_ = new DamageStrip(map_->Damage(), map_->FileBytes(), this);
  strip_->setObjectName(QStringLiteral("ExplorerDamageStrip"));
  auto* hex_box = new QWidget(this);
  auto* hex_layout = new QHBoxLayout(hex_box);
  hex_layout->setContentsMargins(0, 0, 0, 0);
  hex_layout->setSpacing(1);
  hex_layout->addWidget(hex_, 1);
  hex_layout->addWidget(strip_);

  records_ = new RowTable(record_source_, this);
  records_->setObjectName(QStringLiteral("ExplorerRecords"));
  stretches_ = new RowTable(damage_source_, this);
  stretches_->setObjectName(QStringLiteral("ExplorerStretches"));
  plot_ = new WindPlot(*map_, this);
  plot_->setObjectName(QStringLiteral("ExplorerPlot"));

  auto* top = new QSplitter(Qt::Horizontal, this);
  top->addWidget(hex_box);
  top->addWidget(records_);
  top->setStretchFactor(1, 1);
  top->setSizes({hex_->minimumWidth() + strip_->width(), 500});
  auto* bottom = new QSplitter(Qt::Horizontal, this);
  bottom->addWidget(stretches_);
  bottom->addWidget(plot_);
  bottom->setStretchFactor(1, 2);
  bottom->setSizes({380, 700});
  auto* whole = new QSplitter(Qt::Vertical, this);
  panes_ = whole;
  whole->addWidget(top);
  whole->addWidget(bottom);
  whole->setStretchFactor(0, 3);
  whole->setStretchFactor(1, 2);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("ExplorerStatus"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  layout->addWidget(whole, 1);
  layout->addWidget(status_);
  resize(1100, 700);

  connect(go_offset, &QPushButton::clicked, this, &ExplorerWindow::GoToOffsetClick);
  connect(go_record, &QPushButton::clicked, this, &ExplorerWindow::GoToRecordClick);
  connect(previous, &QPushButton::clicked, this, &ExplorerWindow::PreviousStretchClick);
  connect(next, &QPushButton::clicked, this, &ExplorerWindow::NextStretchClick);
  connect(records_, &RowTable::RowChosen, this, &ExplorerWindow::SelectRecord);
  connect(stretches_, &RowTable::RowChosen, this, &ExplorerWindow::SelectStretch);
  connect(hex_, &HexPane::ByteClicked, this, &ExplorerWindow::SelectByte);
  connect(plot_, &WindPlot::RecordChosen, this, &ExplorerWindow::SelectRecord);
  connect(strip_, &DamageStrip::PlaceChosen, this, [this](std::int64_t offset) {
    const std::int64_t index = map_->Damage().FirstEndingAfter(offset);
    if (index < map_->Damage().Count())
      SelectStretch(index);
    else
      SelectByte(offset);
  });

  if (ShowIfChanged()) return;
  if (map_->Records() > 0)
    SelectRecord(0);
  else
    SetStatus(tr("No records were found in this file."));
}

ExplorerWindow::~ExplorerWindow() = default;

void ExplorerWindow::SetStatus(const QString& text) { status_->setText(text); }

QString ExplorerWindow::StatusText() const { return status_->text(); }

bool ExplorerWindow::ShowIfChanged() {
  if (!map_->Changed()) return false;
  bar_->hide();
  panes_->hide();
  SetStatus(QString::fromStdString(ChangedFileText(map_->Path())));
  return true;
}

QString ExplorerWindow::StretchText(std::int64_t index) const {
  const DamagedStretch stretch = map_->Damage().At(index);
  return tr("stretch %1 of %2: %3 bytes at offset %4 (0x%5), %6")
      .arg(index)
      .arg(map_->Damage().Count())
      .arg(stretch.length)
      .arg(stretch.offset)
      .arg(QString::number(stretch.offset, 16).toUpper())
      .arg(QString::fromStdString(map_->Describe(stretch)));
}

void ExplorerWindow::SelectRecord(std::int64_t record) {
  if (ShowIfChanged()) return;
  const RecordPlace place = map_->Place(record);
  if (place.offset < 0) return;
  records_->SetCurrent(record);
  stretches_->SetCurrent(-1);
  hex_->Highlight(place.offset, place.length);
  plot_->SetCurrent(record);
  place_ = place.offset;
  SetStatus(tr("Record %1: %2 bytes at offset %3 (0x%4)")
                .arg(record)
                .arg(place.length)
                .arg(place.offset)
                .arg(QString::number(place.offset, 16).toUpper()));
}

void ExplorerWindow::SelectByte(std::int64_t offset) {
  if (ShowIfChanged()) return;
  if (offset < 0 || offset >= map_->FileBytes()) {
    SetStatus(tr("Offset %1 lies outside the file.").arg(offset));
    return;
  }
  const std::int64_t record = map_->RecordAt(offset);
  if (record >= 0) {
    SelectRecord(record);
    SetStatus(tr("Byte %1 (0x%2) is in record %3.")
                  .arg(offset)
                  .arg(QString::number(offset, 16).toUpper())
                  .arg(record));
    place_ = offset;
    return;
  }
  place_ = offset;
  const std::int64_t index = map_->Damage().Find(offset);
  records_->SetCurrent(-1);
  if (index < 0) {
    stretches_->SetCurrent(-1);
    hex_->Highlight(offset, 1);
    SetStatus(tr("Byte %1 is in no record.").arg(offset));
    return;
  }
  const DamagedStretch stretch = map_->Damage().At(index);
  stretches_->SetCurrent(index);
  hex_->Highlight(stretch.offset, stretch.length);
  hex_->ShowByte(offset);
  SetStatus(tr("Byte %1 (0x%2) is in no record: %3")
                .arg(offset)
                .arg(QString::number(offset, 16).toUpper())
                .arg(StretchText(index)));
}

void ExplorerWindow::SelectStretch(std::int64_t index) {
  if (ShowIfChanged()) return;
  if (index < 0 || index >= map_->Damage().Count()) return;
  const DamagedStretch stretch = map_->Damage().At(index);
  stretches_->SetCurrent(index);
  records_->SetCurrent(-1);
  hex_->Highlight(stretch.offset, stretch.length);
  place_ = stretch.offset;
  SetStatus(tr("Damage: %1").arg(StretchText(index)));
}

// From the stretch current, or else from the record or byte chosen last:
// the stretches lie between the records, so the first that ends after the
// place is the one after it.
void ExplorerWindow::NextStretchClick() {
  const std::int64_t current = stretches_->Current();
  const std::int64_t index = current >= 0 ? current + 1 : map_->Damage().FirstEndingAfter(place_);
  if (index < map_->Damage().Count()) SelectStretch(index);
}

void ExplorerWindow::PreviousStretchClick() {
  const std::int64_t current = stretches_->Current();
  const std::int64_t index =
      current >= 0 ? current - 1 : map_->Damage().FirstEndingAfter(place_) - 1;
  if (index >= 0) SelectStretch(index);
}

std::optional<std::int64_t> ExplorerWindow::ParseNumber(const QString& text) {
  QString trimmed = text.trimmed();
  bool ok = false;
  std::int64_t value = 0;
  if (trimmed.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
    value = trimmed.mid(2).toLongLong(&ok, 16);
  else
    value = trimmed.toLongLong(&ok, 10);
  if (!ok || value < 0) return std::nullopt;
  return value;
}

void ExplorerWindow::GoToOffsetClick() {
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, tr("Go to offset"),
      tr("Offset in the file (decimal, or hex after 0x), below %1:").arg(map_->FileBytes()),
      QLineEdit::Normal, QString::number(place_), &ok);
  if (!ok) return;
  if (const auto offset = ParseNumber(text))
    SelectByte(*offset);
  else
    SetStatus(tr("\"%1\" is no offset.").arg(text));
}

void ExplorerWindow::GoToRecordClick() {
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, tr("Go to record"), tr("Record number, from 0 to %1:").arg(map_->Records() - 1),
      QLineEdit::Normal, QString::number(std::max<std::int64_t>(records_->Current(), 0)), &ok);
  if (!ok) return;
  const auto record = ParseNumber(text);
  if (record && *record < map_->Records())
    SelectRecord(*record);
  else
    SetStatus(tr("There is no record \"%1\".").arg(text));
}
