// _anemconv: the conversion call for Python, under the package anemconv
// (python/anemconv/__init__.py), which makes pandas tables and Python
// exceptions of what it gives. Paths come as bytes, as the file system
// names them; texts that hold them go back as bytes. Conversions run
// without the interpreter's lock.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_error.h"
#include "common/file_replacer.h"
#include "conversion/conversion.h"
#include "conversion/file_account.h"
#include "conversion/formats.h"
#include "conversion/start_rule.h"
#include "conversion/table_writer.h"
#include "python/column_sink.h"
#include "python/python_progress.h"
#include "records/time_axis.h"
#include "version.h"

namespace py = pybind11;

namespace {

// "unknown", then each format's key, as --type takes them.
std::vector<std::string> TypeNames() {
  std::vector<std::string> names = {"unknown"};
  for (const AnemometerFormat* format : Formats()) names.push_back(format->Key());
  return names;
}

// The type named `name`; raises ValueError where none has that name.
const AnemometerFormat* TypeNamed(const std::string& name) {
  if (const std::optional<const AnemometerFormat*> type = FindType(name)) return *type;
  std::string names;
  for (const std::string& known : TypeNames()) names += (names.empty() ? "" : ", ") + known;
  throw py::value_error("unknown type '" + name + "' (one of " + names + ")");
}

const char* OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kNone:
      break;
  }
  return "";
}

// The failures of a conversion, in the order the command line names them,
// each (operation, message, path, reason): the operation "open", "read",
// "create", "write", "attempt" for the failed attempt of "Unknown" mode,
// or "" for none; the others bytes.
py::list FailuresOf(const ConversionResult& result) {
  py::list failures;
  if (result.failed_attempt)
    failures.append(
        py::make_tuple("attempt", py::bytes(FailedAttemptText(result)), py::bytes(), py::bytes()));
  for (const AppError& failure : result.failures)
    failures.append(py::make_tuple(OperationName(failure.Operation()), py::bytes(failure.what()),
                                   py::bytes(failure.Path()), py::bytes(failure.Reason())));
  return failures;
}

// The values of `array`, `rows` of `dtype`, as a NumPy array that owns
// them from now on.
py::array ArrayOf(GrowingArray& array, const py::dtype& dtype, std::int64_t rows) {
  auto memory = std::make_unique<GrowingArray::Memory>(array.Release());
  if (!memory->data) return py::array(dtype, std::vector<py::ssize_t>{rows});
  void* const data = memory->data;
  py::capsule owner(memory.get(), [](void* held) {
    std::unique_ptr<GrowingArray::Memory> memory(static_cast<GrowingArray::Memory*>(held));
    GrowingArray::Free(*memory);
  });
  memory.release();
  return py::array(dtype, std::vector<py::ssize_t>{rows}, {}, data, owner);
}

py::dtype DtypeOf(ColumnSink::Form form) {
  switch (form) {
    case ColumnSink::Form::kNumber:
      return py::dtype::of<double>();
    case ColumnSink::Form::kLabel:
      return py::dtype::of<std::int8_t>();
    case ColumnSink::Form::kInstant:
    case ColumnSink::Form::kInteger:
    case ColumnSink::Form::kMaskedInteger:
      break;
  }
  return py::dtype::of<std::int64_t>();
}

const char* FormName(ColumnSink::Form form) {
  switch (form) {
    case ColumnSink::Form::kInteger:
      return "integer";
    case ColumnSink::Form::kMaskedInteger:
      return "masked";
    case ColumnSink::Form::kLabel:
      return "label";
    case ColumnSink::Form::kInstant:
      return "instant";
    case ColumnSink::Form::kNumber:
      break;
  }
  return "number";
}

// The time axis that `start` (an instant, or "name:PATTERN") and `rate`
// (in hertz) give the records of the file at `path`, as --start and --rate
// do; none where neither is given. Raises ValueError where they are not
// usable.
std::optional<TimeAxis> TimeAxisOf(const std::string& path, const std::optional<std::string>& start,
                                   const std::optional<std::string>& rate) {
  if (!start && !rate) return std::nullopt;
  if (!start) throw py::value_error("rate needs start: the time of record 0");
  if (!rate) throw py::value_error("start needs rate: the records per second");
  const std::optional<SampleRate> per_second = ParseSampleRate(*rate);
  if (!per_second)
    throw py::value_error(
        "rate needs the records per second as a decimal greater than 0 (20, 12.5), not '" + *rate +
        "'");
  std::string reason;
  const std::optional<StartRule> rule = StartRule::Parse(*start, reason);
  if (!rule) throw py::value_error("start '" + *start + "': " + reason);
  const std::optional<std::int64_t> instant = rule->StartOf(path, reason);
  if (!instant) throw py::value_error("start " + rule->Text() + ": " + reason);
  return TimeAxis(*instant, *per_second);
}

