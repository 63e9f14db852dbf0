#pragma once

#include <cstdint>
#include <string>

#include "conversion/main_state.h"
#include "veltrane/veltrane.h"

// Anemometer types, numbered as the items of the window's type selector.
enum class AnemometerType { kUnknown = 0, kZelnar = 1, kVeltrane = 2 };

// The open dialog and the message boxes as a conversion sees them. The
// window gives the real dialog and boxes; a run without windows gives a
// scripted choice and takes what is reported.
class ConversionUi {
 public:
  virtual ~ConversionUi() = default;
  // Runs the open dialog with filter entry `filter_index` selected (1 "Zelnar
  // Binary files", 2 "All files"); true, with the chosen full path, when the
  // user confirmed a file.
  virtual bool RunOpenDialog(int filter_index, std::string& chosen_path) = 0;
  // The chosen file could not be opened; shown as an error box with
  // CannotOpenText, before the report.
  virtual void ShowCannotOpen(const std::string& path, const std::string& reason) = 0;
  // The Zelnar attempt of "Unknown" mode failed with the error `message`;
  // shown in a box with an empty caption, one OK button and no icon.
  virtual void ShowFailedAttempt(const std::string& message) = 0;
  // The report: ReportText(records) under the caption "Finished", in a box
  // with one OK button and no icon.
  virtual void ShowReport(std::int32_t records) = 0;
};

// "Decoded N records".
std::string ReportText(std::int32_t records);
// "Cannot open file PATH (REASON)".
std::string CannotOpenText(const std::string& path, const std::string& reason);

// One press of "&Begin": clears the count, both visible views and the
// account, lets the user choose the file, runs the converters the type
// calls for and reports the count. A file that could not be opened is
// reported before the count. With kUnknown the Veltrane converter runs
// first; the Zelnar converter runs when it found nothing, or when the
// messages it found were dropped because the file is recognisably Zelnar
// (see zelnar_recognition.h), and the account's choice says which of these
// it was; an error inside the Zelnar attempt is shown as a failed attempt
// and the report follows. Any other error of a converter
// ends the conversion without a report and reaches the caller.
void DispatchConversion(MainState& main, TfrmVeltrane& veltrane, AnemometerType type,
                        ConversionUi& ui);
