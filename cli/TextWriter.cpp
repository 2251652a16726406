#include "cli/CloudWriter.h"
#include "common/NumberText.h"

namespace qnworld::app {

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
            appendInteger(line, channel);
        }
        if (csv) {
            line += separator;
            appendInteger(line, p.line);
            line += separator;
            appendInteger(line, p.pixel);
            line += separator;
            appendFixed(line, p.time, 6);
        }
        line += '\n';
        stream << line;
    }
    return static_cast<bool>(stream);
}

}  // namespace qnworld::app
