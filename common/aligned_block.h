#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "common/os_file.h"

// A block of memory aligned for reads and writes that bypass the system's
// file cache (os_file::kUnbufferedAlignment). Throws std::bad_alloc when
// the machine has no memory for it.
struct AlignedBlockDelete {
  void operator()(char* block) const {
    ::operator delete[](block, std::align_val_t{os_file::kUnbufferedAlignment});
  }
};
using AlignedBlock = std::unique_ptr<char[], AlignedBlockDelete>;

inline AlignedBlock NewAlignedBlock(std::size_t size) {
  return AlignedBlock(
      static_cast<char*>(::operator new[](size, std::align_val_t{os_file::kUnbufferedAlignment})));
}
