#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "common/os_file.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// A block of memory aligned for reads and writes that bypass the system's
// file cache (os_file::kUnbufferedAlignment). Throws std::bad_alloc when
// the machine has no memory for it.
//
// A block of a whole number of large pages (2 MiB) is aligned to them and,
// on Linux, asks for them: a write that bypasses the cache then pins one
// page of the block instead of 512, which halves the system's part of
// writing hundreds of megabytes.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

struct AlignedBlockDelete {
  std::size_t alignment = os_file::kUnbufferedAlignment;
  void operator()(char* block) const { ::operator delete[](block, std::align_val_t{alignment}); }
};
using AlignedBlock = std::unique_ptr<char[], AlignedBlockDelete>;

inline AlignedBlock NewAlignedBlock(std::size_t size) {
  const std::size_t alignment =
      size % kLargePage == 0 ? kLargePage : std::size_t{os_file::kUnbufferedAlignment};
  AlignedBlock block(static_cast<char*>(::operator new[](size, std::align_val_t{alignment})),
                     AlignedBlockDelete{alignment});
#if defined(__linux__)
  // Advice only: without large pages the block works the same.
  if (alignment == kLargePage) madvise(block.get(), size, MADV_HUGEPAGE);
#endif
  return block;
}
