#pragma once
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace qnworld::app {

// Appends values in little-endian byte order, whatever the host's order.
class LittleEndianBuffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { unsignedBytes(v, 2); }
    void u32(std::uint32_t v) { unsignedBytes(v, 4); }
    void u64(std::uint64_t v) { unsignedBytes(v, 8); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    // Exactly `size` bytes: `text` cut or padded with zero bytes.
    void fixedText(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }

    // Moves the bytes gathered so far to `stream`.
    void flushTo(std::ostream& stream) {
        stream.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        bytes_.clear();
    }
    // Flushes once a block has gathered, so that a large cloud streams out
    // instead of being held whole a second time.
    void flushBlockTo(std::ostream& stream) {
        if (bytes_.size() >= kBlockBytes) flushTo(stream);
    }

private:
    void unsignedBytes(std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
    static constexpr std::size_t kBlockBytes = 1 << 16;
    std::string bytes_;
};

}  // namespace qnworld::app
