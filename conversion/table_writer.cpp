#include "conversion/table_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "common/app_error.h"
#include "common/number_text.h"
#include "common/text_store.h"
#include "conversion/conversion_dispatch.h"
#include "veltrane/veltrane.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_reader.h"

namespace {

// Room for the longest row and the scratch bytes that the number writers
// store past their end.
constexpr std::size_t kRowRoom = 512;

char* Append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* AppendInteger(char* out, std::int64_t value) {
  return std::to_chars(out, out + 20, value).ptr;
}

// Writes a value as the ".log" does at `out`, then takes its padding off.
template <class Write>
char* PlainField(char* out, Write write) {
  char* end = write(out);
  return AppendPlainNumber(out, {out, static_cast<std::size_t>(end - out)});
}

std::string_view VeltraneKindName(std::uint16_t kind) {
  switch (kind) {
    case 0xB1B1:
      return "polar";
    case 0xB2B2:
      return "uvw";
    case 0xB3B3:
      return "polar_analogue";
    default:
      return "uvw_analogue";
  }
}

}  // namespace

char* AppendPlainNumber(char* out, std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; })) return out;
  std::size_t at = 0;
  char* write = out;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    if (text[0] == '-') *write++ = '-';
    at = 1;
  }
  while (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9')
    ++at;
  // `text` may lie at `out` itself: the bytes only move towards the front.
  std::memmove(write, text.data() + at, text.size() - at);
  return write + (text.size() - at);
}

TableWriter::TableWriter(std::string path) : path_(std::move(path)) {}

TableWriter::~TableWriter() = default;

void TableWriter::Start(std::string_view header) {
  rows_store_ = std::make_unique<TextStore>();
  rows_store_->BeginSave(path_);
  rows_ = 0;
  rows_store_->Append(header);
}

void TableWriter::BeginVeltrane() { Start(kVeltraneTableHeader); }

void TableWriter::BeginZelnar(const ZelnarDecoder& decoder) {
  std::string header = "record,offset," + decoder.Header();
  if (header.back() == ',') header.pop_back();
  Start(header);
}

char* TableWriter::RowStart(char* out, std::int64_t offset) {
  out = AppendInteger(out, rows_);
  *out++ = ',';
  return AppendInteger(out, offset);
}

void TableWriter::VeltraneRecord(std::int64_t offset, const TfrmVeltrane& message) {
  if (!rows_store_) return;
  const bool polar = message.Kind == 0xB1B1 || message.Kind == 0xB3B3;
  const bool analogue = message.Kind == 0xB3B3 || message.Kind == 0xB4B4;
  auto hundredths = [](std::int32_t raw) {
    return [raw](char* out) { return AppendHundredthsFast(out, raw); };
  };
  auto analogue_input = [](std::int16_t raw) {
    return [raw](char* out) { return AppendTenThousandthsFast(out, std::int32_t{raw} * 2); };
  };
  rows_store_->AppendWritten(kRowRoom, [&](char* out) {
    out = RowStart(out, offset);
    *out++ = ',';
    out = Append(out, VeltraneKindName(message.Kind));
    *out++ = ',';
    out = AppendHex(out, message.Status, 4);
    *out++ = ',';
    if (polar) {
      out = PlainField(out, [&](char* at) { return AppendDecimal(at, message.Dir); });
      *out++ = ',';
      out = PlainField(out, hundredths(message.Mag));
      out = Append(out, ",,,");
    } else {
      out = Append(out, ",,");
      out = PlainField(out, hundredths(message.U));
      *out++ = ',';
      out = PlainField(out, hundredths(message.V));
      *out++ = ',';
    }
    out = PlainField(out, hundredths(message.W));
    *out++ = ',';
    out = PlainField(out, hundredths(message.Sos));
    if (analogue) {
      for (std::int16_t raw : {message.An1, message.An2, message.An3, message.An4}) {
        *out++ = ',';
        out = PlainField(out, analogue_input(raw));
      }
      *out++ = ',';
      out = PlainField(out, hundredths(message.Prt));
    } else {
      out = Append(out, ",,,,,");
    }
    return out;
  });
  ++rows_;
}

void TableWriter::ZelnarRecord(std::int64_t offset, const ZelnarDecoder& decoder,
                               const std::uint8_t* payload) {
  if (!rows_store_) return;
  rows_store_->AppendWritten(kRowRoom, [&](char* out) {
    out = RowStart(out, offset);
    for (int status = 0; status < 2; ++status) {
      *out++ = ',';
      out = AppendHex(out, payload[status], 2);
    }
    for (std::size_t value = 0; value < decoder.ValueCount(); ++value) {
      *out++ = ',';
      out = PlainField(out, [&](char* at) { return decoder.WriteValue(at, value, payload); });
    }
    return out;
  });
  ++rows_;
}

void TableWriter::Commit() {
  if (!rows_store_) return;
  rows_store_->FinishSave();
  rows_store_.reset();
}

void SaveRecordTable(const std::string& input_path, Converter converter,
                     const std::string& table_path, ConversionProgress* progress) {
  MainState state;
  state.FileName = input_path;
  state.SaveLog = false;
  state.Progress = progress;
  TableWriter table(table_path);
  state.Sink = &table;
  if (converter == Converter::kVeltrane) {
    TfrmVeltrane veltrane(state);
    veltrane.ConvertVeltraneFile();
  } else {
    ConvertZelnarFile(state);
  }
  if (!state.Account.open_error.empty())
    throw AppError(CannotOpenText(input_path, state.Account.open_error));
  if (state.Cancelled) return;
  if (!table.Begun()) throw AppError("No record found in " + input_path);
  table.Commit();
}
