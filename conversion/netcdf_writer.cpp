#include "conversion/netcdf_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "common/app_error.h"
#include "common/background_writer.h"
#include "records/anemometer_format.h"

#ifdef ANEMCONV_NETCDF
#include <dlfcn.h>
#include <hdf5.h>
#include <libdeflate.h>
#include <netcdf.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <type_traits>

static_assert(std::is_same_v<hid_t, std::int64_t>, "HDF5 ids are kept as 64-bit integers");

namespace {

// The netCDF and HDF5 calls of the netCDF output. The libraries are loaded
// when the first netCDF file is written, not when a program starts: the
// netCDF library brings some forty others with it (for its network
// access), whose loading would add about 20 ms to every start of the
// command line.
// clang-format off
#define ANEMCONV_NETCDF_CALLS(X) \
  X(nc_close) X(nc_create) X(nc_def_dim) X(nc_def_var) X(nc_def_var_chunking) \
  X(nc_def_var_deflate) X(nc_def_var_fill) X(nc_enddef) X(nc_put_att) \
  X(nc_put_att_double) X(nc_put_att_text) X(nc_strerror) X(nc_sync)
#define ANEMCONV_HDF5_CALLS(X) \
  X(H5Dclose) X(H5Dopen2) X(H5Dset_extent) X(H5Dwrite_chunk) X(H5Eset_auto2) \
  X(H5Fclose) X(H5Fflush) X(H5Fopen) X(H5dont_atexit) X(H5open) \
  X(H5check_version)
// clang-format on

struct Calls {
#define ANEMCONV_MEMBER(name) decltype(&::name) name = nullptr;
  ANEMCONV_NETCDF_CALLS(ANEMCONV_MEMBER)
  ANEMCONV_HDF5_CALLS(ANEMCONV_MEMBER)
#undef ANEMCONV_MEMBER
};

// H5F_ACC_RDWR, whose macro calls the library where it is written.
constexpr unsigned kOpenForWriting = 0x0001u;

std::atomic<bool> keep_files_at_exit{false};

// The calls, the libraries loaded on the first call; nullptr where they
// cannot be, with the reason in `failure`.
const Calls* LoadedCalls(std::string& failure) {
  static Calls calls;
  static std::string reason;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* netcdf = dlopen(ANEMCONV_NETCDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* hdf5 = netcdf ? dlopen(ANEMCONV_HDF5_LIBRARY, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!hdf5) {
      reason = dlerror();
      return;
    }
    bool found = true;
    auto take = [&](void* library, const char* name, auto& call) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
      if (!call && found) {
        reason = std::string(name) + " is missing from its library";
        found = false;
      }
    };
#define ANEMCONV_TAKE_NETCDF(name) take(netcdf, #name, calls.name);
#define ANEMCONV_TAKE_HDF5(name) take(hdf5, #name, calls.name);
    ANEMCONV_NETCDF_CALLS(ANEMCONV_TAKE_NETCDF)
    ANEMCONV_HDF5_CALLS(ANEMCONV_TAKE_HDF5)
#undef ANEMCONV_TAKE_NETCDF
#undef ANEMCONV_TAKE_HDF5
    if (!found) return;
    // Before the library starts: it is not to close at the program's end
    // the files it still holds (see KeepNetcdfFilesAtExit).
    if (keep_files_at_exit) calls.H5dont_atexit();
    calls.H5check_version(H5_VERS_MAJOR, H5_VERS_MINOR, H5_VERS_RELEASE);
    calls.H5open();
    loaded = true;
  });
  failure = reason;
  return loaded ? &calls : nullptr;
}

// The calls, once LoadedCalls has given them.
const Calls& Library() {
  std::string ignored;
  return *LoadedCalls(ignored);
}

// The netCDF library and the HDF5 library beneath it serve one caller at a
// time: the conversions that run at once take turns.
std::mutex& LibraryTurn() {
  static std::mutex turn;
  return turn;
}

// Deflate level: the fastest, which with the shuffle filter already packs the
// slowly changing integers of the instruments well.
constexpr int kDeflateLevel = 1;

