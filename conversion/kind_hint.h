#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "conversion/kind_signature.h"

// What the windows say, in a box of its own after the report, of a file
// converted as one type whose first bytes show the other kind: its records,
// if any, are likely nonsense. UTF-8; "%1" stands for the file's name.
inline constexpr char kKindHintCaption[] = "Anemometer Type";
inline constexpr char kZelnarRecordsOfVeltrane[] =
    "%1 looks like Veltrane messages, not Zelnar records: choose \"Veltrane\" and convert it "
    "again.";
inline constexpr char kNoZelnarFrameInVeltrane[] =
    "No Zelnar frame found: %1 looks like Veltrane messages. Choose \"Veltrane\" and convert it "
    "again.";
inline constexpr char kVeltraneMessagesOfZelnar[] =
    "%1 begins with a Zelnar configuration header, not Veltrane messages: choose \"Zelnar\" and "
    "convert it again.";
inline constexpr char kNoVeltraneMessageInZelnar[] =
    "No Veltrane message found: %1 begins with a Zelnar configuration header. Choose \"Zelnar\" "
    "and convert it again.";

// The name of the file at `path`: what follows its last separator ("/"
// and, on Windows, "\").
std::string FileNameOf(std::string_view path);

// The hint for the file at `path` that `result` gives, converted as
// `type`: empty where its first bytes show no other kind, or there is no
// report to follow.
std::string KindHintText(std::string_view path, AnemometerType type,
                         const ConversionResult& result);
