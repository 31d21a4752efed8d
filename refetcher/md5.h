// MD5 message digest (RFC 1321), used to check a downloaded installer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::refetcher {

class Md5 {
public:
    Md5();
    void update(const void* data, std::size_t size);
    // Pads the message and returns the digest; the object must not be used afterwards.
    std::array<std::uint8_t, 16> finish();

private:
    void transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> state_;
    std::uint64_t byteCount_ = 0;
    std::array<std::uint8_t, 64> buffer_{};
};

// The digest as 32 lower-case hexadecimal characters.
std::string md5Hex(std::string_view bytes);
std::string toHex(const std::array<std::uint8_t, 16>& digest);

} // namespace quillet::refetcher
