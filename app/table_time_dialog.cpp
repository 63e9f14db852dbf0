/*
 * Asks for a table's time column and remembers the answers. The constructor builds the fields and
 * fills them from QSettings, and ShowEnabled ties them to the tick box. On OK, accept checks the
 * fields if the box is ticked, and it stores the answers and closes only when they can be read.
 * Cancel goes to reject, which stores nothing.
 */
#include "app/table_time_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>
#include <string>

namespace {

// Where the answers are kept between runs.
const QString kSettingsOwner = QStringLiteral("anemconv");

// Read by the constructor and written by accept; renaming a key loses the answer kept under it.
const QString kWithTimeKey = QStringLiteral("table_time/enabled");
const QString kRateKey = QStringLiteral("table_time/rate");
const QString kStartKey = QStringLiteral("table_time/start");

}  // namespace

TableTimeDialog::TableTimeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DlgTableTime"));
  setWindowTitle(QStringLiteral("Time column"));
  with_time_ = new QCheckBox(QStringLiteral("&Begin the table with the time of each record"), this);
  with_time_->setObjectName(QStringLiteral("ChkTime"));
  rate_ = new QLineEdit(this);
  rate_->setObjectName(QStringLiteral("EdtRate"));
  // A placeholder is only a hint: text() stays empty under it, so 20 is no default.
  rate_->setPlaceholderText(QStringLiteral("20"));
  start_ = new QLineEdit(this);
  start_->setObjectName(QStringLiteral("EdtStart"));
  start_->setPlaceholderText(QStringLiteral("2026-06-01T00:00:00Z or name:%Y%m%d_%H%M%S"));
  start_->setMinimumWidth(start_->fontMetrics().horizontalAdvance(start_->placeholderText()) + 24);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("LblTimeError"));
  error_->setWordWrap(true);
  auto* note = new QLabel(
      QStringLiteral("Record n is at the start + n / rate, in UTC; the records that damaged "
                     "stretches held are counted, so the records after a gap keep their times."),
      this);
  note->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Records per second (Hz):"), rate_);
  form->addRow(QStringLiteral("&Time of the first record:"), start_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TableTimeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TableTimeDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(with_time_);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(error_);
  layout->addWidget(buttons);

  const QSettings settings(kSettingsOwner, kSettingsOwner);
  with_time_->setChecked(settings.value(kWithTimeKey, false).toBool());
  rate_->setText(settings.value(kRateKey).toString());
  start_->setText(settings.value(kStartKey).toString());
  connect(with_time_, &QCheckBox::toggled, this, &TableTimeDialog::ShowEnabled);
  // toggled fires only on a change and was connected after the stored tick was set, so the fields'
  // first state has to be set here.
  ShowEnabled();
}

void TableTimeDialog::ShowEnabled() {
  rate_->setEnabled(with_time_->isChecked());
  start_->setEnabled(with_time_->isChecked());
  // A message about a field may no longer apply once the box has changed.
  error_->clear();
}

void TableTimeDialog::accept() {
  // Drops the answer of an earlier accept, so an unticked box or a failed check leaves Time()
  // empty.
  time_.reset();
  if (with_time_->isChecked()) {
    const std::string rate_text = rate_->text().trimmed().toStdString();
    const std::optional<SampleRate> rate = ParseSampleRate(rate_text);
    if (!rate) {
      error_->setText(QStringLiteral("The records per second are a decimal greater than 0 "
                                     "(20, 12.5), not \"%1\".")
                          .arg(QString::fromStdString(rate_text)));
      rate_->setFocus();
      return;
    }
    std::string reason;
    // Checked after the rate, so when neither can be read only the rate's message shows.
    const std::optional<StartRule> start =
        StartRule::Parse(start_->text().trimmed().toStdString(), reason);
    if (!start) {
      error_->setText(
          QStringLiteral("The time of the first record: %1.").arg(QString::fromStdString(reason)));
      start_->setFocus();
      return;
    }
    time_ = TableTime{*rate, *start};
  }
  // A ticked box gets here only with both answers read. With the box unticked the texts are stored
  // unchecked, and are parsed when it is ticked and accepted later.
  QSettings settings(kSettingsOwner, kSettingsOwner);
  settings.setValue(kWithTimeKey, with_time_->isChecked());
  settings.setValue(kRateKey, rate_->text().trimmed());
  settings.setValue(kStartKey, start_->text().trimmed());
  QDialog::accept();
}
