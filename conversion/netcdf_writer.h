#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_replacer.h"
#include "common/os_file.h"
#include "records/output_writer.h"
#include "records/time_axis.h"

class BackgroundWriter;
struct libdeflate_compressor;

// Whether this build writes netCDF files: false where it was made without
// the netCDF library (the Windows build).
bool NetcdfAvailable();

// For a program of ours, before it writes a netCDF file: the HDF5 library
// beneath netCDF is not to close the files it still holds when the program
// ends. A file is left open only when it could not be written, and one
// whose close failed is held freed already (a fault of the library):
// closing it again at the end would crash the program after its work was
// done. Not for a library in another's program (the Python module), whose
// own HDF5 files the library closes at the end as usual.
void KeepNetcdfFilesAtExit();

// What a netCDF file tells of where it comes from, beside its records.
struct NetcdfOrigin {
  // The input file's name, for the title ("run1.bny").
  std::string input_name;
  // The program, its version and what it was asked, for the history
  // ("anemconv-cli 1.3.0: anemconv-cli --netcdf run1.bny"); the time it was
  // written goes before it.
  std::string made_by;
};

// The records of a conversion as a netCDF-4 file that follows the CF
// conventions (1.8): one unlimited dimension `record`, and one variable
// along it for the byte offset of each record in the input (`offset`) and
// for each column of the schema, under the table's name; on a time axis,
// first a `time` coordinate of the records' instants, those of the table's
// time column, as whole microseconds since the start, so that readers
// decode them exactly ("microseconds since 2026-06-01T00:00:00.000000Z",
// calendar "standard"), and the rate as a global attribute
// (`sampling_rate_hz`). A column is stored
// as the integers of the instrument, with `scale_factor` where one step of
// them is not 1 (so that hundredths stay exact), `_FillValue` where a
// record may have no value (a missing value, or a message of a kind without
// it), UDUNITS `units` and a `long_name`; values that stand for names (the
// Veltrane kind) with CF `flag_values` and `flag_meanings`. Its integer
// type is that of the instrument where no value of it can be taken for a
// fill value (a column whose missing value is its `_FillValue`, or one of
// bytes, which readers never fill); otherwise the next wider signed one, so
// that no reader takes a value for a fill value (netCDF4-python masks the
// type's default fill value where no `_FillValue` is given). Global
// attributes: `Conventions`, `title`, `source` (the instrument), `history`,
// and the instrument's configuration header where the file has one.
// Chunked by kChunkRecords records and compressed (deflate with shuffle),
// the chunks compressed here on as many threads as there are processors.
//
// An output writer: the file is written to a draft with a hidden name beside
// `path`, a chunk of records at a time on threads of their own while the
// next chunk fills, so that memory stays bounded however many records come, and
// takes the place of `path` at Commit. The conversions that run at once
// take turns in the netCDF library, which serves one caller at a time.
class NetcdfWriter final : public OutputWriter {
 public:
  // The records of a chunk: the records buffered and written at a time.
  static constexpr std::size_t kChunkRecords = 65536;

  // `time`: the time axis of the records, where they have one.
  NetcdfWriter(std::string path, NetcdfOrigin origin, std::optional<TimeAxis> time = std::nullopt);
  ~NetcdfWriter() override;
  NetcdfWriter(const NetcdfWriter&) = delete;
  NetcdfWriter& operator=(const NetcdfWriter&) = delete;

  // Raises "Cannot create file PATH (reason)" when the draft cannot be made.
  void Begin(const RecordSchema& schema) override;
  // Raise "Cannot write file PATH (reason)" when a chunk cannot be written.
  void Record(const RecordView& record) override;
  void Records(const RecordBatch& batch) override;

  void Finish() override;
  CommittedFiles Commit(os_file::Placement placement) override;
  const std::string& Path() const override { return path_; }
  bool Begun() const override { return draft_ != nullptr; }

 private:
  struct Variable;
  struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const;
  };

  // Takes `count` records whose raw integers are at `raws`, a record at a
  // time, at `offsets` in the input and `sequences` in the instrument's
  // sequence.
  void Take(const std::int64_t* raws, const std::int64_t* offsets, const std::int64_t* sequences,
            std::size_t count);
  // Hands the records buffered over to be written, and waits until the
  // chunk to fill next is free. Raises "Cannot write file PATH (reason)"
  // once a chunk could not be written.
  void WriteChunk();
  // Compresses the variables' chunks in `slot`, on every compressor's
  // thread at once; false if one cannot be.
  bool CompressSlot(std::size_t slot);
  // Closes the file, if open; false if it could not be written in full.
  // `failed`: a write of it failed already.
  bool CloseFile(bool failed);
  // Closes the file, if open, and gives up its draft.
  void Abandon();
  // Empties the draft of a file left open, so that the space it took is
  // free again before it is deleted.
  void EmptyDraft();

  std::string path_;
  NetcdfOrigin origin_;
  std::optional<TimeAxis> time_;
  // The instants of the records, one after the other, on the time axis.
  std::optional<InstantCursor> instants_;
  std::unique_ptr<FileReplacer> draft_;
  // The HDF5 file the records are written to once the netCDF library has
  // defined it, -1 while none is open.
  std::int64_t file_ = -1;
  // One compressor for each thread that compresses chunks.
  std::vector<std::unique_ptr<libdeflate_compressor, CompressorDeleter>> compressors_;
  bool finished_ = false;
  std::vector<Variable> variables_;
  // The schema's column of each variable after `time` (where there is a
  // time axis) and `offset`, in order.
  std::vector<std::size_t> columns_;
  // The raw integers of one batch, a record at a time, and on a time axis
  // the records' microseconds since the start.
  std::vector<std::int64_t> raws_;
  std::vector<std::int64_t> instants_since_start_;
  // The two slots of the variables' chunks, filled in turn: the one being
  // filled, and where the chunk last handed over from each ends.
  static constexpr std::size_t kSlots[2] = {0, 1};
  std::size_t slot_ = 0;
  std::int64_t slot_end_[2] = {0, 0};
  std::unique_ptr<BackgroundWriter> background_;
  // The records handed over, and those buffered in the slot being filled.
  std::int64_t written_ = 0;
  std::size_t buffered_ = 0;
};
