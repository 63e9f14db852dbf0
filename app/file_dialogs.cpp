/*
 * Runs the file and time questions as modal dialogs and returns their answers, with a cancelled
 * dialog reported as an empty text or false.
 */
#include "app/file_dialogs.h"

#include <QFileDialog>

QString SystemFileDialogs::ChooseFileToOpen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

QString SystemFileDialogs::ChooseFileToSave(QWidget* parent, const QString& caption,
                                            const QString& proposed, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

bool SystemFileDialogs::AskTableTime(QWidget* parent, std::optional<TableTime>& time) {
  TableTimeDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Written after acceptance alone, so cancelling leaves the caller's value as it was.
  time = dialog.Time();
  return true;
}
