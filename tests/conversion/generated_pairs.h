#pragma once

#include <cstdint>
#include <vector>

#include "conversion/conversion.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

// A generated file of one kind, and another of that kind and size but
// other bytes, to take its place.
struct GeneratedPair {
  const AnemometerFormat* type;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> other;
};

// One pair of each kind, of 20,000 bytes.
inline std::vector<GeneratedPair> GeneratedPairs() {
  VeltraneSampleOptions veltrane;
  veltrane.size = 20000;
  VeltraneSampleOptions other_veltrane = veltrane;
  other_veltrane.seed = 2;
  ZelnarSampleOptions zelnar;
  zelnar.size = 20000;
  ZelnarSampleOptions other_zelnar = zelnar;
  other_zelnar.seed = 2;
  return {{&VeltraneFormat(), VeltraneSample(veltrane), VeltraneSample(other_veltrane)},
          {&ZelnarFormat(), ZelnarSample(zelnar), ZelnarSample(other_zelnar)}};
}
