/*
 * Takes both kinds of block straight from VirtualAlloc, which zero-fills them, and keeps none for
 * reuse.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "common/os_memory.h"

namespace os_memory {

void* AllocateLarge(std::size_t size) {
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* block, std::size_t) {
  // MEM_RELEASE frees the whole reservation and fails unless the size passed is 0.
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

// Committed pages are made resident only as they are first touched.
void* AllocateOnDemand(std::size_t size) { return AllocateLarge(size); }

void FreeOnDemand(void* block, std::size_t size) { FreeLarge(block, size); }

std::uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the length is set beforehand.
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace os_memory
