/*
 * Builds the window for exploring a converted file and turns clicks, buttons and questions into
 * choices of the Inspection. A choice goes one way: a signal or slot asks inspection_ to select or
 * step, the result goes to Show, and Show copies the inspection's state into the status line,
 * tables, hex and plot. The views do not update one another directly, so a new way of choosing
 * should also end in Show.
 */
#include "app/explorer_window.h"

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

// The initialisers after map_ read the member, not the parameter, which has been moved from by
// then. This relies on map_ being declared first in the class, since members are initialised in
// the order of their declaration; moving it below the others would have them use an empty pointer.
ExplorerWindow::ExplorerWindow(std::shared_ptr<const RecordMap> map, QWidget* parent)
    : QWidget(parent, Qt::Window),
      map_(std::move(map)),
      inspection_(map_),
      file_(std::make_shared<ViewedFile>(map_->Path(), map_->Stamp())),
      record_source_(map_),
      damage_source_(map_) {
  setObjectName(QStringLiteral("Explorer"));
  // Closing deletes the window, so it must be created with new, and a pointer kept to it does not
  // outlast the closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(inspection_.Title(kProductName.toStdString())));

  auto* go_offset = Button(QStringLiteral("BtnGoToOffset"), tr("Go to &offset\u2026"), this);
  auto* go_record = Button(QStringLiteral("BtnGoToRecord"), tr("Go to &record\u2026"), this);
  auto* previous = Button(QStringLiteral("BtnPreviousStretch"), tr("&Previous damage"), this);
  auto* next = Button(QStringLiteral("BtnNextStretch"), tr("&Next damage"), this);
  auto* summary = new QLabel(QString::fromStdString(inspection_.Summary()), this);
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

  // The pane and the strip keep the damage list by reference; map_, shared by this window, keeps
  // the map alive while they paint.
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
  // Hiding this outer splitter hides the hex, the strip, both tables and the plot in one step.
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
  // A pixel of the strip can stand for many bytes, so a click there names a place only roughly. It
  // goes to SelectNear, whereas a click in the hex names one byte and goes to SelectByte.
  connect(strip_, &DamageStrip::PlaceChosen, this,
          [this](std::int64_t offset) { Show(inspection_.SelectNear(offset)); });

  // Comes last because Show may touch the status line, the bar, the panes and each view, which
  // must exist by now.
  Show(inspection_.Open());
}

ExplorerWindow::~ExplorerWindow() = default;

QString ExplorerWindow::StatusText() const { return status_->text(); }

// Acts by how much the choice changed. kNothing leaves the window as it is, kChanged leaves just
// the status line in sight, and a result other than kChoice updates the status text while the
// views keep their present marks.
void ExplorerWindow::Show(Inspection::Shown shown) {
  if (shown == Inspection::Shown::kNothing) return;
  status_->setText(QString::fromStdString(inspection_.Status()));
  if (shown == Inspection::Shown::kChanged) {
    bar_->hide();
    panes_->hide();
    return;
  }
  if (shown != Inspection::Shown::kChoice) return;
  records_->SetCurrent(inspection_.Record());
  stretches_->SetCurrent(inspection_.Stretch());
  hex_->Highlight(inspection_.HighlightOffset(), inspection_.HighlightLength());
  // Follows Highlight, which scrolls to the beginning of the span. When the span is longer than a
  // page, the byte asked for may lie further down, and this second call brings it into sight.
  if (inspection_.ShownByte() >= 0) hex_->ShowByte(inspection_.ShownByte());
  // A byte chosen outside the records leaves no record to mark, so the plot keeps its previous
  // one.
  if (inspection_.Record() >= 0) plot_->SetCurrent(inspection_.Record());
}

void ExplorerWindow::SelectRecord(std::int64_t record) { Show(inspection_.SelectRecord(record)); }

void ExplorerWindow::SelectByte(std::int64_t offset) { Show(inspection_.SelectByte(offset)); }

void ExplorerWindow::SelectStretch(std::int64_t index) { Show(inspection_.SelectStretch(index)); }

void ExplorerWindow::NextStretchClick() { Show(inspection_.NextStretch()); }

void ExplorerWindow::PreviousStretchClick() { Show(inspection_.PreviousStretch()); }

void ExplorerWindow::GoToOffsetClick() {
  // Tells a cancelled question from an empty answer, as both return an empty text. An accepted
  // text is passed on unchecked, for the inspection to interpret.
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, tr("Go to offset"), QString::fromStdString(inspection_.OffsetQuestion()),
      QLineEdit::Normal, QString::fromStdString(inspection_.ProposedOffset()), &ok);
  if (ok) Show(inspection_.GoToOffset(text.toStdString()));
}

void ExplorerWindow::GoToRecordClick() {
  bool ok = false;
  const QString text = QInputDialog::getText(
      this, tr("Go to record"), QString::fromStdString(inspection_.RecordQuestion()),
      QLineEdit::Normal, QString::fromStdString(inspection_.ProposedRecord()), &ok);
  if (ok) Show(inspection_.GoToRecord(text.toStdString()));
}
