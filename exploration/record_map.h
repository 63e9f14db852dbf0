#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/viewed_file.h"
#include "exploration/damage_list.h"
#include "exploration/wind_envelope.h"
#include "records/anemometer_format.h"
#include "records/conversion_account.h"
#include "records/record_cursor.h"
#include "records/record_sink.h"

// A record read again from its file: its number, where it lies, the text
// of each field of the table after the record's number and offset, and
// the values of the envelope's channels.
struct RecordRow {
  std::int64_t record = 0;
  RecordPlace place;
  std::vector<std::string> fields;
  float values[WindEnvelope::kChannels] = {};
};

// What a conversion found where in its file, for an exploration of it: a
// record sink that keeps, in bounded memory, a sparse index of where the
// records begin, the stretches outside them (DamageList) and the envelope
// of the wind (WindEnvelope). Any record is read again from the file from
// the nearest indexed one, the stretches outside the records being stepped
// over whole, so nothing is kept per record, and no look-up reads more
// than the records and stretches between two indexed records.
//
// The records handed on in batches are mapped on a thread of the map's own,
// so that a conversion does not wait for it: the batch is copied, and the
// converter goes on. Finish waits for the records still to be mapped.
class RecordMap final : public RecordSink {
 public:
  explicit RecordMap(std::string path);
  ~RecordMap() override;
  RecordMap(const RecordMap&) = delete;
  RecordMap& operator=(const RecordMap&) = delete;

  void Begin(const RecordSchema& schema) override;
  void Record(const RecordView& record) override;
  void Records(const RecordBatch& batch) override;
  // The conversion ended as `account` says: the converter whose records
  // count, the file's size and how the last stretch ended. Raises what kept
  // the map from being made (its scratch file could not be written, memory
  // ran out): the map never fails the conversion that feeds it, whose
  // records it then leaves alone.
  void Finish(const ConversionAccount& account);

  const std::string& Path() const { return path_; }
  // The file's stamp when it was converted, as the account gave it.
  const FileStamp& Stamp() const { return stamp_; }
  // Checks now whether the file has changed since it was converted: its
  // records are then no longer read.
  bool Changed() const { return File().Check(); }
  const AnemometerFormat* Kind() const { return converter_; }
  std::int64_t Records() const { return records_; }
  std::int64_t FileBytes() const { return file_bytes_; }
  // The table's column names: "record", "offset", then those of the fields.
  const std::vector<std::string>& Columns() const { return columns_; }
  // The names of the envelope's channels, empty for those that no record
  // has.
  const std::array<std::string, WindEnvelope::kChannels>& Channels() const { return channels_; }

  // Reads records `first` to `first + count - 1` again and gives each to
  // `on_row` until it returns false; stops early where the file no longer
  // holds them.
  void Visit(std::int64_t first, std::int64_t count,
             const std::function<bool(const RecordRow&)>& on_row) const;
  // Where record `record` (from 0) lies; nowhere once the file has changed.
  RecordPlace Place(std::int64_t record) const;
  // The record that holds byte `offset`, or -1 when none does or the file
  // has changed.
  std::int64_t RecordAt(std::int64_t offset) const;

  // The stretches outside the records.
  const DamageList& Damage() const { return damage_; }
  // What went wrong in `stretch`: "stray bytes", "bad checksum" (a Veltrane
  // message whose checksum fails starts in it), "cut message" (one that the
  // end of the file cuts short), "configuration header", "cut frame",
  // "frame past the frame length", "no separator after the frame". Looks
  // at its first 64 KiB at most.
  std::string Describe(const DamagedStretch& stretch) const;

  const WindEnvelope& Envelope() const { return envelope_; }

  std::size_t MemoryUsed() const;

 private:
  struct Entry {
    std::int64_t record;
    std::int64_t offset;
    // What the schema's decoder takes to give the record again (a Zelnar
    // record's payload buffer).
    std::uint8_t decoder_bytes[kMostDecoderBytes];
  };