// The threads that compress the variables of a chunk, the writing thread
// among them: as many as the processors.
std::size_t CompressingThreads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// The UDUNITS form of a unit as the schema gives it.
std::string Udunits(const std::string& unit) {
  if (unit == "m/s") return "m s-1";
  if (unit == "degrees") return "degree";
  if (unit == "°C") return "degC";
  return unit;
}

std::size_t SizeOf(nc_type type) {
  switch (type) {
    case NC_UBYTE:
      return 1;
    case NC_SHORT:
    case NC_USHORT:
      return 2;
    case NC_INT:
      return 4;
    default:
      return 8;
  }
}

// `values` as `count` values of `type`, for an attribute of that type.
std::vector<unsigned char> Encoded(nc_type type, const std::int64_t* values, std::size_t count) {
  std::vector<unsigned char> bytes(count * SizeOf(type));
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char* out = bytes.data() + i * SizeOf(type);
    auto put = [&](auto value) { std::memcpy(out, &value, sizeof value); };
    switch (type) {
      case NC_UBYTE:
        put(static_cast<std::uint8_t>(values[i]));
        break;
      case NC_SHORT:
        put(static_cast<std::int16_t>(values[i]));
        break;
      case NC_USHORT:
        put(static_cast<std::uint16_t>(values[i]));
        break;
      case NC_INT:
        put(static_cast<std::int32_t>(values[i]));
        break;
      default:
        put(values[i]);
    }
  }
  return bytes;
}

// Why a call of the library failed: the system's reason where a write of
// the file failed beneath it (`error`, errno after the call, which the
// library's own status of a system error may not match), else the
// library's own.
std::string ReasonOf(int status, int error) {
  if ((status > 0 || status == NC_EHDFERR || status == NC_EIO) && error != 0)
    return std::strerror(error);
  if (status > 0) return std::strerror(status);
  return Library().nc_strerror(status);
}

// Why a call of the HDF5 library failed: the system's reason where a write
// of the file failed beneath it (`error`), else the library's.
std::string Hdf5ReasonOf(int error) {
  return error != 0 ? std::strerror(error) : std::string("HDF5 library error");
}

// The time now, in UTC, as ISO 8601: "2026-06-01T00:00:00Z".
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

// One variable along `record`: its netCDF type and name, how the raw
// integers of its column become its values, the two chunks of its values
// that are filled and written in turn, and the compressed form of the one
// being written.
//
// A chunk is kept as the file stores it before compression: shuffled, the
// first byte of every value (as little-endian) first, then the second
// bytes, and so on. It is deflated here, the variables of a chunk on
// several threads at once, and handed to the file as it is (which the
// library would do on one thread, one chunk after the other).
struct NetcdfWriter::Variable {
  std::string name{};
  hid_t dataset = H5I_INVALID_HID;
  nc_type type = NC_INT;
  // The value written for a record without one; what a raw integer of
  // `missing` becomes too.
  bool has_fill = false;
  std::int64_t fill = 0;
  bool has_missing = false;
  std::int64_t missing = 0;
  std::vector<unsigned char> chunk{};
  std::vector<unsigned char> compressed{};
  std::size_t compressed_size = 0;

  std::size_t ChunkBytes() const { return kChunkRecords * SizeOf(type); }

