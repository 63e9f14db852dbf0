#include "conversion/conversion_dispatch.h"

#include <exception>

#include "zelnar/zelnar_reader.h"

std::string ReportText(std::int32_t records) {
  return "Decoded " + std::to_string(records) + " records";
}

std::string CannotOpenText(const std::string& path, const std::string& reason) {
  return "Cannot open file " + path + " (" + reason + ")";
}

namespace {

// Why "Unknown" mode took the records of the converter it took.
constexpr char kVeltraneFound[] = "Veltrane messages found";
constexpr char kNoVeltrane[] = "no Veltrane message found";
constexpr char kVeltraneDropped[] = "Veltrane messages dropped: the file is recognisably Zelnar";

// The Veltrane attempt of "Unknown" mode drops what it found in a file that
// is recognisably Zelnar.
struct GiveWay {
  explicit GiveWay(TfrmVeltrane& veltrane) : veltrane(veltrane) { veltrane.GiveWayToZelnar = true; }
  ~GiveWay() { veltrane.GiveWayToZelnar = false; }
  TfrmVeltrane& veltrane;
};

}  // namespace

void DispatchConversion(MainState& main, TfrmVeltrane& veltrane, AnemometerType type,
                        ConversionUi& ui) {
  main.RecordCount = 0;
  main.ReInFile.Clear();
  main.ReOutFile.Clear();
  main.Account = {};
  main.Cancelled = false;
  // The dialog opens on "*.bny" for Zelnar files, on "All files" otherwise,
  // whichever entry the user picked the time before.
  const int filter_index = type == AnemometerType::kZelnar ? 1 : 2;
  std::string chosen_path;
  if (ui.RunOpenDialog(filter_index, chosen_path)) {
    main.FileName = chosen_path;
    switch (type) {
      case AnemometerType::kUnknown: {
        GiveWay give_way(veltrane);
        veltrane.ConvertVeltraneFile();
      }
        main.Account.choice = main.RecordCount != 0                        ? kVeltraneFound
                              : main.Account.dropped_veltrane_records != 0 ? kVeltraneDropped
                                                                           : kNoVeltrane;
        if (main.RecordCount == 0 && !main.Cancelled) {
          try {
            ConvertZelnarFile(main);
          } catch (const std::exception& error) {
            ui.ShowFailedAttempt(error.what());
          } catch (...) {
            ui.ShowFailedAttempt("");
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
    if (!main.Account.open_error.empty()) ui.ShowCannotOpen(chosen_path, main.Account.open_error);
  }
  ui.ShowReport(main.RecordCount);
}
