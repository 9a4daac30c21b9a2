// libFuzzer target: any bytes as a recording, converted in memory and checked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/reliability/conversion_check.h"
#include "tests/reliability/table_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string fault = vlk::test::CheckConversion({data, size});
  if (fault.empty()) fault = vlk::test::CheckTables({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "conversion check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