  // Stores the values of `count` records, from `raws` a `stride` apart, at
  // record `at` of the chunk in `slot`.
  template <typename Value>
  void StoreAs(const std::int64_t* raws, std::size_t stride, std::size_t count, std::size_t slot,
               std::size_t at) {
    using Bits = std::make_unsigned_t<Value>;
    unsigned char* out = chunk.data() + slot * ChunkBytes() + at;
    const auto fill_bits = static_cast<Bits>(fill);
    for (std::size_t i = 0; i < count; ++i, raws += stride) {
      const std::int64_t raw = *raws;
      const Bits bits = raw == kNoRaw || (has_missing && raw == missing)
                            ? fill_bits
                            : static_cast<Bits>(static_cast<Value>(raw));
      for (std::size_t byte = 0; byte < sizeof(Value); ++byte)
        out[byte * kChunkRecords + i] = static_cast<unsigned char>(bits >> (8 * byte));
    }
  }
  void Store(const std::int64_t* raws, std::size_t stride, std::size_t count, std::size_t slot,
             std::size_t at) {
    switch (type) {
      case NC_UBYTE:
        return StoreAs<std::uint8_t>(raws, stride, count, slot, at);
      case NC_SHORT:
        return StoreAs<std::int16_t>(raws, stride, count, slot, at);
      case NC_USHORT:
        return StoreAs<std::uint16_t>(raws, stride, count, slot, at);
      case NC_INT:
        return StoreAs<std::int32_t>(raws, stride, count, slot, at);
      default:
        return StoreAs<std::int64_t>(raws, stride, count, slot, at);
    }
  }
  // Fills the chunk in `slot` from record `from` to its end with the fill
  // value (zero without one), as the library fills the part of a chunk
  // beyond the last record.
  void FillFrom(std::size_t slot, std::size_t from) {
    const std::int64_t value = has_fill ? fill : 0;
    Store(&value, 0, kChunkRecords - from, slot, from);
  }
  // Deflates the chunk in `slot` as the zlib stream of the file's deflate
  // filter; false if it cannot be.
  bool Compress(libdeflate_compressor* compressor, std::size_t slot) {
    compressed_size = libdeflate_zlib_compress(compressor, chunk.data() + slot * ChunkBytes(),
                                               ChunkBytes(), compressed.data(), compressed.size());
    return compressed_size != 0;
  }
};

bool NetcdfAvailable() { return true; }

void KeepNetcdfFilesAtExit() { keep_files_at_exit = true; }

void NetcdfWriter::CompressorDeleter::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

NetcdfWriter::NetcdfWriter(std::string path, NetcdfOrigin origin, std::optional<TimeAxis> time)
    : path_(std::move(path)), origin_(std::move(origin)), time_(std::move(time)) {}

NetcdfWriter::~NetcdfWriter() { Abandon(); }

void NetcdfWriter::Abandon() {
  // The chunks handed over are written first: the library is left alone
  // only then.
  const bool failed = background_ && background_->Failed();
  background_.reset();
  CloseFile(failed);
  draft_.reset();
}

bool NetcdfWriter::CloseFile(bool failed) {
  if (file_ == H5I_INVALID_HID) return true;
  std::lock_guard turn(LibraryTurn());
  Library().H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  bool closed = true;
  for (Variable& variable : variables_) {
    if (variable.dataset != H5I_INVALID_HID && Library().H5Dclose(variable.dataset) < 0)
      closed = false;
    variable.dataset = H5I_INVALID_HID;
  }
  // The file is brought up to date before it is closed: a close that fails
  // to write it leaves the library holding a file it has already freed,
  // which it closes again at the program's end and crashes. A file that
  // cannot be written in full is not closed: its draft is emptied, so that
  // the space it took is free again, and deleted with it; the library
  // keeps only its handle until the program ends.
  errno = 0;
  if (failed || !closed || Library().H5Fflush(file_, H5F_SCOPE_LOCAL) < 0) {
    const int error = errno;
    EmptyDraft();
    errno = error;
    file_ = H5I_INVALID_HID;
    return false;
  }
  if (Library().H5Fclose(file_) < 0) closed = false;
  file_ = H5I_INVALID_HID;
  return closed;
}

void NetcdfWriter::EmptyDraft() {
  std::error_code ignored;
  std::filesystem::resize_file(draft_->DraftPath(), 0, ignored);
}

