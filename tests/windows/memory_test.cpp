// Memory across many calls: failures reuse their thread's failure object
// and message, a thread's end releases them, formatting leaves nothing
// behind, and exhausted memory leaves through the failure channel.

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/statement_cases.h"
#include "tests/windows/date_calls.h"
#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"
#include "tests/windows/structured_failure.h"

namespace {

// Bytes in use on the C run-time heap, which the DLL and the host share
// (both allocate through msvcrt.dll).
std::int64_t HeapInUse() {
  _HEAPINFO entry{};
  std::int64_t used = 0;
  int status;
  while ((status = _heapwalk(&entry)) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += static_cast<std::int64_t>(entry._size);
  }
  return status == _HEAPEND ? used : -1;
}

// The process's committed private memory (the heaps, thread stacks, the
// DLL's own pages): every committed private region of the address space.
std::int64_t PrivateBytes() {
  std::int64_t committed = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      committed += static_cast<std::int64_t>(region.RegionSize);
    }
    if (reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize <
        reinterpret_cast<ULONG_PTR>(region.BaseAddress)) {
      break;  // the top of the address space
    }
  }
  return committed;
}

std::string KiB(std::int64_t bytes) { return std::to_string(bytes / 1024).append(" KiB"); }

// Unreadable texts from 0 to 315 characters, so that the message slot meets
// every size.
std::vector<std::string> FailingTexts() {
  std::vector<std::string> texts;
  for (int length = 0; length < 320; length += 5) {
    std::string text = "not a date ";
    text.resize(static_cast<std::size_t>(length), '#');
    texts.push_back(text);
  }
  return texts;
}

long FailureCount() {
  const char* configured = std::getenv("SQLGLEAN_HOST_FAILURES");
  const long count = configured != nullptr ? std::atol(configured) : 0;
  return count > 0 ? count : 1000000;
}

HOST_TEST(MillionFailuresKeepMemoryFlat) {
  const std::vector<std::string> texts = FailingTexts();
  // Warm-up: the thread's slot reaches its largest message, the run time
  // its working sizes.
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      host::CallDate(dll, texts[i].c_str(), host::AlternateCatcher(i));
    }
  }
  const std::int64_t heap_before = HeapInUse();
  const std::int64_t private_before = PrivateBytes();
  const long count = FailureCount();
  long raised = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    const std::string& text = texts[static_cast<std::size_t>(i) % texts.size()];
    const host::CaughtFailure caught =
        host::CallDate(dll, text.c_str(), host::AlternateCatcher(i)).caught;
    raised += caught.raised ? 1 : 0;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::int64_t heap_after = HeapInUse();
  const std::int64_t private_after = PrivateBytes();

  CHECK_EQ(raised, count);
  CHECK(heap_before >= 0 && heap_after >= 0);
  CHECK(private_before > 0 && private_after > 0);
  // A leak of a single byte per failure would show as a megabyte here.
  CHECK(heap_after - heap_before <= 16 * 1024)
      << "C heap in use grew from " << heap_before << " to " << heap_after << " bytes";
  CHECK(private_after - private_before <= 1024 * 1024)
      << "private committed grew from " << private_before << " to " << private_after;
  REPORT() << "memory: " << count << " failed calls in " << seconds << " s ("
           << static_cast<long>(count / (seconds > 0 ? seconds : 1))
           << " per second); C heap in use " << heap_before << " -> " << heap_after
           << " bytes; private committed " << KiB(private_before) << " -> " << KiB(private_after);
}