  // Copies of the batches of a stretch of the conversion, as the map's
  // thread takes them.
  struct Group {
    std::vector<std::unique_ptr<RecordBatch>> batches;
  };

  void Start(const AnemometerFormat* converter);
  // The map's thread: maps the groups as they come, until Stop.
  void Work();
  // Maps the records of the group's batches, and lets them go.
  void MapGroup(Group& group);
  // Maps the records of `batch`.
  void MapBatch(const RecordBatch& batch);
  // Hands the group being filled to the map's thread.
  void HandOn();
  // Waits until every record handed on is mapped.
  void Drain();
  // Ends the map's thread once it has mapped every record handed on.
  void Stop();
  const ViewedFile& File() const;
  // Names the lanes still unnamed that the record with raw integers `raws`
  // has a value for.
  void NameLanes(const std::int64_t* raws);
  // Notes a record that does not follow the one before at its length (or
  // is the first): the stretch before it, and whether records lie at one
  // length one after another.
  void Follow(std::int64_t offset, std::int64_t length);
  // Maps the next record: where it lies, the raw integers of the lanes'
  // columns, and its decoder bytes as `decoder_bytes()` gives them.
  template <class DecoderBytes>
  void Map(std::int64_t offset, std::int64_t length, const std::int64_t* raws,
           const DecoderBytes& decoder_bytes);
  // The numbers of the envelope's channels in `record`, NaN for those it
  // has not.
  void ChannelValues(const RecordView& record, float (&values)[WindEnvelope::kChannels]) const;
  // Runs `step`, keeping the first failure instead of raising it.
  template <class Step>
  void RunKeepingFailure(Step step);
  void Note(std::int64_t offset, std::span<const std::uint8_t> decoder_bytes);
  const Entry* Before(std::int64_t record) const;
  // Reads records `first` to `first + count - 1` again and gives each, with
  // its number, to `use` until it returns false.
  void Read(std::int64_t first, std::int64_t count,
            const std::function<bool(std::int64_t, const RecordView&)>& use) const;

  std::string path_;
  FileStamp stamp_;
  mutable std::unique_ptr<ViewedFile> file_;  // opened when first read
  const AnemometerFormat* converter_ = nullptr;
  std::int64_t records_ = 0;
  std::int64_t file_bytes_ = 0;
  std::int64_t end_ = 0;  // of the last record
  std::vector<std::string> columns_;
  std::array<std::string, WindEnvelope::kChannels> channels_;
  // The schema's columns that the channels show, and the channel of each.
  std::vector<std::size_t> channel_columns_;
  std::vector<std::size_t> column_channels_;
  std::vector<std::size_t> unnamed_;  // the lanes still to be named (k of channel_columns_)
  // The records' schema, and the format's cursor that finds them again;
  // none where the format has none.
  RecordSchema schema_;
  std::unique_ptr<const RecordCursor> cursor_;
  // Where the first record lies, and whether every record after it
  // follows the one before with no stretch between them and is as long:
  // record n then lies at first.offset + n * first.length.
  RecordPlace first_;
  bool contiguous_ = true;
  // Every stride-th record, the stride doubling as the entries pass their
  // bound.
  std::vector<Entry> index_;
  int stride_shift_ = 6;
  DamageList damage_;
  WindEnvelope envelope_;
  std::string failure_;  // what kept the map from being made

  // The group being filled, those waiting for the map's thread in order,
  // and those free to fill; never more than a few in all, so memory stays
  // bounded however far the converter runs ahead. The thread is woken a
  // group at a time, not a batch at a time: waking it costs about as much
  // as mapping a batch.
  std::unique_ptr<Group> filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Group>> waiting_;
  std::vector<std::unique_ptr<Group>> free_;
  std::size_t made_ = 0;  // groups made
  bool mapping_ = false;  // the thread is mapping a group
  bool stopping_ = false;
  std::thread worker_;
};
