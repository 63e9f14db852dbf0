#pragma once

#include <QString>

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
};

// The dialogs themselves, run modally.
class SystemFileDialogs : public FileDialogs {
 public:
  QString ChooseFileToOpen(QFileDialog& dialog) override;
  QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter) override;
};
