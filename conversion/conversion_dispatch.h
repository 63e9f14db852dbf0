#pragma once

#include <string>

#include "common/main_state.h"
#include "veltrane/veltrane.h"

// Anemometer types, numbered as the items of the window's type selector.
enum class AnemometerType { kUnknown = 0, kZelnar = 1, kVeltrane = 2 };

// The open dialog and the message boxes as a conversion sees them. The
// window gives the real dialog and boxes; a run without windows gives a
// scripted choice and records what the boxes say.
class ConversionUi {
 public:
  virtual ~ConversionUi() = default;
  // Runs the open dialog with filter entry `filter_index` selected (1 "Zelnar
  // Binary files", 2 "All files"); true, with the chosen full path, when the
  // user confirmed a file.
  virtual bool RunOpenDialog(int filter_index, std::string& chosen_path) = 0;
  // Shows a modal message box with one OK button and no icon.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// One press of "&Begin": clears the count and both visible views, lets the
// user choose the file, runs the converters the type calls for and reports
// "Decoded N records" under "Finished". With kUnknown the Zelnar converter
// runs only when the Veltrane converter found nothing; an error inside it
// shows an empty box and the report follows. Any other error of a converter
// ends the conversion without a report and reaches the caller.
void DispatchConversion(MainState& main, TfrmVeltrane& veltrane, AnemometerType type,
                        ConversionUi& ui);
