// anemconv: the window program. Starts the application, creates the main
// window (which creates the About window after it), converts the files named as arguments,
// and runs the event loop until the main window is closed.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/main_window.h"
#include "app/product_name.h"
#include "common/standard_streams.h"
#include "conversion/netcdf_writer.h"
#include "version.h"

int main(int argc, char** argv) {
  if (!EnsureStandardStreams()) return 1;
  KeepNetcdfFilesAtExit();
  // Answered before the application object, which needs a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("anemconv %s\n", kAnemconvVersion);
      return 0;
    }
  }
  QApplication application(argc, argv);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/anemconv.png")));
  try {
    TFrmMain FrmMain;
    FrmMain.show();
    // A file named on the command line, as a file manager passes it.
    FrmMain.ConvertAtStart(QCoreApplication::arguments());
    application.exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, kProductName, QString::fromStdString(error.what()));
  }
  return 0;
}
