// The Windows host: loads sqlglean.dll as a host application would and runs
// the host tests against it.
//   sqlglean_host.exe PATH\TO\sqlglean.dll [TEST_NAME_PART]

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "tests/windows/dll_under_test.h"
#include "tests/windows/host_check.h"
#include "tests/windows/structured_failure.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DLL [TEST_NAME_PART]\n", argv[0]);
    return 2;
  }
  host::InstallVectoredCatcher();
  const host::DllUnderTest dll(argv[1]);
  if (!dll.loaded()) {
    std::printf("cannot load %s or find its entry points (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  const int failed = host::RunTests(dll, argc > 2 ? std::string_view(argv[2]) : std::string_view());
  return failed == 0 ? 0 : 1;
}
