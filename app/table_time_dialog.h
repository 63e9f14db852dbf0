#pragma once

#include <QDialog>
#include <optional>

#include "conversion/start_rule.h"
#include "records/time_axis.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The time column of a table: the records per second and the start of
// record 0, given or read from the file's name.
struct TableTime {
  SampleRate rate;
  StartRule start;
};

// The question that "Save as CSV…" asks after the file: whether the table
// begins with a time column ("ChkTime"), at how many records per second
// ("EdtRate") and from which start ("EdtStart": ISO 8601 with its zone, or
// name:PATTERN). The answers are remembered between runs (QSettings) and
// shown again the next time. OK with a rate or start that cannot be read
// says why under them ("LblTimeError") and leaves the dialog open.
class TableTimeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TableTimeDialog(QWidget* parent = nullptr);

  // The time column asked for; none where the box is not ticked. Meant
  // once the dialog was accepted.
  const std::optional<TableTime>& Time() const { return time_; }

  // Takes the answers where they can be read, and remembers them.
  void accept() override;

 private:
  void ShowEnabled();

  QCheckBox* with_time_;
  QLineEdit* rate_;
  QLineEdit* start_;
  QLabel* error_;
  std::optional<TableTime> time_;
};