void NetcdfWriter::Begin(const RecordSchema& schema) {
  // A file begun before is given up, its draft with it.
  Abandon();
  variables_.clear();
  columns_.clear();
  written_ = 0;
  buffered_ = 0;
  slot_ = 0;
  slot_end_[0] = slot_end_[1] = 0;
  finished_ = false;
  instants_.reset();
  if (time_) instants_.emplace(*time_);
  std::string failure;
  if (!LoadedCalls(failure))
    throw AppError(FileOperation::kCreate, path_,
                   "the netCDF library cannot be loaded: " + failure);
  draft_ = std::make_unique<FileReplacer>(path_, FileReplacer::Naming::kNamed);

  // The file and its variables are defined with the netCDF library, which
  // writes them with their attributes, their dimension and their filters,
  // and closes the file with no record in it.
  std::lock_guard turn(LibraryTurn());
  int file = -1;
  // Closes the file: brought up to date first, as a close of the library's
  // that fails to write the file leaves it with a file it has freed (see
  // CloseFile); one that cannot be is left open, its draft emptied.
  // Returns the status of the first call that failed.
  auto close = [&] {
    errno = 0;
    int status = Library().nc_sync(file);
    if (status == NC_NOERR) {
      status = Library().nc_close(file);
    } else {
      const int error = errno;
      EmptyDraft();
      errno = error;
    }
    file = -1;
    return status;
  };
  auto check = [&](int status) {
    if (status == NC_NOERR) return;
    const std::string reason = ReasonOf(status, errno);
    if (file >= 0) close();
    throw AppError(FileOperation::kCreate, path_, reason);
  };
  errno = 0;
  check(Library().nc_create(draft_->DraftPath().c_str(), NC_NETCDF4 | NC_CLOBBER, &file));
  auto text = [&](int id, const char* name, const std::string& value) {
    check(Library().nc_put_att_text(file, id, name, value.size(), value.c_str()));
  };
  const std::string kind = schema.format ? schema.format->Name() : std::string("anemometer");
  text(NC_GLOBAL, "Conventions", "CF-1.8");
  text(NC_GLOBAL, "title", kind + " anemometer records of " + origin_.input_name);
  text(NC_GLOBAL, "source", kind + " ultrasonic anemometer");
  text(NC_GLOBAL, "history", UtcNow() + " " + origin_.made_by);
  if (!schema.file_header.empty()) {
    std::string lines;
    for (const std::string& line : schema.file_header) lines += (lines.empty() ? "" : "\n") + line;
    text(NC_GLOBAL, "instrument_configuration", lines);
  }

  int record = -1;
  check(Library().nc_def_dim(file, "record", NC_UNLIMITED, &record));
  auto define = [&](const std::string& name, Variable variable) {
    int id = -1;
    check(Library().nc_def_var(file, name.c_str(), variable.type, 1, &record, &id));
    std::size_t chunk = kChunkRecords;
    check(Library().nc_def_var_chunking(file, id, NC_CHUNKED, &chunk));
    check(Library().nc_def_var_deflate(file, id, 1, 1, kDeflateLevel));
    if (variable.has_fill) {
      const std::vector<unsigned char> fill = Encoded(variable.type, &variable.fill, 1);
      check(Library().nc_def_var_fill(file, id, NC_FILL, fill.data()));
    } else {
      check(Library().nc_def_var_fill(file, id, NC_NOFILL, nullptr));
    }
    variable.name = name;
    variable.chunk.assign(2 * variable.ChunkBytes(), 0);
    variables_.push_back(std::move(variable));
    return id;
  };

  // The instants of the records as the time coordinate of every variable.
  if (time_) {
    const double rate = static_cast<double>(time_->Rate().numerator) /
                        static_cast<double>(time_->Rate().denominator);
    check(Library().nc_put_att_double(file, NC_GLOBAL, "sampling_rate_hz", NC_DOUBLE, 1, &rate));
    const int time = define("time", {.type = NC_INT64});
    text(time, "standard_name", "time");
    text(time, "long_name", "time of the record");
    text(time, "units", "microseconds since " + InstantText(time_->Start()));
    text(time, "calendar", "standard");
    text(time, "axis", "T");
  }
  auto coordinates = [&](int id) {
    if (time_) text(id, "coordinates", "time");
  };
  const int offset = define("offset", {.type = NC_INT64});
  text(offset, "long_name", "byte offset of the record in the input file");
  coordinates(offset);

  for (std::size_t index = 0; index < schema.columns.size(); ++index) {
    const ValueColumn& column = schema.columns[index];
    Variable variable;
    // The instrument's type where no value of it reads as a fill value:
    // readers take the type's default fill value as one where no other is
    // given, but never a byte's.
    const bool own_type =
        !column.may_be_absent && (column.has_missing || column.raw_type == RawType::kUint8);
    if (own_type) {
      variable.type = column.raw_type == RawType::kUint8   ? NC_UBYTE
                      : column.raw_type == RawType::kInt16 ? NC_SHORT
                                                           : NC_USHORT;
      variable.has_fill = column.has_missing;
      variable.fill = column.missing;
    } else {
      variable.type = column.raw_type == RawType::kUint8 ? NC_SHORT : NC_INT;
      variable.has_fill = column.may_be_absent || column.has_missing;
      variable.fill = variable.type == NC_SHORT ? NC_FILL_SHORT : NC_FILL_INT;
    }
    variable.has_missing = column.has_missing;
    variable.missing = column.missing;
    const int id = define(column.name, variable);
    columns_.push_back(index);
    text(id, "long_name", column.quantity.empty() ? column.name : column.quantity);
    coordinates(id);
    if (!column.unit.empty()) text(id, "units", Udunits(column.unit));
    if (column.scale != 1.0)
      check(Library().nc_put_att_double(file, id, "scale_factor", NC_DOUBLE, 1, &column.scale));
    if (!column.names.empty()) {
      // CF flags: the values, and their names in the same order.
      std::vector<std::int64_t> raws;
      std::string meanings;
      for (const RawName& name : column.names) {
        raws.push_back(name.raw);
        meanings += (meanings.empty() ? "" : " ") + name.name;
      }
      check(Library().nc_put_att(file, id, "flag_values", variable.type, raws.size(),
                                 Encoded(variable.type, raws.data(), raws.size()).data()));
      text(id, "flag_meanings", meanings);
    }
  }
  check(Library().nc_enddef(file));
  check(close());

  // The records go straight to the HDF5 datasets of the variables, a
  // compressed chunk at a time.
  Library().H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  errno = 0;
  file_ = Library().H5Fopen(draft_->DraftPath().c_str(), kOpenForWriting, H5P_DEFAULT);
  if (file_ == H5I_INVALID_HID) throw AppError(FileOperation::kCreate, path_, Hdf5ReasonOf(errno));
  for (Variable& variable : variables_) {
    variable.dataset = Library().H5Dopen2(file_, variable.name.c_str(), H5P_DEFAULT);
    if (variable.dataset == H5I_INVALID_HID)
      throw AppError(FileOperation::kCreate, path_, Hdf5ReasonOf(0));
  }

  const std::size_t threads = CompressingThreads();
  compressors_.clear();
  for (std::size_t i = 0; i < threads; ++i) {
    compressors_.emplace_back(libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressors_.back()) throw std::bad_alloc();
  }
  for (Variable& variable : variables_)
    variable.compressed.resize(
        libdeflate_zlib_compress_bound(compressors_.front().get(), variable.ChunkBytes()));

  // The chunks are compressed and written on threads of their own while
  // the next one fills: a piece of that stream is a chunk of records, from
  // the record where it begins, its data the slot of the chunks that holds
  // it.
  background_ = std::make_unique<BackgroundWriter>(
      [this](std::int64_t first, const char* data, std::size_t count, std::string& reason) {
        const std::size_t slot = *reinterpret_cast<const std::size_t*>(data);
        if (!CompressSlot(slot)) {
          reason = "cannot compress a chunk";
          return false;
        }
        std::lock_guard turn(LibraryTurn());
        Library().H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const hsize_t start = static_cast<hsize_t>(first);
        const hsize_t end = start + count;
        for (const Variable& variable : variables_) {
          errno = 0;
          if (Library().H5Dset_extent(variable.dataset, &end) < 0 ||
              Library().H5Dwrite_chunk(variable.dataset, H5P_DEFAULT, 0, &start,
                                       variable.compressed_size, variable.compressed.data()) < 0) {
            reason = Hdf5ReasonOf(errno);
            return false;
          }
        }
        return true;
      },
      0);
}

