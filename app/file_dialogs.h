#pragma once

#include <QString>
#include <optional>

#include "app/table_time_dialog.h"

class QFileDialog;
class QWidget;

// The main window's file dialogs, behind an interface so that a test can
// give the answers and read what was asked.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // Runs the window's open dialog as it is set up; the chosen file, or an
  // empty text when the dialog was cancelled.
  virtual QString ChooseFileToOpen(QFileDialog& dialog) = 0;

  // Asks where to save, proposing the path `proposed`; the chosen path, or
  // an empty text when the dialog was cancelled.
  virtual QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter) = 0;

  // Asks whether a table begins with a time column, and which
  // (TableTimeDialog): false when the question was cancelled; `time` none
  // for no time column.
  virtual bool AskTableTime(QWidget* parent, std::optional<TableTime>& time) = 0;
};

// The dialogs themselves, run modally.
class SystemFileDialogs : public FileDialogs {
 public:
  QString ChooseFileToOpen(QFileDialog& dialog) override;
  QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter) override;
  bool AskTableTime(QWidget* parent, std::optional<TableTime>& time) override;
};
