#pragma once

#include <cstddef>
#include <cstdint>

// Large zero-filled memory blocks for bulk storage, from the operating
// system directly. Where the system offers huge pages they back the blocks,
// which makes filling hundreds of megabytes much cheaper.
namespace os_memory {

// A block of `size` bytes, or nullptr when the system has no memory for it.
// Blocks of the size first asked for are prepared ahead on a thread of the
// memory layer, and a few freed ones are kept for reuse.
void* AllocateLarge(std::size_t size);

// Returns a block from AllocateLarge, with the size it was asked for.
void FreeLarge(void* block, std::size_t size);

// A zero-filled block of `size` bytes in small pages, each taken from the
// system only when first written, so that a block that stays nearly empty
// costs little; nullptr when the system has no memory for it.
void* AllocateOnDemand(std::size_t size);

// Returns a block from AllocateOnDemand, with the size it was asked for.
void FreeOnDemand(void* block, std::size_t size);

// The machine's physical memory in bytes, or 0 when it cannot be told.
std::uint64_t PhysicalMemory();

}  // namespace os_memory
