/*
 * Writes points as lines of text: with commas, a header and the columns line, point and time for
 * CSV, else with spaces and only position and colour. The calls go begin, add any number of times,
 * end. Lines gather in a block buffer that the calls share, so without end the last ones would not
 * reach the file.
 */
#include <string_view>

#include "cli/BlockOutput.h"
#include "cli/CloudEncoder.h"
#include "common/NumberText.h"

namespace qnworld::app {

namespace {

// The longest line: four fixed numbers, five integers, separators and the
// line end.
constexpr std::size_t kLineMax = 4 * kFixedTextMax + 5 * kIntegerTextMax + 9;

class TextEncoder : public CloudEncoder {
public:
    explicit TextEncoder(CloudFormat format) : csv_(format == CloudFormat::Csv) {}

    bool begin(StagedFile& file, std::uint64_t, std::string& error) override {
        // The header goes straight to the file, which keeps its place only because nothing is in
        // the buffer yet.
        if (!csv_) return true;
        return file.write(std::string_view("x,y,z,red,green,blue,line,point,time\n"), error);
    }

    bool add(StagedFile& file, const WorldPoint* points, std::size_t count,
             std::string& error) override {
        const char separator = csv_ ? ',' : ' ';
        for (const WorldPoint* p = points; p != points + count; ++p) {
            // Room for the longest line is reserved first, as the writes below do not test for
            // space. A CSV line has 8 separators and a line end, the 9 in kLineMax; a new column
            // must enlarge that constant.
            char* out = output_.reserve(kLineMax, file, error);
            if (out == nullptr) return false;
            out = writeFixed(out, p->x, 4);
            *out++ = separator;
            out = writeFixed(out, p->y, 4);
            *out++ = separator;
            out = writeFixed(out, p->z, 4);
            for (const int channel : {p->r, p->g, p->b}) {
                *out++ = separator;
                out = writeInteger(out, channel);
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
            // Only the bytes up to `out` count as used, not the whole reservation.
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

}  // namespace qnworld::app
