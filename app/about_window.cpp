#include "app/about_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/design_fonts.h"

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setFont(DesignFont());
  setBackgroundRole(QPalette::Button);
  setSizeGripEnabled(false);
  resize(177, 249);

  buClose = new QPushButton(QStringLiteral("Close"), this);
  buClose->setObjectName(QStringLiteral("buClose"));
  buClose->setGeometry(48, 224, 75, 25);
  buClose->setAutoDefault(true);  // Enter on the focused button presses it
  buClose->setDefault(false);
  connect(buClose, &QPushButton::clicked, this, &TFrmAbout::buCloseClick);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(0, 0, 177, 209);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(true);
  Memo1->setPlainText(DesignedText().join(QLatin1Char('\n')));

  setTabOrder(buClose, Memo1);
  buClose->setFocus();
}

const QStringList& TFrmAbout::DesignedText() {
  // Lines 9 to 20 are the maker's contact block: company, postal address
  // over six lines, a gap, then telephone and fax over two lines each.
  static const QStringList text = {
      QStringLiteral("Corvel"),
      QStringLiteral("Version: 1.01-05"),
      QStringLiteral("Binary to ASCII "),
      QStringLiteral("Converter for"),
      QStringLiteral("Veltrane and "),
      QStringLiteral("Research"),
      QStringLiteral("Anemometers."),
      QString(),
      QStringLiteral("Fictitious Instruments Ltd"),
      QStringLiteral("Unit 0"),
      QStringLiteral("Placeholder Park"),
      QStringLiteral("Nowhere Lane"),
      QStringLiteral("Sampletown"),
      QStringLiteral("Imaginaryshire"),
      QStringLiteral("XX0 0XX"),
      QString(),
      QStringLiteral("Tel:"),
      QStringLiteral("+00 (0)000 000000"),
      QStringLiteral("Fax:"),
      QStringLiteral("+00 (0)000 000001"),
  };
  return text;
}

void TFrmAbout::showEvent(QShowEvent* event) {
  // Centred on the desktop the first time; later showings keep the place
  // where the window was last.
  if (!shown_before_) {
    shown_before_ = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
}

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Esc leaves it open.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    return event->accept();
  QDialog::keyPressEvent(event);
}

void TFrmAbout::buCloseClick() { close(); }
