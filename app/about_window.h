#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The About window: the program's name and version, what it does and the
// maker's contact details in an editable memo, and a "Close" button. It is
// created once, hidden, and shown modally on every "&About"; what is typed
// into the memo and where the window was moved stay for the next showing.
class TFrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAbout(QWidget* parent = nullptr);

  // The memo's designed text, one entry per line.
  static const QStringList& DesignedText();

  QPushButton* buClose;
  QPlainTextEdit* Memo1;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buCloseClick();

  bool shown_before_ = false;
};
