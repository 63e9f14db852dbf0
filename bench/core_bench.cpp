// Throughput of the conversions on generated files, as the window runs
// them: views built, output lines built, ".log" saved.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "conversion/main_state.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane.h"

namespace {

std::string SampleDir() {
  static const std::string dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "anemconv-bench-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  return dir;
}

void VeltraneConversion(benchmark::State& state) {
  VeltraneSampleOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.seed = 11;
  std::string path = SampleDir() + "/veltrane.dat";
  WriteSampleFile(path, VeltraneSample(options));
  MainState main;
  TfrmVeltrane veltrane(main);
  for (auto _ : state) {
    main.RecordCount = 0;
    main.ReInFile.Clear();
    main.ReOutFile.Clear();
    main.FileName = path;
    veltrane.ConvertVeltraneFile();
    benchmark::DoNotOptimize(main.RecordCount);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(options.size));
  state.counters["records"] = main.RecordCount;
  std::filesystem::remove(path);
}
BENCHMARK(VeltraneConversion)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