// Reads the file at `path` as `type` into columns: {"rows": N, "columns":
// [(name, unit, form, values, mask or None, labels)], "account": its JSON
// account, "failures": FailuresOf}.
py::dict Read(const std::string& path, const std::string& type,
              const std::optional<std::string>& start, const std::optional<std::string>& rate,
              py::object progress) {
  ConversionRequest request;
  request.path = path;
  request.type = TypeNamed(type);
  request.save_log = false;
  const std::optional<TimeAxis> time = TimeAxisOf(path, start, rate);
  std::error_code unknown;
  const std::uintmax_t bytes = std::filesystem::file_size(
      std::filesystem::path(std::u8string(path.begin(), path.end())), unknown);
  ColumnSink sink(time, unknown ? 0 : static_cast<std::int64_t>(bytes));
  PythonProgress listener(std::move(progress));
  ConversionResult result;
  std::string account;
  {
    py::gil_scoped_release unlocked;
    result = Convert(request, nullptr, &sink, &listener);
    sink.Finish();
    std::vector<FileMessage> messages;
    FileAccount file = AccountOfConversion(path, request, result, false, messages);
    file.time = time;
    account = AccountJson(file);
  }
  listener.RaiseStop();
  if (sink.InstantsClamped())
    throw py::value_error(
        "start and rate put records outside the years 1678 to 2261, which the time column's "
        "nanoseconds hold");

  const std::int64_t rows = sink.Rows();
  py::list columns;
  for (ColumnSink::Column& column : sink.Columns()) {
    py::object mask = py::none();
    if (column.form == ColumnSink::Form::kMaskedInteger)
      mask = ArrayOf(column.mask, py::dtype("bool"), rows);
    columns.append(py::make_tuple(column.name, column.unit, FormName(column.form),
                                  ArrayOf(column.values, DtypeOf(column.form), rows), mask,
                                  column.labels));
  }
  py::dict read;
  read["rows"] = rows;
  read["columns"] = columns;
  read["account"] = account;
  read["failures"] = FailuresOf(result);
  return read;
}

// Converts the file at `path` as the command line does with the options
// given, and writes its account to `json_path` where that is given (an
// empty `output_folder`: beside the file; `split` 0: one table):
// {"account": its JSON account, "failures": FailuresOf}.
py::dict ConvertFile(const std::string& path, const std::string& type, bool csv, bool netcdf,
                     std::int64_t split_rows, const std::optional<std::string>& split_period,
                     const std::string& output_folder, bool no_clobber,
                     const std::optional<std::string>& start,
                     const std::optional<std::string>& rate, std::optional<std::string> json_path,
                     py::object progress) {
  TableLayout layout{.rows_per_part = split_rows};
  if (split_rows < 0) throw py::value_error("split needs a number of rows greater than 0");
  if (split_period) {
    const std::optional<std::int64_t> period = ParsePartPeriod(*split_period);
    if (!period)
      throw py::value_error(
          "split needs a number of rows greater than 0, or a duration such as 30min, 1h or 1d, "
          "not '" +
          *split_period + "'");
    layout.part_period = *period;
  }
  if ((split_rows != 0 || split_period) && !csv) throw py::value_error("split needs csv=True");
  if ((start || rate) && !csv && !netcdf)
    throw py::value_error(
        "rate and start give the table or the netCDF file a time: they need csv=True or "
        "netcdf=True");
  if (split_period && !rate)
    throw py::value_error("split " + *split_period +
                          " splits by the records' time: it needs rate and start");
  layout.time = TimeAxisOf(path, start, rate);
  ConversionRequest request;
  request.path = path;
  request.type = TypeNamed(type);
  request.output_folder = output_folder;
  if (csv) request.AddTable({}, layout);
  if (netcdf)
    request.AddNetcdf(std::string("anemconv ") + kAnemconvVersion + " (Python module)", {},
                      layout.time);
  request.keep_existing = no_clobber;
  PythonProgress listener(std::move(progress));
  std::optional<ConversionResult> result;
  std::string account;
  std::optional<AppError> json_failure;
  {
    py::gil_scoped_release unlocked;
    FileAccount file;
    // With every output there already, the file is skipped.
    if (no_clobber && request.OutputsExist()) {
      file.file = path;
      file.outcome = FileAccount::Outcome::kSkipped;
      file.skip_reason = request.OutputFiles().front() + " exists";
    } else {
      result = Convert(request, nullptr, nullptr, &listener);
      std::vector<FileMessage> messages;
      file = AccountOfConversion(path, request, *result, false, messages);
      file.netcdf_asked = netcdf;
      if (file.outcome != FileAccount::Outcome::kSkipped) file.time = layout.time;
    }
    account = AccountJson(file);
    if (json_path) {
      try {
        FileReplacer json(*json_path);
        const std::string line = account + "\n";
        json.Write(line.data(), line.size());
        json.Commit();
      } catch (const AppError& error) {
        json_failure = error;
      }
    }
  }
  listener.RaiseStop();
  py::list failures = result ? FailuresOf(*result) : py::list();
  if (json_failure)
    failures.append(py::make_tuple(OperationName(json_failure->Operation()),
                                   py::bytes(json_failure->what()), py::bytes(json_failure->Path()),
                                   py::bytes(json_failure->Reason())));
  py::dict converted;
  converted["account"] = account;
  converted["failures"] = failures;
  return converted;
}

}  // namespace

PYBIND11_MODULE(_anemconv, module) {
  module.doc() = "The conversion call of anemconv, for the package anemconv.";
  module.def("types", &TypeNames, "The anemometer types: \"unknown\", then each format's key.");
  module.def("read", &Read, py::arg("path"), py::arg("type"), py::arg("start"), py::arg("rate"),
             py::arg("progress"),
             "Reads a file into columns of numbers, without the interpreter's lock.");
  module.def("convert", &ConvertFile, py::arg("path"), py::arg("type"), py::arg("csv"),
             py::arg("netcdf"), py::arg("split_rows"), py::arg("split_period"),
             py::arg("output_folder"), py::arg("no_clobber"), py::arg("start"), py::arg("rate"),
             py::arg("json_path"), py::arg("progress"),
             "Converts a file as the command line does, without the interpreter's lock.");
}
