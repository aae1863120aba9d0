// libFuzzer target for the state-file reader: any bytes, through the reader
// on memory. It checks what must hold for every input, not only that nothing
// crashes (see tests/io/state_file_properties.h); a broken property aborts,
// which libFuzzer reports as a finding with the input that showed it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state_file_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken =
        caloria::checkStateFileProperties(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "state file property broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
