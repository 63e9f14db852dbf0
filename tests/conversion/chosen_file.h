#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "conversion/conversion_dispatch.h"

// An open dialog that answers with one path, and boxes that are not looked at.
class ChosenFile : public ConversionUi {
 public:
  explicit ChosenFile(std::string path) : path_(std::move(path)) {}
  bool RunOpenDialog(int, std::string& chosen_path) override {
    chosen_path = path_;
    return true;
  }
  void ShowCannotOpen(const std::string&, const std::string&) override {}
  void ShowFailedAttempt(const std::string&) override {}
  void ShowReport(std::int32_t) override {}

 private:
  std::string path_;
};
