/*
 * Turns points into text, one line each: comma-separated with a heading and nine fields for CSV,
 * or space-separated with six for any other format. The calls come as begin(), add() any number of
 * times and end(); the heading goes straight to the file while the lines pass through output_,
 * which end() flushes. Colour channels are copied from a table built at compile time.
 */
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cloud/BlockOutput.h"
#include "cloud/CloudEncoder.h"
#include "common/NumberText.h"

namespace qnworld::cloud {

namespace {

// The longest line: four fixed numbers, five integers, separators and the
// line end.
constexpr std::size_t kLineMax = 4 * kFixedTextMax + 5 * kIntegerTextMax + 9;

// "0" to "255", each in four bytes, with its length: a colour channel's text
// is one copy instead of a conversion.
constexpr struct ChannelTexts {
    char text[256][4];
    std::uint8_t size[256];
    constexpr ChannelTexts() : text(), size() {
        for (int value = 0; value < 256; ++value) {
            int n = 0;
            // The tests look at the whole value, not the digit, so leading zeros go but inner ones
            // stay: 207 gives 2, 0, 7 and 42 gives 4, 2.
            if (value >= 100) text[value][n++] = static_cast<char>('0' + value / 100);
            if (value >= 10) text[value][n++] = static_cast<char>('0' + value / 10 % 10);
            text[value][n++] = static_cast<char>('0' + value % 10);
            size[value] = static_cast<std::uint8_t>(n);
        }
    }
} kChannelTexts;

// Writes four bytes; the text is the first one to three of them.
char* writeChannel(char* out, std::uint8_t value) {
    // Up to three of the four bytes lie past the returned pointer; the next write covers them or
    // commit() leaves them out, but they need room all the same.
    std::memcpy(out, kChannelTexts.text[value], 4);
    return out + kChannelTexts.size[value];
}

class TextEncoder : public CloudEncoder {
public:
    explicit TextEncoder(CloudFormat format) : csv_(format == CloudFormat::eCsv) {}

    bool begin(StagedFile& file, std::uint64_t, std::string& error) override {
        if (!csv_) return true;
        return file.write(std::string_view("x,y,z,red,green,blue,line,point,time\n"), error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        const char separator = csv_ ? ',' : ' ';
        for (const WorldPoint* p = points; p != points + count; ++p) {
            // Room for the longest line is asked for at once, so the writers below check no
            // bounds.
            char* out = output_.reserve(kLineMax, file, error);
            if (out == nullptr) return false;
            out = writeFixed(out, p->x, 4);
            *out++ = separator;
            out = writeFixed(out, p->y, 4);
            *out++ = separator;
            out = writeFixed(out, p->z, 4);
            for (const std::uint8_t channel : {p->r, p->g, p->b}) {
                *out++ = separator;
                out = writeChannel(out, channel);
            }
            if (csv_) {
                *out++ = separator;
                out = writeInteger(out, p->line);
                *out++ = separator;
                out = writeInteger(out, p->pixel);
                *out++ = separator;
                out = writeFixed(out, p->time, 6);
            }
            *out++ = '\n';
            output_.commit(out);
        }
        return true;
    }

    bool end(StagedFile& file, std::uint64_t, std::string& error) override {
        return output_.flush(file, error);
    }

private:
    bool csv_;
    BlockOutput output_;
};

}  // namespace

std::unique_ptr<CloudEncoder> makeTextEncoder(CloudFormat format) {
    return std::make_unique<TextEncoder>(format);
}

}  // namespace qnworld::cloud
