#pragma once

#include <cstdint>
#include <memory>

#include "common/input_file.h"
#include "common/viewed_file.h"
#include "conversion/main_state.h"
#include "conversion/zelnar_recognition.h"

// The Veltrane decoder object. It is never shown; it converts the file that
// the main state's FileName names, appending hex lines to ReInFile and
// header and data lines to ReOutFile, counting each message in RecordCount.
// Its operations pass the decoded message and the file state to one another
// through the fields below.
class TfrmVeltrane {
 public:
  explicit TfrmVeltrane(MainState& main) : main_(main) {}

  // The whole conversion: hex dump, message scan, ".log" saved when
  // RecordCount is not 0 afterwards (and SaveLog is set); each message also
  // goes to the main state's Sink, when one is set, and the figures of the
  // scan to its Account. With GiveWayToZelnar set, messages
  // found in a recognisably Zelnar file (zelnar_recognition.h) are dropped
  // after the scan: their lines and their count go, and no ".log" is saved.
  void ConvertVeltraneFile();

  // Appends the rest of the open file as hex lines of 16 "XX," groups; the
  // last line holds the remaining 0 to 15 bytes.
  void DumpVeltraneInput();

  // 1: a valid message starts at the file position (fields decoded,
  // MessageLength set); 0: none starts here; -1: end of data. For 1 and 0
  // the position is unchanged.
  int ReadVeltraneMessage();

  // True when a valid message of their kind starts at the file position.
  bool ReadPolarMessage();          // 0xB1B1, 13 bytes
  bool ReadUvwMessage();            // 0xB2B2, 13 bytes
  bool ReadPolarAnalogueMessage();  // 0xB3B3, 23 bytes
  bool ReadUvwAnalogueMessage();    // 0xB4B4, 23 bytes

  // Appends the data line of the message just found, after the header line
  // of its kind when HeaderPending is set.
  void FormatVeltraneRecord();

  std::int16_t U = 0;
  std::int16_t V = 0;
  std::int16_t W = 0;
  std::int16_t An1 = 0;
  std::int16_t An2 = 0;
  std::int16_t An3 = 0;
  std::int16_t An4 = 0;
  std::int16_t Prt = 0;
  std::uint16_t Kind = 0;
  std::uint16_t Status = 0;
  std::uint16_t Sos = 0;
  std::uint16_t Dir = 0;
  std::uint16_t Mag = 0;
  InputFile FileHandle;
  std::int32_t MessageLength = 0;
  std::uint8_t ChecksumByte = 0;
  bool EndOfData = false;
  bool HeaderPending = false;
  bool GiveWayToZelnar = false;
  // Of the last conversion: the bytes of the messages found, and of the
  // file; the positions whose doubled kind bytes failed their checksum.
  std::int64_t MessageBytes = 0;
  std::int64_t FileBytes = 0;
  std::int64_t DamagedMessages = 0;

 private:
  template <int Length, std::uint16_t Kind_>
  bool ReadMessage();

  MainState& main_;
  TextLineStart text_line_start_;       // of the file being converted
  std::shared_ptr<ViewedFile> viewed_;  // the same, as the input view reads it
  std::int64_t work_ = 0;               // work in all, for the progress,
  std::int64_t dump_work_ = 0;          // of which the dump
};

// True when the XOR of the first `count` bytes equals `expected`.
bool ChecksumMatches(const std::uint8_t* bytes, int count, std::uint8_t expected);