// A thread's failure object and message go when the thread ends: 400 threads
// each leave a 60 KiB message behind, 24 MB if nothing released them.
HOST_TEST(ThreadEndReleasesItsFailure) {
  const std::string long_text(60 * 1024, 'x');
  auto fail_once = [&dll, &long_text] {
    const host::DateOutcome outcome =
        host::CallDate(dll, long_text.c_str(), host::Catcher::kVectoredHandler);
    CHECK_EQ(outcome.message.size(), long_text.size() + 3);
  };
  std::thread(fail_once).join();  // the run time's own first-thread costs
  const std::int64_t heap_before = HeapInUse();
  const std::int64_t private_before = PrivateBytes();
  for (int batch = 0; batch < 50; ++batch) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back(fail_once);
    for (std::thread& thread : threads) thread.join();
  }
  const std::int64_t heap_after = HeapInUse();
  const std::int64_t private_after = PrivateBytes();
  CHECK(heap_after - heap_before <= 256 * 1024)
      << "C heap in use grew from " << heap_before << " to " << heap_after << " bytes";
  REPORT() << "memory: 400 threads with a 60 KiB failure each; C heap in use " << heap_before
           << " -> " << heap_after << " bytes; private committed " << KiB(private_before) << " -> "
           << KiB(private_after);
}

// Nothing of a formatting call outlives it.
HOST_TEST(FormattingLeavesNothingBehind) {
  const std::string input = sqlglean_cases::kMultiLineCases[0].input;
  std::vector<char> src(input.size() * 4 + 64, '\0');
  std::vector<char> dest(src.size(), '#');
  auto format = [&] {
    std::copy(input.begin(), input.end(), src.begin());
    return dll.FormatSiebSQL(src.data(), dest.data(), static_cast<std::int32_t>(src.size()));
  };
  format();
  const std::int64_t heap_before = HeapInUse();
  int zero_results = 0;
  for (int i = 0; i < 20000; ++i) zero_results += format() == 0 ? 1 : 0;
  const std::int64_t heap_after = HeapInUse();
  CHECK_EQ(zero_results, 20000);
  CHECK_EQ(heap_after, heap_before) << "C heap bytes in use after 20000 calls";
}

// ---------------------------------------------------------------------------
// Exhausted memory. The formatter writes the tidied text straight into dest
// and keeps only views of src, so what a call allocates grows with the
// number of columns, not with the text: a long statement of few columns fits
// in whatever the C heap still holds. Two ways make sure the call really has
// no memory: the DLL's own imports of the C heap's allocators are redirected
// to refuse (each allocation of a call in turn, on every build), and, where
// the process's address space is small enough to take whole (the 32-bit
// host's 2 GiB), the address space and the C heap are taken for real.

struct FormatCall {
  const host::DllUnderTest* dll;
  char* src;
  char* dest;
  std::int32_t size;
  std::int32_t result;
};

// A call made with the failure caught.
host::CaughtFailure CallFormat(FormatCall& call) {
  return host::CallCatchingFailure(
      [](void* context) {
        auto* c = static_cast<FormatCall*>(context);
        c->result = c->dll->FormatSiebSQL(c->src, c->dest, c->size);
      },
      &call, host::Catcher::kVectoredHandler);
}

// A call that ran out of memory: it left through the failure channel with
// "Out of memory", src holds the contract's NUL and dest is untouched.
// `where` names the case in a failed check.
void CheckRanOutOfMemory(const std::string& where, const FormatCall& call,
                         const host::CaughtFailure& caught) {
  CHECK(caught.raised) << where << ": the call returned " << call.result;
  CHECK_EQ(caught.code, static_cast<DWORD>(0x0EEDFADE)) << where;
  CHECK_EQ(caught.parameter_count, 7ul) << where;
  const host::FailureObjectView view = host::ReadFailureObject(caught);
  CHECK_EQ(view.class_name, "Exception") << where;
  CHECK_EQ(std::string(view.message != nullptr ? view.message : ""), "Out of memory") << where;
  CHECK_EQ(call.src[call.size - 1], '\0') << where << ": the NUL the contract stores first";
  CHECK_EQ(call.dest[0], '#') << where << ": dest untouched";
}

