#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "conversion/kind_signature.h"

// What the windows say, in a box of its own after the report, of a file
// converted as one type whose first bytes show another kind: its records,
// if any, are likely nonsense. UTF-8.
inline constexpr char kKindHintCaption[] = "Anemometer Type";

// The name of the file at `path`: what follows its last separator ("/"
// and, on Windows, "\").
std::string FileNameOf(std::string_view path);

// The hint for the file at `path` that `result` gives, converted as
// `type`: empty where its first bytes show no other kind, or there is no
// report to follow. With records: "run.dat looks like Veltrane messages,
// not Zelnar records: choose "Veltrane" and convert it again."; without:
// "No Zelnar frame found: run.dat looks like Veltrane messages. Choose
// "Veltrane" and convert it again."
std::string KindHintText(std::string_view path, const AnemometerFormat* type,
                         const ConversionResult& result);

// What the command line says of a file converted as `type` whose first
// bytes show `other_kind`: where records were found, "the file looks like
// Veltrane messages, not Zelnar records: try --type veltrane"; where none
// were, "no Zelnar frame found; the file looks like Veltrane messages: try
// --type veltrane" (without another kind, "no Zelnar frame found"; in
// "Unknown" mode, "no Veltrane message and no Zelnar frame found").
std::string OtherKindText(const AnemometerFormat& type, const AnemometerFormat& other_kind);
std::string NoRecordText(const AnemometerFormat* type, const AnemometerFormat* other_kind);