bool NetcdfWriter::CompressSlot(std::size_t slot) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> compressed{true};
  auto compress = [&](libdeflate_compressor* compressor) {
    for (std::size_t at; (at = next.fetch_add(1)) < variables_.size();)
      if (!variables_[at].Compress(compressor, slot)) compressed = false;
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < compressors_.size(); ++i)
      helpers.emplace_back(compress, compressors_[i].get());
    compress(compressors_.front().get());
  }
  return compressed;
}

void NetcdfWriter::Take(const std::int64_t* raws, const std::int64_t* offsets,
                        const std::int64_t* sequences, std::size_t count) {
  const std::size_t stride = columns_.size();
  // The microseconds of each record since the start, on a time axis.
  const std::int64_t* instants = nullptr;
  if (instants_) {
    instants_since_start_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      instants_since_start_[i] = instants_->InstantOf(sequences[i]) - time_->Start();
    instants = instants_since_start_.data();
  }
  const std::size_t first = instants ? 1 : 0;  // the variable of the offsets
  while (count > 0) {
    const std::size_t take = std::min(count, kChunkRecords - buffered_);
    const std::size_t at = buffered_;
    if (instants) {
      variables_[0].Store(instants, 1, take, slot_, at);
      instants += take;
    }
    variables_[first].Store(offsets, 1, take, slot_, at);
    for (std::size_t k = 0; k < stride; ++k)
      variables_[first + 1 + k].Store(raws + k, stride, take, slot_, at);
    buffered_ += take;
    raws += take * stride;
    offsets += take;
    count -= take;
    if (buffered_ == kChunkRecords) WriteChunk();
  }
}