// A statement in buffers of its own with room for its tidied text: src
// holds it with a '?' where the contract stores its NUL, dest is all '#'.
class Buffers {
 public:
  explicit Buffers(std::string statement)
      : statement_(std::move(statement)),
        src_(statement_.size() * 2 + 64),
        dest_(src_.size()) {
    Refill();
  }
  void Refill() {
    std::copy(statement_.begin(), statement_.end(), src_.begin());
    src_[statement_.size()] = '\0';
    src_.back() = '?';
    std::fill(dest_.begin(), dest_.end(), '#');
  }
  char* src() { return src_.data(); }
  char* dest() { return dest_.data(); }
  std::int32_t size() const { return static_cast<std::int32_t>(src_.size()); }

 private:
  std::string statement_;
  std::vector<char> src_;
  std::vector<char> dest_;
};

// The DLL's import slots for the C heap's allocators, pointed at the host's
// refusing ones for the hook's life.
class RefusingAllocators {
 public:
  // Allocation number `refused` of a call (counted from 0) fails; the others
  // are served by the C heap; -1 refuses none. Each Refuse starts a count.
  static void Refuse(long refused) {
    refused_ = refused;
    seen_ = 0;
  }
  static long Seen() { return seen_; }

  explicit RefusingAllocators(const host::DllUnderTest& dll) {
    for (const host::DllUnderTest::Import& import : dll.Imports()) {
      imported_.push_back(import.dll + "!" + import.name);
      if (_stricmp(import.dll.c_str(), "msvcrt.dll") != 0) continue;
      if (import.name == "malloc") Redirect(import.slot, &Malloc);
      if (import.name == "calloc") Redirect(import.slot, &Calloc);
      if (import.name == "realloc") Redirect(import.slot, &Realloc);
    }
  }
  ~RefusingAllocators() {
    for (const Patch& patch : patches_) Write(patch.slot, patch.original);
  }
  RefusingAllocators(const RefusingAllocators&) = delete;
  RefusingAllocators& operator=(const RefusingAllocators&) = delete;

  std::size_t redirected() const { return patches_.size(); }
  // Every function the DLL imports, "dll!name".
  const std::vector<std::string>& imported() const { return imported_; }

 private:
  struct Patch {
    IMAGE_THUNK_DATA* slot;
    ULONG_PTR original;
  };

  static bool Admit() {
    const bool refuse = seen_ == refused_;
    ++seen_;
    return !refuse;
  }
  static void* __cdecl Malloc(std::size_t size) { return Admit() ? std::malloc(size) : nullptr; }
  static void* __cdecl Calloc(std::size_t count, std::size_t size) {
    return Admit() ? std::calloc(count, size) : nullptr;
  }
  static void* __cdecl Realloc(void* block, std::size_t size) {
    return Admit() ? std::realloc(block, size) : nullptr;
  }

  template <typename Function>
  void Redirect(IMAGE_THUNK_DATA* slot, Function* function) {
    patches_.push_back({slot, slot->u1.Function});
    Write(slot, reinterpret_cast<ULONG_PTR>(function));
  }
  static void Write(IMAGE_THUNK_DATA* slot, ULONG_PTR value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    slot->u1.Function = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
  }

  static inline long refused_ = -1;
  static inline long seen_ = 0;
  std::vector<Patch> patches_;
  std::vector<std::string> imported_;
};

