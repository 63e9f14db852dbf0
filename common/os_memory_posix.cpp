#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "common/os_memory.h"

namespace os_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPageSize = 4096;

std::size_t Rounded(std::size_t size) { return (size + kPageSize - 1) & ~(kPageSize - 1); }

void* MapAligned(std::size_t size) {
  // Map one huge page more than needed and trim, so that the block starts on
  // a huge-page boundary and can be backed by huge pages throughout.
  std::size_t mapped = Rounded(size) + kHugePage;
  void* region =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(region);
  std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(region, aligned - start);
  std::uintptr_t end = start + mapped;
  std::uintptr_t block_end = aligned + Rounded(size);
  if (end > block_end) ::munmap(reinterpret_cast<void*>(block_end), end - block_end);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

// Keeps a few blocks of the common size mapped and touched ahead of use, on
// a thread of its own, so that the cost of the system's fresh pages is paid
// beside the work that fills them rather than inside it.
class Pool {
 public:
  static constexpr std::size_t kReady = 3;  // prepared ahead
  static constexpr std::size_t kKept = 8;   // freed ones kept for reuse

  void* Take(std::size_t size) {
    std::unique_lock lock(mutex_);
    if (size_ == 0) Start(size);
    if (size != size_) {
      lock.unlock();
      return MapAligned(size);
    }
    void* block = nullptr;
    if (!ready_.empty()) {
      block = ready_.back();
      ready_.pop_back();
    }
    lock.unlock();
    wake_.notify_one();
    return block ? block : MapAligned(size);
  }

  bool Give(void* block, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (size != size_ || ready_.size() >= kKept) return false;
    ready_.push_back(block);
    return true;
  }

 private:
  void Start(std::size_t size) {
    size_ = size;
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return ready_.size() < kReady; });
      }
      void* block = MapAligned(size_);
      if (!block) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      for (std::size_t offset = 0; offset < size_; offset += kPageSize)
        static_cast<volatile char*>(block)[offset] = 0;
      std::lock_guard lock(mutex_);
      ready_.push_back(block);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<void*> ready_;
  std::size_t size_ = 0;  // the common size: that of the first block asked for
};

// Lives to the end of the process, with its thread.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

}  // namespace

void* AllocateLarge(std::size_t size) { return ThePool().Take(size); }

std::uint64_t PhysicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? std::uint64_t(pages) * std::uint64_t(page_size) : 0;
}

void FreeLarge(void* block, std::size_t size) {
  if (!block || ThePool().Give(block, size)) return;
  ::munmap(block, Rounded(size));
}

// Small blocks come from the heap, which reuses them without asking the
// system again; their pages are touched only when used.
void* AllocateOnDemand(std::size_t size) { return std::calloc(1, size); }

void FreeOnDemand(void* block, std::size_t) { std::free(block); }

}  // namespace os_memory
