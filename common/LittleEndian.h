#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The little-endian codec of every binary format we read or write (scan
// files, line records, PLY and LAS), whatever the machine's byte order.
namespace qnworld::le {

inline std::uint16_t load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
inline std::uint64_t load64(const std::uint8_t* p) {
    return std::uint64_t{load32(p)} | std::uint64_t{load32(p + 4)} << 32;
}
inline float loadF32(const std::uint8_t* p) {
    const std::uint32_t bits = load32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline double loadF64(const std::uint8_t* p) {
    const std::uint64_t bits = load64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void store(std::uint8_t* p, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The fixed-size stores are one machine store on a little-endian host (the
// compiler does not merge store()'s byte loop).
template <typename Word>
inline void storeWord(std::uint8_t* p, Word value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &value, sizeof value);
#else
    store(p, value, sizeof value);
#endif
}
inline void store16(std::uint8_t* p, std::uint16_t value) { storeWord(p, value); }
inline void store32(std::uint8_t* p, std::uint32_t value) { storeWord(p, value); }
inline void store64(std::uint8_t* p, std::uint64_t value) { storeWord(p, value); }
inline void storeF32(std::uint8_t* p, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    store32(p, bits);
}
inline void storeF64(std::uint8_t* p, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    store64(p, bits);
}

// Appends values; the bytes are taken whole (bytes(), take()).
class Buffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    // Exactly `size` bytes: `text` cut or padded with zero bytes.
    void fixedText(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    // Overwrites 8 bytes already appended at `at` (a size known only later).
    void patch64(std::size_t at, std::uint64_t v) {
        if (at + 8 <= bytes_.size()) store64(bytes_.data() + at, v);
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    void put(std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace qnworld::le
