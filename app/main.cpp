// anemconv: the window program. Starts the application, creates the main
// window (which creates the Veltrane decoder object and the About window
// after it) and runs the event loop until the main window is closed.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/anemconv.png")));
  try {
    TFrmMain FrmMain;
    FrmMain.show();
    application.exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(),
                          QString::fromStdString(error.what()));
  }
  return 0;
}
