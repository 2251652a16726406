#include <charconv>

#include "cli/CloudWriter.h"

namespace qnworld::app {

namespace {

// Locale-independent fixed-point text of a double.
void appendFixed(std::string& line, double value, int decimals) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    line.append(text, result.ptr);
}

void appendInt(std::string& line, long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    line.append(text, result.ptr);
}

}  // namespace

bool writeText(std::ostream& stream, const std::vector<WorldPoint>& points, CloudFormat format,
               std::string&) {
    const bool csv = format == CloudFormat::Csv;
    const char separator = csv ? ',' : ' ';
    if (csv) stream << "x,y,z,red,green,blue,line,point,time\n";
    std::string line;
    for (const WorldPoint& p : points) {
        line.clear();
        appendFixed(line, p.x, 4);
        line += separator;
        appendFixed(line, p.y, 4);
        line += separator;
        appendFixed(line, p.z, 4);
        for (const int channel : {p.r, p.g, p.b}) {
            line += separator;
            appendInt(line, channel);
        }
        if (csv) {
            line += separator;
            appendInt(line, p.line);
            line += separator;
            appendInt(line, p.pixel);
            line += separator;
            appendFixed(line, p.time, 6);
        }
        line += '\n';
        stream << line;
    }
    return static_cast<bool>(stream);
}

}  // namespace qnworld::app
