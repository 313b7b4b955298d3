// The DLL's outside as the loader and a host see it: the export table, the
// imports, the stdcall convention, the version resource, loading and
// unloading.

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"
#include "tests/windows/structured_failure.h"

namespace {

// An HMODULE is the base address of the mapped image, so adding an RVA taken from its headers
// gives the address of that item in memory.
template <typename T>
const T* AtRva(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

// Each char goes through unsigned char before std::tolower, because tolower on a negative char
// value is undefined. This lets import table names such as "KERNEL32.dll" match the lower-case
// list.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every entry point must resolve by name, give the same address by ordinal, and point into
// executable code.
HOST_TEST(EntryPointsByNameAndByOrdinal) {
  struct Row {
    const char* name;
    WORD ordinal;
  };
  const Row rows[] = {
      {"FormatSiebSQL", 1}, {"StrDateToSystemTime", 2}, {"TryStrDateToSystemTime", 3}};
  for (const Row& row : rows) {
    const FARPROC by_name = GetProcAddress(dll.module(), row.name);
    // MAKEINTRESOURCEA turns the ordinal into a pointer whose high bits are zero, which
    // GetProcAddress reads as an ordinal rather than a name.
    const FARPROC by_ordinal = GetProcAddress(dll.module(), MAKEINTRESOURCEA(row.ordinal));
    CHECK(by_name != nullptr) << row.name;
    CHECK(by_name == by_ordinal) << row.name << " at ordinal " << row.ordinal;
    CHECK(dll.CodeContains(reinterpret_cast<ULONG_PTR>(by_name))) << row.name;
  }
  // Only the plain names: no stdcall decoration in the export table.
  for (const char* decorated : {"FormatSiebSQL@12", "_FormatSiebSQL@12", "StrDateToSystemTime@4",
                                "_StrDateToSystemTime@4", "TryStrDateToSystemTime@16"}) {
    CHECK(GetProcAddress(dll.module(), decorated) == nullptr) << decorated;
  }
  // Ordinal 4 is the first past the three exports, so it must find nothing.
  CHECK(GetProcAddress(dll.module(), MAKEINTRESOURCEA(4)) == nullptr);
}

// Reads the export directory straight from the loaded image instead of asking GetProcAddress, so
// it sees exactly what is listed.
HOST_TEST(ExportTableHoldsTheCInterfaceOnly) {
  const IMAGE_DATA_DIRECTORY& directory =
      dll.NtHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports = AtRva<IMAGE_EXPORT_DIRECTORY>(dll.module(), directory.VirtualAddress);
  CHECK_EQ(exports->Base, 1ul);
  CHECK_EQ(exports->NumberOfFunctions, 3ul);
  const auto* names = AtRva<DWORD>(dll.module(), exports->AddressOfNames);
  const auto* ordinals = AtRva<WORD>(dll.module(), exports->AddressOfNameOrdinals);
  std::vector<std::string> listed;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    // AddressOfNameOrdinals holds indexes into the function array, and adding Base turns one into
    // the exported ordinal. For example, index 0 plus Base 1 gives "@1".
    listed.push_back(std::string(AtRva<char>(dll.module(), names[i])) + " @" +
                     std::to_string(ordinals[i] + exports->Base));
  }
  const std::vector<std::string> expected = {"FormatSiebSQL @1", "StrDateToSystemTime @2",
                                             "TryStrDateToSystemTime @3"};
  // The vector comparison depends on order, so the names must appear in exactly this sequence.
  CHECK(listed == expected) << "export names: " << listed.size();
  // Name is the name the DLL was linked under, whatever the file on disk is called.
  CHECK_EQ(std::string(AtRva<char>(dll.module(), exports->Name)), "sqlglean.dll");
}

// The C++ run time is linked in: a host needs nothing beside the DLL but
// Windows' own DLLs.
HOST_TEST(ImportsComeFromSystemDllsOnly) {
  const std::vector<std::string> system_dlls = {"kernel32.dll", "msvcrt.dll", "user32.dll",
                                                "advapi32.dll", "ntdll.dll"};
  const std::vector<host::DllUnderTest::Import> imports = dll.Imports();
  for (const host::DllUnderTest::Import& import : imports) {
    const std::string name = Lower(import.dll);
    CHECK(std::find(system_dlls.begin(), system_dlls.end(), name) != system_dlls.end())
        << "imports " << import.name << " from " << name;
  }
  // Without this check, an empty import list would let the loop above pass without testing
  // anything.
  CHECK(!imports.empty());
}

#if defined(__i386__)
// Returns a - b. With arguments {7, 3}, a result of 4 shows the first array element arrived as
// `a`.
extern "C" std::int32_t __cdecl CdeclTwoArguments(std::int32_t a, std::int32_t b) { return a - b; }

// The probe itself: a cdecl callee leaves its arguments behind, which the
// probe must see, whatever the alignment.
HOST_TEST(StackProbeTellsStdcallFromCdecl) {
  const std::uint32_t arguments[] = {7, 3};
  // These four offsets cover every 4-byte step below 16.
  for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
    std::int32_t delta = 0;
    const std::uint32_t result = host::StdcallProbe(
        reinterpret_cast<const void*>(&CdeclTwoArguments), arguments, 2, misalign, &delta);
    CHECK_EQ(result, 4u);
    // -8 is -4 * 2: the two arguments that the cdecl callee leaves on the stack.
    CHECK_EQ(delta, -8) << "misalign " << misalign;
  }
  // And the DLL's functions remove theirs at every alignment (the wrappers
  // check it at every call).
  for (int i = 0; i < 4; ++i) {
    char text[] = "SELECT B, A FROM T";
    char out[64];
    CHECK_EQ(dll.FormatSiebSQL(text, out, sizeof out), 0);
    CHECK_EQ(dll.StrDateToSystemTime("1970-01-01 00:00:10"), 10);
    std::int64_t seconds = 0;
    CHECK_EQ(dll.TryStrDateToSystemTime("1970-01-01 00:00:10", &seconds, nullptr, 0), -1);
  }
}
#endif