// Every allocation of a call refused in turn. A refusal leaves through the
// failure channel and releases what the call had taken, unless the call can
// do without that memory (the column sort's scratch buffer: the sort then
// merges in place): then the result is exactly the one with memory. Either
// way the call works again afterwards.
HOST_TEST(OutOfMemoryLeavesThroughTheFailureChannel) {
  RefusingAllocators hook(dll);
  // The hook covers every way the DLL has to the heap: the C heap's three
  // allocators, and nothing of Windows' own heap or virtual memory.
  CHECK_EQ(hook.redirected(), 3u);
  for (const std::string& function : hook.imported()) {
    for (const char* allocator : {"HeapAlloc", "HeapReAlloc", "VirtualAlloc", "LocalAlloc",
                                  "GlobalAlloc", "_aligned_malloc", "_expand"}) {
      CHECK(function.find(allocator) == std::string::npos)
          << function << " is an allocator the test does not refuse";
    }
  }
  const char* statements[] = {sqlglean_cases::kMultiLineCases[0].input,
                              sqlglean_cases::kSingleLineCases[0].input};
  // The thread's failure object, and what the C++ run time keeps for each
  // thread from its first exception on, exist before anything is counted.
  {
    Buffers buffers(statements[0]);
    RefusingAllocators::Refuse(0);
    FormatCall call{&dll, buffers.src(), buffers.dest(), buffers.size(), 12345};
    CallFormat(call);
  }
  long failed = 0;
  long did_without = 0;
  for (const char* statement : statements) {
    Buffers buffers(statement);
    RefusingAllocators::Refuse(-1);
    CHECK_EQ(dll.FormatSiebSQL(buffers.src(), buffers.dest(), buffers.size()), 0);
    const std::string expected = buffers.dest();
    const long allocations = RefusingAllocators::Seen();
    CHECK(allocations > 0) << "a statement to sort needs memory: " << host::Shown(statement);
    for (long refused = 0; refused < allocations; ++refused) {
      const std::string where = host::Shown(std::string_view(statement).substr(0, 24)) +
                                "..., allocation " + std::to_string(refused) + " refused";
      buffers.Refill();
      const std::int64_t heap_before = HeapInUse();
      RefusingAllocators::Refuse(refused);
      FormatCall call{&dll, buffers.src(), buffers.dest(), buffers.size(), 12345};
      const host::CaughtFailure caught = CallFormat(call);
      RefusingAllocators::Refuse(-1);
      if (caught.raised) {
        CheckRanOutOfMemory(where, call, caught);
        ++failed;
      } else {
        CHECK_EQ(call.result, 0) << where;
        CHECK_EQ(std::string(buffers.dest()), expected) << where << ", done without it";
        ++did_without;
      }
      CHECK_EQ(HeapInUse(), heap_before) << "C heap bytes in use, " << where;
    }
    buffers.Refill();
    CHECK_EQ(dll.FormatSiebSQL(buffers.src(), buffers.dest(), buffers.size()), 0);
    CHECK_EQ(std::string(buffers.dest()), expected) << "after the refusals";
  }
  // The column list itself cannot be done without.
  CHECK(failed >= 2) << "only " << failed << " refusals left through the failure channel";
  REPORT() << "memory: " << failed + did_without << " calls with one allocation refused: "
           << failed << " left through the failure channel, " << did_without
           << " did without it";
}

// "SELECT\r\n      C0,\r\n      C1,\r\n ... C59999\r\n   FROM T": its column
// list needs a few MiB.
constexpr int kManyColumns = 60000;

std::string ManyColumnStatement() {
  std::string sql = "SELECT\r\n";
  for (int i = 0; i < kManyColumns; ++i) {
    sql += "      C" + std::to_string(i) + (i + 1 < kManyColumns ? ",\r\n" : "\r\n");
  }
  return sql + "   FROM T";
}

