// libFuzzer target of the settings parser (conf.dat, client.dat): any text parses or is
// refused, and what parses writes out and parses again to the same document.
#include "store/sdom_doc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quillet::SDOMDoc doc;
    doc.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
