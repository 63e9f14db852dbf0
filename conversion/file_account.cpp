/*
 * Turns the result of one conversion into a FileAccount and prints that account as indented lines
 * or as one JSON line. AccountOfConversion decides the outcome and collects the messages;
 * AccountText and AccountJson only read what it stored. It leaves the time axis and the netCDF
 * flag at their defaults, so a caller that wants them in the JSON sets them before AccountJson
 * runs. The counts that belong to a format are not named here but come from the tables of the
 * registered formats, so a format's new count appears by itself.
 */
#include "conversion/file_account.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "conversion/formats.h"
#include "conversion/kind_hint.h"

namespace {

using Json = nlohmann::ordered_json;

// Only exactly 1 takes the singular: 0 gives "0 records", 1 gives "1 record".
std::string Count(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The damaged candidates in words, or "none".
std::string DamagedText(const ConversionAccount& account) {
  std::vector<std::string> parts;
  // Without a converter there is no table of counts to go through, but dropped stretches are still
  // told below.
  if (account.converter)
    for (const FormatCount& count : account.converter->Counts())
      if (count.role == FormatCount::Role::kDamaged && account.Count(count.key) != 0)
        parts.push_back(Count(account.Count(count.key), count.one, count.many) + count.what);
  if (account.dropped_stretches != 0)
    parts.push_back(Count(account.dropped_stretches, "stretch", "stretches") +
                    " dropped between records");
  if (parts.empty()) return "none";
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The counts of `role` of every format, in the order "Unknown" mode tries
// them: the JSON account has each of them, whichever format converted.
std::vector<const FormatCount*> CountsOf(FormatCount::Role role) {
  // The pointers are used after the loop has ended, so Counts() has to refer to storage that lives
  // on in the format, not to a temporary.
  std::vector<const FormatCount*> counts;
  for (const AnemometerFormat* format : AttemptOrder())
    for (const FormatCount& count : format->Counts())
      if (count.role == role) counts.push_back(&count);
  return counts;
}

// Text, or null when empty.
Json TextOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

const char* OutcomeName(FileAccount::Outcome outcome) {
  // There is no default label, so a compiler can warn of an outcome added later; kFailed leaves
  // the switch for the return at the end, which also covers a value outside the enum.
  switch (outcome) {
    case FileAccount::Outcome::kConverted:
      return "converted";
    case FileAccount::Outcome::kSkipped:
      return "skipped";
    case FileAccount::Outcome::kFailed:
      break;
  }
  return "failed";
}

// The indent of -1 keeps the object on one line, which the callers promise. The library's default
// error handler would throw on bytes that are not UTF-8.
std::string Dump(const Json& json) {
  // File names need not be UTF-8; their stray bytes become U+FFFD.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

FileAccount AccountOfConversion(const std::string& file, const ConversionRequest& request,
                                const ConversionResult& result, bool strict,
                                std::vector<FileMessage>& messages) {
  FileAccount account;
  account.file = file;
  account.conversion = result.account;
  // Skipped means that nothing at all came of the conversion: one saved output, a written ".log"
  // or any failure sends the file through the full account below instead. The early return leaves
  // the records, report and columns at their defaults and adds no message.
  if (!result.kept_existing.empty() && result.saved_outputs.empty() &&
      result.account.log_path.empty() && result.failures.empty()) {
    // Files of those names came while this one was converted: kept too.
    account.outcome = FileAccount::Outcome::kSkipped;
    // Only the first kept file is named, though there may be several.
    account.skip_reason = result.kept_existing.front() + " exists";
    return account;
  }
  // The others were made, and these kept as they were.
  auto note = [&](std::string text) { messages.push_back({false, std::move(text)}); };
  for (const std::string& kept : result.kept_existing) note(kept + " exists: kept");
  for (const std::string& removed : result.removed_outputs)
    note("removed " + removed + ", left from an earlier table");
  for (const std::string& text : result.notes) note(text);
  // Each error goes both to the messages and to the joined text, so "a" and then "b" leave "a; b"
  // in the account. Nothing below sets the outcome back, so one call is enough to make the file
  // failed.
  auto fail = [&](const std::string& error) {
    messages.push_back({true, error});
    account.outcome = FileAccount::Outcome::kFailed;
    account.error += (account.error.empty() ? "" : "; ") + error;
  };
  if (result.failed_attempt) fail(FailedAttemptText(result));
  bool opened = true;
  for (const AppError& failure : result.failures) {
    fail(failure.what());
    // Only a failed open suppresses the report. After a failure of another operation the report is
    // still given when the result has one, beside the error.
    if (failure.Operation() == FileOperation::kOpen) opened = false;
  }
  // A file that could not be opened, or whose conversion an error ended,
  // has no report; the records decoded before an error are in its account.
  if (result.report && opened) {
    // Taken after the failures are in and before the strict check, so a file that already failed
    // gets neither the hints nor the dropped text on top of its errors.
    const bool converted = account.outcome != FileAccount::Outcome::kFailed;
    account.report = ReportText(result.records);
    if (result.records == 0 && converted) note(NoRecordText(request.type, result.other_kind));
    // Records all the same: said, since they may well be nonsense.
    if (result.records != 0 && converted && request.type && result.other_kind)
      note(OtherKindText(*request.type, *result.other_kind));
    // With `strict`, a file that lost 2 stretches becomes failed here but keeps the "Decoded N
    // records" report set above.
    const std::string dropped = DroppedText(result.account);
    if (!dropped.empty() && converted) {
      if (strict)
        fail(dropped);
      else
        note(dropped);
    }
  }
  // Set on failure too, so the account shows how far the conversion came.
  account.records = result.records;
  // The outputs besides the ".log": the table, one file or its parts (an
  // output with files of its own), and the netCDF file, told apart by its
  // path.
  std::string netcdf;
  bool in_parts = false;
  // Saved outputs are plain paths, so the request is asked first which path is the netCDF one. The
  // comparison below is of text: OutputPath has to spell the path just as the saved outputs do, or
  // the file is counted as part of the table.
  for (const OutputRequest& output : request.outputs) {
    if (output.extension == ".nc")
      netcdf = request.OutputPath(output);
    else if (output.files)
      in_parts = true;
  }
  for (const std::string& saved : result.saved_outputs) {
    if (saved == netcdf)
      account.netcdf_path = saved;
    else
      account.csv_parts.push_back(saved);
  }
  // A table asked for in parts leaves csv_path empty even when it came to a single part.
  // AccountText relies on this to choose between the plain path and the line with the number of
  // parts.
  if (!in_parts && !account.csv_parts.empty()) account.csv_path = account.csv_parts.front();
  account.columns = result.table_columns;
  account.other_kind = result.other_kind;
  return account;
}

// A skipped file gives an empty text, as it has nothing to report besides its reason.
std::string AccountText(const FileAccount& account) {
  const ConversionAccount& conversion = account.conversion;
  std::string text;
  if (account.outcome == FileAccount::Outcome::kSkipped) return text;
  std::string converter = ConverterName(conversion.converter);
  if (converter.empty()) converter = "none";
  if (!conversion.choice.empty()) converter += " (" + conversion.choice + ")";
  text += "  converter: " + converter + "\n";
  // Goes through the counts of every format, not just the converter's: "Unknown" mode can drop the
  // records of one format and convert with another.
  for (const FormatCount* count : CountsOf(FormatCount::Role::kDropped))
    if (conversion.Count(count->key) != 0)
      text += "  dropped: " + Count(conversion.Count(count->key), count->one, count->many) + "\n";
  if (conversion.file_grew)
    text += "  grew: the file grew while it was converted; what came after its first " +
            Count(conversion.file_bytes, "byte", "bytes") + " was not read\n";
  text += "  records: " + std::to_string(conversion.records) + " in " +
          Count(conversion.record_bytes, "byte", "bytes") + ", " +
          Count(conversion.SkippedBytes(), "byte", "bytes") + " outside them\n";
  text += "  damaged: " + DamagedText(conversion) + "\n";
  for (const DroppedStretch& stretch : conversion.stretches)
    text += "    at byte " + std::to_string(stretch.offset) + ": " +
            Count(stretch.length, "byte", "bytes") + ", about " +
            Count(stretch.records, "record", "records") + " (" + stretch.reason + ")\n";
  // The list of stretches can be shorter than their count. With 12 counted and 10 listed, this
  // line says "and 2 more stretches". The size is cast to a signed type so that the comparison and
  // the subtraction stay signed.
  if (conversion.dropped_stretches > static_cast<std::int64_t>(conversion.stretches.size()))
    text +=
        "    and " +
        Count(conversion.dropped_stretches - static_cast<std::int64_t>(conversion.stretches.size()),
              "more stretch", "more stretches") +
        "\n";
  text += "  .log: " +
          (conversion.log_path.empty()
               ? "none (" +
                     (conversion.no_log_reason.empty() ? std::string("not written")
                                                       : conversion.no_log_reason) +
                     ")"
               : conversion.log_path) +
          "\n";
  // Parts are given as the first and last path with their number; a single part shows its path and
  // "(1 part)".
  if (!account.csv_path.empty())
    text += "  .csv: " + account.csv_path + "\n";
  else if (!account.csv_parts.empty())
    text += "  .csv: " + account.csv_parts.front() +
            (account.csv_parts.size() == 1 ? "" : " to " + account.csv_parts.back()) + " (" +
            Count(static_cast<std::int64_t>(account.csv_parts.size()), "part", "parts") + ")\n";
  if (!account.netcdf_path.empty()) text += "  .nc: " + account.netcdf_path + "\n";
  return text;
}

// The ordered JSON type writes keys in the order of these assignments, so moving a statement
// changes the output. Most values that are missing are written as null to keep their key present;
// only the time axis and netCDF keys are left out altogether.
std::string AccountJson(const FileAccount& account) {
  const ConversionAccount& conversion = account.conversion;
  const std::string converter = conversion.converter ? conversion.converter->Key() : "";
  Json json;
  json["file"] = account.file;
  json["outcome"] = OutcomeName(account.outcome);
  json["error"] = TextOrNull(account.error);
  json["skip_reason"] = TextOrNull(account.skip_reason);
  json["report"] = TextOrNull(account.report);
  json["other_kind"] = account.other_kind ? Json(account.other_kind->Key()) : Json();
  json["converter"] = TextOrNull(converter);
  json["choice"] = TextOrNull(conversion.choice);
  json["records"] = account.records;
  for (const FormatCount* count : CountsOf(FormatCount::Role::kDropped))
    json[count->key] = conversion.Count(count->key);
  json["file_bytes"] = conversion.file_bytes;
  json["file_grew"] = conversion.file_grew;
  json["record_bytes"] = conversion.record_bytes;
  json["skipped_bytes"] = conversion.SkippedBytes();
  json["damaged"] = conversion.Damaged();
  // All damaged counts come before all detail counts, over every format, so the set of keys does
  // not depend on which format converted.
  for (const FormatCount::Role role : {FormatCount::Role::kDamaged, FormatCount::Role::kDetail})
    for (const FormatCount* count : CountsOf(role)) json[count->key] = conversion.Count(count->key);
  json["dropped_stretches"] = conversion.dropped_stretches;
  json["dropped_bytes"] = conversion.dropped_bytes;
  json["dropped_records"] = conversion.dropped_records;
  // Starts as an explicit array: a default Json value would print null, not [], when there are no
  // stretches.
  Json stretches = Json::array();
  for (const DroppedStretch& stretch : conversion.stretches)
    stretches.push_back({{"offset", stretch.offset},
                         {"length", stretch.length},
                         {"records", stretch.records},
                         {"reason", stretch.reason}});
  json["stretches"] = stretches;
  json["log"] = TextOrNull(conversion.log_path);
  // The reason is given only where no log was written; with a log path it is null even if a reason
  // is set.
  json["no_log_reason"] =
      conversion.log_path.empty() ? TextOrNull(conversion.no_log_reason) : Json();
  json["csv"] = TextOrNull(account.csv_path);
  // A negative offset stands for no read error, since 0 is a valid place for one.
  json["read_error"] =
      conversion.read_error_offset < 0
          ? Json()
          : Json{{"offset", conversion.read_error_offset}, {"reason", conversion.read_error}};
  json["header"] = conversion.header;
  // After the keys that scripts already read, in their order.
  json["csv_parts"] = account.csv_parts;
  Json columns = Json::array();
  for (const TableColumn& column : account.columns)
    columns.push_back({{"name", column.name}, {"unit", TextOrNull(column.unit)}});
  json["columns"] = columns;
  // With a time axis only, so that the accounts without one stay as they were.
  if (account.time) {
    json["start"] = InstantText(account.time->Start());
    // Parsed so that the rate goes in as a JSON value and not as a quoted string. SampleRateText
    // has to return valid JSON, or the parse throws.
    json["rate"] = Json::parse(SampleRateText(account.time->Rate()));
  }
  // Only where asked: the accounts of runs without it stay as they were.
  if (account.netcdf_asked) json["netcdf"] = TextOrNull(account.netcdf_path);
  return Dump(json);
}

// The empty text is what AccountOfConversion tests to see whether there is anything to tell. The
// stretch count alone decides it, not the bytes or records.
std::string DroppedText(const ConversionAccount& account) {
  if (account.dropped_stretches == 0) return {};
  return Count(account.dropped_stretches, "damaged stretch", "damaged stretches") +
         " dropped: " + Count(account.dropped_bytes, "byte", "bytes") +
         " outside the records, about " + Count(account.dropped_records, "record", "records") +
         " lost";
}

// One file of 3 records gives "1 file, 3 records, 0 with errors, 0 skipped".
std::string TotalsText(const RunTotals& totals) {
  return Count(totals.files, "file", "files") + ", " + Count(totals.records, "record", "records") +
         ", " + std::to_string(totals.with_errors) + " with errors, " +
         std::to_string(totals.skipped) + " skipped";
}

std::string TotalsJson(const RunTotals& totals) {
  Json json;
  json["summary"] = {{"files", totals.files},
                     {"records", totals.records},
                     {"with_errors", totals.with_errors},
                     {"skipped", totals.skipped}};
  return Dump(json);
}