// Pieces of memory held until released, listed outside the C heap.
class Hoard {
 public:
  Hoard()
      : slots_(static_cast<void**>(VirtualAlloc(nullptr, kMaxPieces * sizeof(void*),
                                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
  ~Hoard() { Release(); }
  Hoard(const Hoard&) = delete;
  Hoard& operator=(const Hoard&) = delete;

  bool ready() const { return slots_ != nullptr; }

  // Takes every free piece of the address space, largest first, from 1 GiB
  // down to 64 KiB.
  void TakeAddressSpace() {
    for (SIZE_T piece = SIZE_T{1} << 30; piece >= (SIZE_T{64} << 10); piece /= 2) {
      while (taken_ < kMaxPieces) {
        void* address = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS);
        if (address == nullptr) break;
        slots_[taken_++] = address;
        reserved_bytes_ += piece;
      }
    }
    heap_begin_ = taken_;
  }

  // Empties the C heap: blocks from 1 MiB down to 16 bytes, each size until
  // none is left.
  void TakeHeap() {
    for (std::size_t block = std::size_t{1} << 20; block >= 16; block /= 2) {
      while (taken_ < kMaxPieces) {
        void* taken = std::malloc(block);
        if (taken == nullptr) break;
        slots_[taken_++] = taken;
        heap_bytes_ += block;
      }
    }
  }

  void Release() {
    if (slots_ == nullptr) return;
    for (std::size_t i = taken_; i-- > 0;) {
      if (i >= heap_begin_) {
        std::free(slots_[i]);
      } else {
        VirtualFree(slots_[i], 0, MEM_RELEASE);
      }
    }
    taken_ = heap_begin_ = 0;
    VirtualFree(slots_, 0, MEM_RELEASE);
    slots_ = nullptr;
  }

  std::uint64_t reserved_bytes() const { return reserved_bytes_; }
  std::size_t address_pieces() const { return heap_begin_; }
  std::uint64_t heap_bytes() const { return heap_bytes_; }
  std::size_t heap_blocks() const { return taken_ - heap_begin_; }
  bool full() const { return taken_ == kMaxPieces; }

 private:
  static constexpr std::size_t kMaxPieces = std::size_t{1} << 20;
  void** slots_;
  std::size_t taken_ = 0;
  std::size_t heap_begin_ = 0;
  std::uint64_t reserved_bytes_ = 0;
  std::uint64_t heap_bytes_ = 0;
};

// The process out of memory for real: with the address space taken and the
// C heap (which the DLL shares) emptied down to its last 16 bytes, the
// column list of a statement of 60,000 columns finds no room. Once the
// memory is given back, the same call succeeds. Only where the address
// space can be taken whole: 64-bit Wine gives 128 TiB and keeps a byte for
// each reserved page.
HOST_TEST(ExhaustedProcessLeavesThroughTheFailureChannel) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const auto top = static_cast<std::uint64_t>(
      reinterpret_cast<ULONG_PTR>(system.lpMaximumApplicationAddress));
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  CHECK(top < kFourGiB) << "an address space up to " << top << " is too large to take whole";
  if (top >= kFourGiB) return;

  Buffers buffers(ManyColumnStatement());
  // The thread has failed before, so its failure object already exists.
  host::CallDate(dll, "abc", host::Catcher::kVectoredHandler);

  Hoard hoard;
  CHECK(hoard.ready());
  if (!hoard.ready()) return;
  hoard.TakeAddressSpace();
  hoard.TakeHeap();
  // Not even 16 bytes are left for the call: whatever it allocates fails.
  void* probe = std::malloc(16);
  const bool heap_empty = probe == nullptr;
  std::free(probe);

  FormatCall call{&dll, buffers.src(), buffers.dest(), buffers.size(), 12345};
  const host::CaughtFailure caught = CallFormat(call);
  // Memory back before anything else runs; the failure object stays the
  // thread's until its next failure.
  const bool hoard_full = hoard.full();
  hoard.Release();

  CHECK(!hoard_full) << "the list of pieces ran out before memory did";
  CHECK(heap_empty) << "16 bytes still free on the C heap";
  CheckRanOutOfMemory("address space and C heap taken", call, caught);
  REPORT() << "memory: out of memory after reserving " << (hoard.reserved_bytes() >> 20)
           << " MiB of address space in " << hoard.address_pieces() << " pieces and taking "
           << (hoard.heap_bytes() >> 10) << " KiB of the C heap in " << hoard.heap_blocks()
           << " blocks";

  // The same call works once memory is back: every column on its own line.
  buffers.Refill();
  CHECK_EQ(dll.FormatSiebSQL(buffers.src(), buffers.dest(), buffers.size()), 0);
  const std::string tidied(buffers.dest());
  CHECK_EQ(tidied.substr(0, 12), "SELECT\r\n\tC0,");
  CHECK(tidied.ends_with("\r\n   FROM T")) << host::Shown(tidied.substr(tidied.size() - 40));
  CHECK_EQ(std::count(tidied.begin(), tidied.end(), '\t'), kManyColumns);
}

}  // namespace
