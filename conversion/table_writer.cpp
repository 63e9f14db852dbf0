#include "conversion/table_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/app_error.h"
#include "common/number_text.h"
#include "common/text_file_writer.h"

namespace {

// Room for the longest row and the scratch bytes that the number writers
// store past their end.
constexpr std::size_t kRowRoom = 512;

char* Append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The kind's name and the "," after it, in 16 bytes to copy whole, and its
// length.
struct KindField {
  char text[16];
  int size;
};

constexpr KindField kPolarField = {"polar,", 6};
constexpr KindField kUvwField = {"uvw,", 4};
constexpr KindField kPolarAnalogueField = {"polar_analogue,", 15};
constexpr KindField kUvwAnalogueField = {"uvw_analogue,", 13};

char* Append(char* out, const KindField& field) {
  std::memcpy(out, field.text, sizeof field.text);
  return out + field.size;
}

// The fields of a message of one kind from STATUS on, empty where the kind
// has none; the kind is a parameter so that a row takes one branch.
template <bool kPolar, bool kAnalogue>
char* VeltraneFields(char* out, const VeltraneMessage& message) {
  out = AppendDecimalSpilling(out, message.status);
  *out++ = ',';
  if constexpr (kPolar) {
    out = AppendDecimalSpilling(out, message.dir);
    *out++ = ',';
    out = AppendHundredthsSpilling(out, message.mag);
    out = Append(out, ",,,");
  } else {
    out = Append(out, ",,");
    out = AppendHundredthsSpilling(out, message.u);
    *out++ = ',';
    out = AppendHundredthsSpilling(out, message.v);
    *out++ = ',';
  }
  out = AppendHundredthsSpilling(out, message.w);
  *out++ = ',';
  out = AppendHundredthsSpilling(out, message.sos);
  if constexpr (kAnalogue) {
    for (std::int16_t raw : {message.an1, message.an2, message.an3, message.an4}) {
      *out++ = ',';
      out = AppendTenThousandthsSpilling(out, std::int32_t{raw} * 2);
    }
    *out++ = ',';
    return AppendHundredthsSpilling(out, message.prt);
  } else {
    return Append(out, ",,,,,");
  }
}

}  // namespace

std::string ZelnarTableHeader(std::string_view log_header) {
  std::string header = "record,offset,";
  header += log_header;
  if (header.back() == ',') header.pop_back();
  std::replace(header.begin(), header.end(), ' ', '_');
  return header;
}

TableWriter::TableWriter(std::string path) : path_(std::move(path)) {}

TableWriter::~TableWriter() = default;

void TableWriter::Start(std::string_view header) {
  // A table begun before is given up, its draft with it.
  file_.reset();
  layout_ = nullptr;
  file_ = std::make_unique<TextFileWriter>(path_);
  rows_ = 0;
  file_->Append(header);
}

void TableWriter::BeginVeltrane() { Start(kVeltraneTableHeader); }

void TableWriter::BeginZelnar(const ZelnarLayout& layout) {
  Start(ZelnarTableHeader(layout.Header()));
  layout_ = &layout;
}

char* TableWriter::RowStart(char* out, std::int64_t offset) {
  out = row_text_.Write(out, static_cast<std::uint64_t>(rows_));
  *out++ = ',';
  return offset_text_.Write(out, static_cast<std::uint64_t>(offset));
}

void TableWriter::Record(const VeltraneMessage& message) {
  if (!file_ || layout_) return;
  // The ".log"'s texts of a Veltrane message carry no padding: the table
  // writes them as they are.
  file_->AppendWritten(kRowRoom, [&](char* out) {
    out = RowStart(out, message.offset);
    *out++ = ',';
    switch (message.kind) {
      case kVeltranePolar:
        return VeltraneFields<true, false>(Append(out, kPolarField), message);
      case kVeltraneUvw:
        return VeltraneFields<false, false>(Append(out, kUvwField), message);
      case kVeltranePolarAnalogue:
        return VeltraneFields<true, true>(Append(out, kPolarAnalogueField), message);
      default:
        return VeltraneFields<false, true>(Append(out, kUvwAnalogueField), message);
    }
  });
  ++rows_;
}

void TableWriter::Record(const ZelnarRecord& record) {
  if (!file_ || !layout_) return;
  const ZelnarLayout& layout = *layout_;
  const std::uint8_t* payload = record.payload;
  file_->AppendWritten(kRowRoom, [&](char* out) {
    out = RowStart(out, record.offset);
    for (int status = 0; status < 2; ++status) {
      *out++ = ',';
      out = AppendDecimalSpilling(out, payload[status]);
    }
    return layout.WritePlainValues(out, payload);
  });
  ++rows_;
}

void TableWriter::Finish() {
  if (file_) file_->Finish();
}

bool TableWriter::Commit(os_file::Placement placement) {
  if (!file_) return true;
  const bool placed = file_->Commit(placement);
  file_.reset();
  layout_ = nullptr;
  return placed;
}
