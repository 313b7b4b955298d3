// The DLL as a host meets it: loaded with LoadLibraryA, its entry points
// found with GetProcAddress, and called with the stdcall convention. In the
// 32-bit build every call goes through a stack probe that first knocks the
// stack off its 16-byte alignment (a host owes the DLL only 4) and
// afterwards checks that the callee removed its own arguments; the 64-bit
// build, which has one calling convention, calls them directly.
#ifndef SQLGLEAN_TESTS_WINDOWS_DLL_UNDER_TEST_H_
#define SQLGLEAN_TESTS_WINDOWS_DLL_UNDER_TEST_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class DllUnderTest {
 public:
  // Loads the DLL at `path`; loaded() is false when that fails.
  explicit DllUnderTest(std::string path);
  ~DllUnderTest();
  DllUnderTest(const DllUnderTest&) = delete;
  DllUnderTest& operator=(const DllUnderTest&) = delete;

  bool loaded() const { return module_ != nullptr && format_ != nullptr && str_date_ != nullptr; }
  HMODULE module() const { return module_; }
  const std::string& path() const { return path_; }

  // The entry points, found by name. Each call counts a failed check when
  // the stack pointer is off afterwards.
  std::int32_t FormatSiebSQL(char* src, char* dest, std::int32_t size) const;
  std::int32_t StrDateToSystemTime(const char* text) const;
  std::int32_t TryStrDateToSystemTime(const char* text, std::int64_t* seconds, char* message,
                                      std::int32_t message_size) const;

  // Whether an address lies in the loaded image, or in one of its
  // executable sections.
  bool ImageContains(ULONG_PTR address) const;
  bool CodeContains(ULONG_PTR address) const;

  // The image's headers, as loaded.
  const IMAGE_NT_HEADERS* NtHeaders() const;

  // One function the DLL imports, and the slot the loader filled with its
  // address.
  struct Import {
    std::string dll;   // as the import table names it ("msvcrt.dll")
    std::string name;  // empty for an import by ordinal
    IMAGE_THUNK_DATA* slot;
  };
  // Every function the DLL imports, in the import table's order.
  std::vector<Import> Imports() const;

 private:
  std::string path_;
  HMODULE module_ = nullptr;
  FARPROC format_ = nullptr;
  FARPROC str_date_ = nullptr;
  FARPROC try_str_date_ = nullptr;
};

#if defined(__i386__)
// Calls `function` with `count` 32-bit arguments, pushed right to left,
// after lowering the stack pointer by `misalign` bytes. *stack_delta gets
// how far the stack pointer is off after the call: 0 when the callee removed
// its arguments (stdcall), -4 * count when it left them (cdecl).
extern "C" std::uint32_t StdcallProbe(const void* function, const std::uint32_t* arguments,
                                      std::uint32_t count, std::uint32_t misalign,
                                      std::int32_t* stack_delta);
#endif

}  // namespace host

#endif  // SQLGLEAN_TESTS_WINDOWS_DLL_UNDER_TEST_H_
