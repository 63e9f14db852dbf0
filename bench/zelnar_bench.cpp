// Throughput of the Zelnar conversion on generated files, as the window
// runs it (settings read, views built, output lines built, ".log" saved),
// and of its decoder alone.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_format.h"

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
  ConversionRequest request;
  request.path = (dir.path / "zelnar.bny").string();
  request.type = &ZelnarFormat();
  WriteSampleFile(request.path, ZelnarSample(options));
  std::int64_t records = 0;
  for (auto _ : state) {
    ConversionViews views;
    records = Convert(request, &views).records;
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(options.size));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(ZelnarConversion)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Records of random bytes through the decoder, with the same settings, each
// data line written into one buffer as the ".log" writer takes it.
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
  std::vector<char> line(kZelnarLineCapacity);
  for (auto _ : state) {
    for (std::size_t i = 0; i < records; ++i) {
      char* end = decoder.WriteLine(line.data(), payloads.data() + i * kZelnarPayloadSize);
      benchmark::DoNotOptimize(end);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
}
BENCHMARK(ZelnarDecoding)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
