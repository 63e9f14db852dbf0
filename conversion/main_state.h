#pragma once

#include <cstdint>
#include <string>

#include "common/line_list.h"
#include "common/output_path.h"
#include "conversion/conversion_account.h"
#include "conversion/conversion_progress.h"

class RecordSink;

// The main window's conversion state, owned by the window (or by a run
// without one) and reached by both converters: the chosen file, the line
// lists of the three views, the record count, the unit-level objects of
// the Zelnar conversion, and where the outputs go.
struct MainState {
  // The open dialog's chosen file name: the path every converter reads.
  std::string FileName;

  LineList ReInFile;   // input view: hex lines
  LineList ReOutFile;  // output view: header and data lines, saved as ".log"
  LineList ReBuffer;   // hidden configuration buffer of the Zelnar reader

  std::int32_t RecordCount = 0;

  std::string ZelnarHeaderLine;
  bool ZelnarHeaderPending = false;

  // What the last conversion did besides its lines and its count.
  ConversionAccount Account;

  // Whether the converters save the ".log"; without it they convert alone.
  bool SaveLog = true;
  // The folder of the ".log"; empty: the input's own folder.
  std::string OutputFolder;
  // Receives every record the converters decode; none when null.
  RecordSink* Sink = nullptr;

  // Who is told how far a conversion has come, if anyone; a conversion it
  // stops keeps its lines and count, saves no ".log" and sets Cancelled.
  ConversionProgress* Progress = nullptr;
  bool Cancelled = false;

  // The path of the output of FileName with `extension`, in OutputFolder.
  std::string OutputPath(const std::string& extension = ".log") const {
    return OutputPathIn(OutputFolder, FileName, extension);
  }

  // Asks Progress whether the conversion may go on; false once it said no.
  bool GoOn(std::int64_t done, std::int64_t total) {
    if (Progress && !Cancelled && !Progress->Continue(done, total)) Cancelled = true;
    return !Cancelled;
  }
};