HOST_TEST(VersionResourceCarriesTheProjectVersion) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(dll.path().c_str(), &ignored);
  CHECK(size > 0);
  // CHECK only records a failure and carries on, so the test must return itself before using a
  // buffer of size zero.
  if (size == 0) return;
  std::vector<char> info(size);
  CHECK(GetFileVersionInfoA(dll.path().c_str(), 0, size, info.data()));
  char* value = nullptr;
  UINT length = 0;
  CHECK(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                       reinterpret_cast<void**>(&value), &length));
  // VerQueryValueA can fail and leave value null; this guard keeps std::string from being built
  // from a null pointer.
  if (value != nullptr) {
    CHECK_EQ(std::string(value), SQLGLEAN_HOST_EXPECTED_VERSION);
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  CHECK(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  if (fixed == nullptr) return;
  char numbers[64];
  // Builds major.minor.build from the fixed info and ignores the low word of dwFileVersionLS. For
  // example, dwFileVersionMS 0x00020003 with LS 0x00010000 gives "2.3.1".
  std::snprintf(numbers, sizeof numbers, "%u.%u.%u",
                static_cast<unsigned>(HIWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned>(LOWORD(fixed->dwFileVersionMS)),
                static_cast<unsigned>(HIWORD(fixed->dwFileVersionLS)));
  CHECK_EQ(std::string(numbers), SQLGLEAN_HOST_EXPECTED_VERSION);
  CHECK_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

// Each load runs the start-up again (dates read year-month-day), and an
// unload with a failure still held by the thread must go through cleanly.
// A copy under another name is a module of its own, so it really unloads.
HOST_TEST(LoadingAndUnloadingAgain) {
  char directory[MAX_PATH];
  char copy[MAX_PATH];
  CHECK(GetTempPathA(MAX_PATH, directory) > 0);
  // With a unique value of 0, GetTempFileNameA creates an empty file, and CopyFileA with FALSE
  // overwrites it.
  CHECK(GetTempFileNameA(directory, "sbt", 0, copy) != 0);
  CHECK(CopyFileA(dll.path().c_str(), copy, FALSE));
  for (int round = 0; round < 3; ++round) {
    HMODULE module = LoadLibraryA(copy);
    CHECK(module != nullptr) << "round " << round;
    if (module == nullptr) break;
    // A different handle proves the copy was mapped as a module of its own, not matched to the DLL
    // already loaded.
    CHECK(module != dll.module());
    using DateFunction = std::int32_t(__stdcall*)(const char*);
    using TryFunction = std::int32_t(__stdcall*)(const char*, std::int64_t*, char*, std::int32_t);
    auto date = reinterpret_cast<DateFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
    auto try_date = reinterpret_cast<TryFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(3))));
    CHECK(date != nullptr && try_date != nullptr);
    if (date == nullptr || try_date == nullptr) break;
    // 1121337000 is the number of seconds from 1970 to 2005-07-14 10:30:00 UTC, which holds only
    // if the text is read year-month-day.
    CHECK_EQ(date("2005-07-14 10:30:00"), 1121337000);
    char message[32] = "";
    // A date written with slashes is refused here: the result is 0 and the message is the text
    // with "XXX" appended. No seconds pointer is passed.
    CHECK_EQ(try_date("2005/07/14", nullptr, message, sizeof message), 0);
    CHECK_EQ(std::string(message), "2005/07/14XXX");
    {
      // The lambda captures nothing, so the function pointer and the text reach it through this
      // struct as the context pointer.
      struct Call {
        DateFunction date;
        const char* text;
      } call{date, "not a date"};
      const host::CaughtFailure caught = host::CallCatchingFailure(
          [](void* context) {
            auto* c = static_cast<Call*>(context);
            c->date(c->text);
          },
          &call, host::Catcher::kVectoredHandler);
      CHECK(caught.raised);
      // The raised failure carries the same text-plus-"XXX" message that the try variant writes.
      CHECK_EQ(std::string(host::ReadFailureObject(caught).message), "not a dateXXX");
    }
    CHECK(FreeLibrary(module));
  }
  // A DLL file cannot be deleted while it is mapped, so this also depends on the FreeLibrary in
  // the last round having unloaded it.
  CHECK(DeleteFileA(copy));
}

}  // namespace
