// libFuzzer target of the update server's reply parser: any reply gives an outcome.
#include "refetcher/reply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quillet::refetcher::CheckOutcome outcome = quillet::refetcher::evaluateReply(
        std::string_view(reinterpret_cast<const char*>(data), size));
    (void)outcome;
    return 0;
}
