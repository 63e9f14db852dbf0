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
