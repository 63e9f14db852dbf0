// Throughput of the conversions on generated files, as the window runs
// them: views built, output lines built, ".log" saved; and the time of the
// explorer's look-ups in a file of many stretches.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "conversion/conversion.h"
#include "exploration/record_map.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"

namespace {

// A fresh folder for one run of a benchmark, removed at its end.
struct SampleDir {
  std::filesystem::path path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "anemconv-bench-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  ~SampleDir() { std::filesystem::remove_all(path); }
};

// Converts a generated Veltrane file of `state.range(0)` MiB as the window
// does, `with_map`: with the explorer's record map taking the records. The
// ".log" is written by a thread of its own: real time, not the CPU time of
// the converting thread alone.
void ConvertVeltrane(benchmark::State& state, bool with_map) {
  VeltraneSampleOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.seed = 11;
  SampleDir dir;
  ConversionRequest request;
  request.path = (dir.path / "veltrane.dat").string();
  request.type = &VeltraneFormat();
  WriteSampleFile(request.path, VeltraneSample(options));
  std::int64_t records = 0;
  for (auto _ : state) {
    ConversionViews views;
    std::optional<RecordMap> map;
    if (with_map) map.emplace(request.path);
    const ConversionResult result = Convert(request, &views, map ? &*map : nullptr);
    if (map) map->Finish(result.account);
    records = result.records;
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(options.size));
  state.counters["records"] = static_cast<double>(records);
}

void VeltraneConversion(benchmark::State& state) { ConvertVeltrane(state, false); }
BENCHMARK(VeltraneConversion)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map's cost beside the conversion's.
void VeltraneConversionMapped(benchmark::State& state) { ConvertVeltrane(state, true); }
BENCHMARK(VeltraneConversionMapped)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The explorer's look-ups on a generated Veltrane file of `state.range(0)`
// MiB with stray bytes before most messages, so that most stretches lie in
// the map's scratch file: the record that holds each of 256 bytes spread
// over the file, and where that record lies.
void VeltraneLookUps(benchmark::State& state) {
  VeltraneSampleOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.seed = 11;
  options.stray_rate = 0.9;
  SampleDir dir;
  ConversionRequest request;
  request.path = (dir.path / "veltrane.dat").string();
  request.type = &VeltraneFormat();
  request.save_log = false;
  WriteSampleFile(request.path, VeltraneSample(options));
  RecordMap map(request.path);
  map.Finish(Convert(request, nullptr, &map).account);
  constexpr std::int64_t kLookUps = 256;
  for (auto _ : state) {
    std::int64_t found = 0;
    for (std::int64_t i = 0; i < kLookUps; ++i) {
      const std::int64_t record = map.RecordAt(map.FileBytes() / kLookUps * i + 7);
      found += map.Place(record).length;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookUps);
  state.counters["stretches"] = static_cast<double>(map.Damage().Count());
}
BENCHMARK(VeltraneLookUps)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
