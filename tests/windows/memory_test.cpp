// Memory across many calls: failures reuse their thread's failure object
// and message, a thread's end releases them, formatting leaves nothing
// behind, and exhausted memory leaves through the failure channel.

#include <malloc.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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
  const char* configured = std::getenv("SIEBTIDY_HOST_FAILURES");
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
  const std::string input = siebtidy_cases::kMultiLineCases[0].input;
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

// Exhausted memory: with the address space taken, the tidied text of an
// 8 MiB statement (its WHERE clause comes back whole) finds no room, and the
// call leaves through the failure channel with "Out of memory" instead of a
// result.
struct FormatCall {
  const host::DllUnderTest* dll;
  char* src;
  char* dest;
  std::int32_t size;
  std::int32_t result;
};

HOST_TEST(OutOfMemoryLeavesThroughTheFailureChannel) {
  constexpr std::size_t kStatementSize = 8 << 20;
  auto* src = static_cast<char*>(
      VirtualAlloc(nullptr, kStatementSize + 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  auto* dest = static_cast<char*>(
      VirtualAlloc(nullptr, kStatementSize + 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  CHECK(src != nullptr && dest != nullptr);
  if (src == nullptr || dest == nullptr) return;
  constexpr char kHead[] = "SELECT B, A FROM T WHERE X = '";
  std::memset(src, 'x', kStatementSize);
  std::memset(dest, '#', kStatementSize + 2);
  src[kStatementSize + 1] = '?';
  std::memcpy(src, kHead, sizeof kHead - 1);
  src[kStatementSize - 1] = '\'';
  src[kStatementSize] = '\0';
  // The thread has failed before, so its failure object already exists.
  host::CallDate(dll, "abc", host::Catcher::kVectoredHandler);

  // Take every free piece of address space, largest first. The list lives
  // outside the C heap, which must not grow meanwhile.
  constexpr std::size_t kMaxPieces = 1 << 16;
  auto* pieces = static_cast<void**>(
      VirtualAlloc(nullptr, kMaxPieces * sizeof(void*), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  CHECK(pieces != nullptr);
  if (pieces == nullptr) return;
  std::size_t taken = 0;
  std::uint64_t taken_bytes = 0;
  for (SIZE_T piece = SIZE_T{1} << 30; piece >= (SIZE_T{64} << 10); piece /= 2) {
    while (taken < kMaxPieces) {
      void* address = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS);
      if (address == nullptr) break;
      pieces[taken++] = address;
      taken_bytes += piece;
    }
  }

  FormatCall call{&dll, src, dest, static_cast<std::int32_t>(kStatementSize + 2), 12345};
  const host::CaughtFailure caught = host::CallCatchingFailure(
      [](void* context) {
        auto* c = static_cast<FormatCall*>(context);
        c->result = c->dll->FormatSiebSQL(c->src, c->dest, c->size);
      },
      &call, host::Catcher::kVectoredHandler);
  const host::FailureObjectView view = host::ReadFailureObject(caught);
  const std::string message = view.message != nullptr ? view.message : "";

  for (std::size_t i = 0; i < taken; ++i) VirtualFree(pieces[i], 0, MEM_RELEASE);
  VirtualFree(pieces, 0, MEM_RELEASE);

  CHECK(caught.raised) << "the call returned " << call.result;
  CHECK_EQ(caught.code, static_cast<DWORD>(0x0EEDFADE));
  CHECK_EQ(caught.parameter_count, 7ul);
  CHECK_EQ(view.class_name, "Exception");
  CHECK_EQ(message, "Out of memory");
  CHECK_EQ(src[kStatementSize + 1], '\0');  // the NUL the contract stores first
  CHECK_EQ(dest[0], '#') << "dest untouched";
  REPORT() << "memory: out of memory after reserving " << (taken_bytes >> 20)
           << " MiB of address space in " << taken << " pieces";

  // And the DLL works again once memory is back.
  std::memcpy(src, "SELECT B, A FROM T", 19);
  CHECK_EQ(dll.FormatSiebSQL(src, dest, 64), 0);
  CHECK_EQ(std::string(dest), "SELECT\r\n\tA,\r\n\tB\r\n   FROM T");
  VirtualFree(src, 0, MEM_RELEASE);
  VirtualFree(dest, 0, MEM_RELEASE);
}

}  // namespace
