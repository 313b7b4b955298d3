/*
 * Loads the DLL by path and resolves its three exports, then calls them with the argument layout
 * each target needs. On 32-bit x86 every call passes through a hand-written probe that shifts the
 * stack's alignment and checks that the callee removed its own arguments; on 64-bit a cast
 * function pointer suffices. The class also reads the loaded image's PE headers to list its
 * imports and to tell whether an address lies in the image or in an executable section. If
 * LoadLibraryA fails, module_ stays null and no export is resolved.
 */
#include "tests/windows/dll_under_test.h"

#include <utility>

#include "tests/windows/host_check.h"

#if defined(__i386__)
// StdcallProbe, by hand: only assembly controls the stack pointer around a
// call. ebx holds the stack pointer the callee must leave behind, esi the
// frame to return to; both are callee-saved, so a well-behaved callee keeps
// them.
__asm__(
    ".text\n"
    ".globl _StdcallProbe\n"
    "_StdcallProbe:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl %esp, %esi\n"
    "  subl 20(%ebp), %esp\n"  // misalign
    "  movl %esp, %ebx\n"
    "  movl 16(%ebp), %ecx\n"  // count
    "  movl 12(%ebp), %edx\n"  // arguments
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%edx,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %ebx, %ecx\n"
    "  movl 24(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  movl %esi, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");
#endif

namespace host {
namespace {

#if defined(__i386__)
// Each call of a thread lands on the next of the four misalignments.
thread_local std::uint32_t next_misalign = 0;

// Calls function with the N words of arguments through StdcallProbe and checks the stack balance
// afterward.
template <std::size_t N>
std::uint32_t Call(FARPROC function, const char* name, const std::uint32_t (&arguments)[N]) {
  // Successive calls on a thread use misalignments 0, 4, 8, 12, then 0 again.
  const std::uint32_t misalign = next_misalign;
  next_misalign = (next_misalign + 4) % 16;
  // The 12345 sentinel makes a delta the probe never wrote fail the check.
  std::int32_t stack_delta = 12345;
  const std::uint32_t result = StdcallProbe(reinterpret_cast<const void*>(function), arguments,
                                            static_cast<std::uint32_t>(N), misalign, &stack_delta);
  // The probe stores the stack pointer after the call minus the one before the arguments were
  // pushed. A callee that pops its 4*N bytes leaves 0; one that does not leaves -4*N, for example
  // -12 for FormatSiebSQL's three arguments.
  CHECK_EQ(stack_delta, 0) << name << ": the callee must remove its " << 4 * N
                           << " bytes of arguments (stack misaligned by " << misalign << ")";
  return result;
}

// Pointers are 32 bits on this target, so the whole address fits in one argument word.
std::uint32_t Word(const void* pointer) { return reinterpret_cast<std::uint32_t>(pointer); }
#else
// 64-bit Windows has one calling convention, which the compiler keeps.
template <typename Function>
Function As(FARPROC function) {
  // The cast passes through void*, turning FARPROC into the exact function type before the call.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(function));
}
#endif

}  // namespace

DllUnderTest::DllUnderTest(std::string path) : path_(std::move(path)) {
  module_ = LoadLibraryA(path_.c_str());
  if (module_ == nullptr) return;
  format_ = GetProcAddress(module_, "FormatSiebSQL");
  str_date_ = GetProcAddress(module_, "StrDateToSystemTime");
  try_str_date_ = GetProcAddress(module_, "TryStrDateToSystemTime");
}

// FreeLibrary runs only when the load succeeded.
DllUnderTest::~DllUnderTest() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::int32_t DllUnderTest::FormatSiebSQL(char* src, char* dest, std::int32_t size) const {
#if defined(__i386__)
  // The probe pushes from the last word to the first, so arguments[0] ends nearest the return
  // address, the first parameter's place under stdcall.
  const std::uint32_t arguments[] = {Word(src), Word(dest), static_cast<std::uint32_t>(size)};
  return static_cast<std::int32_t>(Call(format_, "FormatSiebSQL", arguments));
#else
  return As<std::int32_t (*)(char*, char*, std::int32_t)>(format_)(src, dest, size);
#endif
}

std::int32_t DllUnderTest::StrDateToSystemTime(const char* text) const {
#if defined(__i386__)
  const std::uint32_t arguments[] = {Word(text)};
  return static_cast<std::int32_t>(Call(str_date_, "StrDateToSystemTime", arguments));
#else
  return As<std::int32_t (*)(const char*)>(str_date_)(text);
#endif
}

std::int32_t DllUnderTest::TryStrDateToSystemTime(const char* text, std::int64_t* seconds,
                                                  char* message, std::int32_t message_size) const {
#if defined(__i386__)
  const std::uint32_t arguments[] = {Word(text), Word(seconds), Word(message),
                                     static_cast<std::uint32_t>(message_size)};
  return static_cast<std::int32_t>(Call(try_str_date_, "TryStrDateToSystemTime", arguments));
#else
  return As<std::int32_t (*)(const char*, std::int64_t*, char*, std::int32_t)>(try_str_date_)(
      text, seconds, message, message_size);
#endif
}

const IMAGE_NT_HEADERS* DllUnderTest::NtHeaders() const {
  const auto base = reinterpret_cast<ULONG_PTR>(module_);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module_);
  // In a loaded image, e_lfanew is the offset from the DOS header to the NT headers.
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

std::vector<DllUnderTest::Import> DllUnderTest::Imports() const {
  auto* const base = reinterpret_cast<BYTE*>(module_);
  const IMAGE_DATA_DIRECTORY& directory =
      NtHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<Import> imports;
  // The descriptor array ends at an entry whose Name is 0.
  for (const auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    const char* dll = reinterpret_cast<const char*>(base + descriptor->Name);
    // OriginalFirstThunk lists what is imported, and FirstThunk holds the slots the loader bound.
    // Both arrays are walked in step until a zero entry.
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // Imports by ordinal have no name record, so they are listed with an empty name.
      const char* name =
          IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)
              ? ""
              : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      imports.push_back({dll, name, slots});
    }
  }
  return imports;
}

bool DllUnderTest::ImageContains(ULONG_PTR address) const {
  const auto base = reinterpret_cast<ULONG_PTR>(module_);
  // Testing address >= base first lets the unsigned difference stand in for base + SizeOfImage,
  // which could overflow.
  return address >= base && address - base < NtHeaders()->OptionalHeader.SizeOfImage;
}

bool DllUnderTest::CodeContains(ULONG_PTR address) const {
  const auto base = reinterpret_cast<ULONG_PTR>(module_);
  const IMAGE_NT_HEADERS* nt = NtHeaders();
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    // Only sections marked executable count. Each section's extent in memory is its VirtualSize
    // from its VirtualAddress.
    if ((section->Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0) continue;
    const ULONG_PTR begin = base + section->VirtualAddress;
    if (address >= begin && address - begin < section->Misc.VirtualSize) return true;
  }
  return false;
}

}  // namespace host
