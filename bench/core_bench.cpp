// Throughput of the conversions on generated files, as the window runs
// them: views built, output lines built, ".log" saved.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "conversion/conversion.h"
#include "conversion/record_map.h"
#include "tools/sample_generator.h"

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
  request.type = AnemometerType::kVeltrane;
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

}  // namespace

BENCHMARK_MAIN();
