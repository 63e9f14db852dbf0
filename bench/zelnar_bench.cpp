// Throughput of the Zelnar conversion on generated files, as the window
// runs it (ReBuffer loaded, input view built, output lines built, ".log"
// saved), and of its parts.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conversion/main_state.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_reader.h"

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

// Polar wind, speed of sound, absolute temperature in kelvin, six analogue
// inputs, as the speed target names them.
void ZelnarConversion(benchmark::State& state) {
  ZelnarSampleOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.seed = 11;
  SampleDir dir;
  std::string path = (dir.path / "zelnar.bny").string();
  WriteSampleFile(path, ZelnarSample(options));
  MainState main;
  for (auto _ : state) {
    main.RecordCount = 0;
    main.ReInFile.Clear();
    main.ReOutFile.Clear();
    main.FileName = path;
    ConvertZelnarFile(main);
    benchmark::DoNotOptimize(main.RecordCount);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(options.size));
  state.counters["records"] = main.RecordCount;
}
BENCHMARK(ZelnarConversion)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Records of random bytes through the decoder, with the same settings.
void ZelnarDecoding(benchmark::State& state) {
  TZelnarSettings settings;
  settings.WindForm = wfPolar;
  settings.SosSpeed = settings.AbsTempK = true;
  settings.AnalogueEnabled = {true, true, true, true, true, true};
  const ZelnarDecoder decoder(settings);
  std::mt19937 random(3);
  std::vector<std::uint8_t> payloads(1 << 20);
  for (auto& byte : payloads) byte = static_cast<std::uint8_t>(random());
  const std::size_t records = payloads.size() / kZelnarPayloadSize;
  MainState main;
  for (auto _ : state) {
    main.ReOutFile.Clear();
    main.ZelnarHeaderPending = true;
    for (std::size_t i = 0; i < records; ++i)
      decoder.Decode(main, payloads.data() + i * kZelnarPayloadSize);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
}
BENCHMARK(ZelnarDecoding)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
