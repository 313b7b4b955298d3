// Every allocation of the program passes through Allocate and Release below.
// Sizes are read back with malloc_usable_size, so a block needs no header of
// ours and a block that some code got from the C library directly (strdup,
// __cxa_demangle) can still be freed through the wrapper.

#include "tests/allocation_counter.h"

#include <unicode/uclean.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

// The linker's --wrap=malloc (and free, calloc, realloc) sends the calls of
// the linked objects to the __wrap_ functions; __real_ names reach the C
// library's own.
extern "C" {
void* __real_malloc(std::size_t size);
void __real_free(void* block);
void* __real_realloc(void* block, std::size_t size);
void* __wrap_malloc(std::size_t size);
void __wrap_free(void* block);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* block, std::size_t size);
}

namespace sqlglean_test {
namespace {

std::atomic<std::int64_t> counted{0};
std::atomic<std::int64_t> fail_at{0};
std::atomic<bool> fail_later{false};
std::atomic<bool> spare_icu{false};
std::atomic<bool> failed{false};
std::atomic<std::int64_t> live_blocks{0};
std::atomic<std::int64_t> live_bytes{0};

bool ShouldFail(bool for_icu = false) {
  if (for_icu && spare_icu.load(std::memory_order_relaxed)) return false;
  const std::int64_t n = counted.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::int64_t target = fail_at.load(std::memory_order_relaxed);
  if (target == 0) return false;
  if (n == target || (n > target && fail_later.load(std::memory_order_relaxed))) {
    failed.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

std::int64_t UsableSize(void* block) { return static_cast<std::int64_t>(malloc_usable_size(block)); }

void* Allocate(std::size_t size, bool for_icu = false) {
  if (ShouldFail(for_icu)) return nullptr;
  void* block = __real_malloc(size);
  if (block == nullptr) return nullptr;
  live_blocks.fetch_add(1, std::memory_order_relaxed);
  live_bytes.fetch_add(UsableSize(block), std::memory_order_relaxed);
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  live_blocks.fetch_sub(1, std::memory_order_relaxed);
  live_bytes.fetch_sub(UsableSize(block), std::memory_order_relaxed);
  __real_free(block);
}

void* Resize(void* block, std::size_t size, bool for_icu = false) {
  if (block == nullptr) return Allocate(size, for_icu);
  if (size == 0) {
    Release(block);
    return nullptr;
  }
  if (ShouldFail(for_icu)) return nullptr;  // the old block stays, as realloc leaves it
  const std::int64_t old_size = UsableSize(block);
  void* fresh = __real_realloc(block, size);
  if (fresh == nullptr) return nullptr;
  live_bytes.fetch_add(UsableSize(fresh) - old_size, std::memory_order_relaxed);
  return fresh;
}

void* NewOrThrow(std::size_t size) {
  void* block = Allocate(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// ICU's allocations, set before any ICU use: a static initializer of this
// file runs before main, and ICU allocates nothing until it is asked to.
void* IcuAllocate(const void*, std::size_t size) { return Allocate(size, true); }
void* IcuResize(const void*, void* block, std::size_t size) { return Resize(block, size, true); }
void IcuRelease(const void*, void* block) { Release(block); }

bool SetIcuFunctions() {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, IcuAllocate, IcuResize, IcuRelease, &status);
  return U_SUCCESS(status);
}
const bool icu_counted = SetIcuFunctions();

}  // namespace

void ArmAllocationFailure(std::int64_t nth, FailureMode mode, FailureScope scope) {
  failed.store(false);
  fail_later.store(mode == FailureMode::kThatAndLater);
  spare_icu.store(scope == FailureScope::kLibraryOnly);
  counted.store(0);
  fail_at.store(nth);
}

void DisarmAllocationFailure() { ArmAllocationFailure(0); }

std::int64_t AllocationsSinceArming() { return counted.load(); }
bool AllocationFailureHappened() { return failed.load(); }
std::int64_t LiveBlocks() { return live_blocks.load(); }
std::int64_t LiveBytes() { return live_bytes.load(); }
bool IcuAllocationsCounted() { return icu_counted; }

}  // namespace sqlglean_test

extern "C" {
void* __wrap_malloc(std::size_t size) { return sqlglean_test::Allocate(size); }
void __wrap_free(void* block) { sqlglean_test::Release(block); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = sqlglean_test::Allocate(count * size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}
void* __wrap_realloc(void* block, std::size_t size) { return sqlglean_test::Resize(block, size); }
}

// The replaceable global allocation functions.
void* operator new(std::size_t size) { return sqlglean_test::NewOrThrow(size); }
void* operator new[](std::size_t size) { return sqlglean_test::NewOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return sqlglean_test::Allocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return sqlglean_test::Allocate(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { sqlglean_test::Release(block); }
void operator delete[](void* block) noexcept { sqlglean_test::Release(block); }
void operator delete(void* block, std::size_t) noexcept { sqlglean_test::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { sqlglean_test::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { sqlglean_test::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { sqlglean_test::Release(block); }
