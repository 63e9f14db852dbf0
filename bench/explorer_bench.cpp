// explorer_bench: converts one file in the main window, then opens the
// explorer on it ("Inspect…") and prints the seconds each step takes as
// the user waits for it: the conversion, opening the explorer (the file's
// records read again for its map) and drawing it whole (hex, records,
// stretches, the plot of every record), going to
// the last record, to a byte in the middle of the file, and drawing the
// plot zoomed in on 5000 records there; and last the process's peak
// memory. Run it offscreen (QT_QPA_PLATFORM=offscreen).
//
//   explorer_bench FILE

#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "app/explorer_window.h"
#include "app/main_window.h"
#include "app/wind_plot.h"
#include "exploration/record_map.h"

namespace {

double Seconds(QElapsedTimer& clock) {
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  clock.restart();
  return seconds;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: explorer_bench FILE\n");
    return 2;
  }
  TFrmMain window;
  window.SetProgressDelay(std::chrono::hours(1));
  window.show();
  // The report box, closed as soon as it shows.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->accept();
  });
  closer.start(20);

  QElapsedTimer clock;
  clock.start();
  window.ConvertFile(QString::fromLocal8Bit(argv[1]));
  const double converting = Seconds(clock);
  const long peak_converted = PeakKiB();

  window.ExploreClick();
  ExplorerWindow* explorer = window.Explorer();
  if (!explorer) {
    std::fprintf(stderr, "explorer_bench: the explorer did not open\n");
    return 1;
  }
  explorer->grab();
  const double opening = Seconds(clock);

  const std::int64_t records = window.LastResult().records;
  explorer->SelectRecord(records - 1);
  explorer->grab();
  const double last_record = Seconds(clock);

  const std::int64_t size = window.LastResult().account.file_bytes;
  explorer->SelectByte(size / 2);
  explorer->grab();
  const double middle_byte = Seconds(clock);

  explorer->Plot().ShowSpan(static_cast<double>(records / 2), 5000);
  explorer->Plot().grab();
  const double zoomed = Seconds(clock);

  std::printf("records                %lld\n", static_cast<long long>(records));
  std::printf("conversion             %.3f s\n", converting);
  std::printf("open explorer, drawn   %.3f s (the records read again)\n", opening);
  std::printf("go to last record      %.3f s\n", last_record);
  std::printf("go to middle byte      %.3f s\n", middle_byte);
  std::printf("plot 5000 records      %.3f s\n", zoomed);
  std::printf("peak memory after conversion  %ld KiB\n", peak_converted);
  std::printf("peak memory at the end        %ld KiB\n", PeakKiB());
  return 0;
}