void NetcdfWriter::Record(const RecordView& record) {
  if (file_ == H5I_INVALID_HID) return;
  raws_.resize(columns_.size());
  record.Raws(columns_, raws_.data());
  const std::int64_t offset = record.Offset();
  const std::int64_t sequence = record.Sequence();
  Take(raws_.data(), &offset, &sequence, 1);
}

void NetcdfWriter::Records(const RecordBatch& batch) {
  if (file_ == H5I_INVALID_HID) return;
  const std::size_t count = batch.Count();
  raws_.resize(count * columns_.size());
  batch.Raws(columns_, raws_.data());
  std::int64_t offsets[RecordBatch::kMost];
  std::int64_t sequences[RecordBatch::kMost];
  for (std::size_t i = 0; i < count; ++i) {
    offsets[i] = batch.Offset(i);
    sequences[i] = batch.Sequence(i);
  }
  Take(raws_.data(), offsets, sequences, count);
}

void NetcdfWriter::WriteChunk() {
  if (buffered_ != 0) {
    if (buffered_ < kChunkRecords)
      for (Variable& variable : variables_) variable.FillFrom(slot_, buffered_);
    background_->Push(written_, reinterpret_cast<const char*>(&kSlots[slot_]), buffered_);
    written_ += static_cast<std::int64_t>(buffered_);
    slot_end_[slot_] = written_;
    buffered_ = 0;
    slot_ ^= 1;
  }
  // The other slot is filled next, once its chunk is written.
  background_->WaitFor(slot_end_[slot_]);
  if (background_->Failed())
    throw AppError(FileOperation::kWrite, path_, background_->FailureReason());
}

void NetcdfWriter::Finish() {
  if (file_ == H5I_INVALID_HID || finished_) return;
  WriteChunk();
  if (!background_->Drain())
    throw AppError(FileOperation::kWrite, path_, background_->FailureReason());
  background_.reset();
  if (!CloseFile(false)) throw AppError(FileOperation::kWrite, path_, Hdf5ReasonOf(errno));
  finished_ = true;
}

CommittedFiles NetcdfWriter::Commit(os_file::Placement placement) {
  CommittedFiles committed;
  if (!draft_) return committed;
  Finish();
  (draft_->Commit(placement) ? committed.placed : committed.kept).push_back(path_);
  draft_.reset();
  return committed;
}

#else

// Without the library, nothing is written: a front end tells that the
// output is not available before it asks for one.
struct NetcdfWriter::Variable {};
void NetcdfWriter::CompressorDeleter::operator()(libdeflate_compressor*) const {}

bool NetcdfAvailable() { return false; }
void KeepNetcdfFilesAtExit() {}

NetcdfWriter::NetcdfWriter(std::string path, NetcdfOrigin origin, std::optional<TimeAxis> time)
    : path_(std::move(path)), origin_(std::move(origin)), time_(std::move(time)) {}
NetcdfWriter::~NetcdfWriter() = default;
void NetcdfWriter::Begin(const RecordSchema&) {
  throw AppError(FileOperation::kCreate, path_, "this build has no netCDF library");
}
void NetcdfWriter::Record(const RecordView&) {}
void NetcdfWriter::Records(const RecordBatch&) {}
void NetcdfWriter::Finish() {}
CommittedFiles NetcdfWriter::Commit(os_file::Placement) { return {}; }

#endif
