#include "app/conversion_dispatch.h"

#include "zelnar/zelnar_reader.h"

void DispatchConversion(MainState& main, TfrmVeltrane& veltrane, AnemometerType type,
                        ConversionUi& ui) {
  main.RecordCount = 0;
  main.ReInFile.Clear();
  main.ReOutFile.Clear();
  // The dialog opens on "*.bny" for Zelnar files, on "All files" otherwise,
  // whichever entry the user picked the time before.
  const int filter_index = type == AnemometerType::kZelnar ? 1 : 2;
  std::string chosen_path;
  if (ui.RunOpenDialog(filter_index, chosen_path)) {
    main.FileName = chosen_path;
    switch (type) {
      case AnemometerType::kUnknown:
        veltrane.ConvertVeltraneFile();
        if (main.RecordCount == 0) {
          try {
            ConvertZelnarFile(main);
          } catch (...) {
            ui.ShowMessage("", "");
          }
        }
        break;
      case AnemometerType::kZelnar:
        ConvertZelnarFile(main);
        break;
      case AnemometerType::kVeltrane:
        veltrane.ConvertVeltraneFile();
        break;
    }
  }
  ui.ShowMessage("Decoded " + std::to_string(main.RecordCount) + " records", "Finished");
}
