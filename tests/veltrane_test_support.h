/*
 * Gives Veltrane tests known messages, the text lines expected from them, and a one-call
 * conversion. ConvertVeltraneBytes puts bytes in a temporary file, converts it and copies lines,
 * counts and log into a VeltraneRun, so tests compare plain values. Damaged and Head turn good
 * messages into bad or shortened input.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/output_path.h"
#include "records/conversion_account.h"
#include "records/converter_outputs.h"
#include "test_support.h"
#include "veltrane/veltrane_converter.h"

// The four worked messages and their data lines.
inline const std::vector<std::uint8_t> kPolar = Hex("B1 B1 2B 1A 13 01 D2 04 F4 FF 11 86 69");
inline const std::vector<std::uint8_t> kUvw = Hex("B2 B2 00 00 7B 00 06 FF 05 00 DC 84 DF");
inline const std::vector<std::uint8_t> kPolarAnalogue =
    Hex("B3 B3 00 00 5A 00 F5 01 FD FF D0 84 D4 30 FF FF 00 00 FF 7F 66 08 F2");
inline const std::vector<std::uint8_t> kUvwAnalogue =
    Hex("B4 B4 A5 00 FF FF 00 00 64 00 9E 84 88 13 A8 61 78 EC 01 00 00 FE E2");
// Words are little-endian: D2 04 is 0x04D2 = 1234, shown as 12.34, and F4 FF is signed, -12, shown
// as -0.12.
inline const std::string kPolarLine = "1A2B,275,12.34,-0.12,343.21,";
inline const std::string kUvwLine = "0000,1.23,-2.50,0.05,340.12,";
// Analogue words are divided by 5000: D4 30 is 0x30D4 = 12500, shown as 2.5000.
inline const std::string kPolarAnalogueLine =
    "0000,90,5.01,-0.03,340.00,2.5000,-0.0002,0.0000,6.5534,21.50,";
inline const std::string kUvwAnalogueLine =
    "00A5,-0.01,0.00,1.00,339.50,1.0000,5.0000,-1.0000,0.0002,-5.12,";
inline const std::string kPolarHeader = "STATUS,DIR,MAG,W,SOS";
inline const std::string kUvwHeader = "STATUS,U,V,W,SOS";

// A message with its checksum spoiled.
inline std::vector<std::uint8_t> Damaged(std::vector<std::uint8_t> message) {
  // The last byte is the XOR of those before it, so one flipped bit (0x69 to 0x68 in kPolar)
  // breaks the match; an empty message is not allowed.
  message.back() ^= 0x01;
  return message;
}

// `count` must not exceed the size, as nothing clamps it.
inline std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// What one Veltrane conversion of a file left behind.
struct VeltraneRun {
  std::vector<std::string> in;
  std::vector<std::string> out;
  std::int64_t records = 0;
  bool log_written = false;
  // Stays empty without a log; log_written tells that from an empty log.
  std::string log;
  bool input_kept = false;  // the input's bytes are as they were
  ConversionAccount account;
};

// Converts `bytes` as a file of their own, with the views and the ".log"
// beside it.
inline VeltraneRun ConvertVeltraneBytes(const std::vector<std::uint8_t>& bytes) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  LineList in, out;
  ConverterOutputs outputs;
  outputs.input_lines = &in;
  outputs.output_lines = &out;
  outputs.log_path = OutputPathFor(path);
  VeltraneRun run;
  run.records = ConvertVeltraneFile(path, outputs, run.account);
  run.in = Lines(in);
  run.out = Lines(out);
  run.input_kept = ReadText(path) == std::string(bytes.begin(), bytes.end());
  // This fixed name must match what OutputPathFor gives for run1.dat, or a written log counts as
  // absent.
  run.log_written = std::filesystem::exists(dir.File("run1.log"));
  if (run.log_written) run.log = ReadText(dir.File("run1.log"));
  return run;
}
