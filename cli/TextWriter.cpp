#include "cli/CloudWriter.h"
#include "simulator/NumberText.h"

namespace qnworld::app {

bool writeText(std::ostream& stream, const std::vector<WorldPoint>& points, CloudFormat format,
               std::string&) {
    const bool csv = format == CloudFormat::Csv;
    const char separator = csv ? ',' : ' ';
    if (csv) stream << "x,y,z,red,green,blue,line,point,time\n";
    std::string line;
    for (const WorldPoint& p : points) {
        line.clear();
        qnsim::appendFixed(line, p.x, 4);
        line += separator;
        qnsim::appendFixed(line, p.y, 4);
        line += separator;
        qnsim::appendFixed(line, p.z, 4);
        for (const int channel : {p.r, p.g, p.b}) {
            line += separator;
            qnsim::appendInteger(line, channel);
        }
        if (csv) {
            line += separator;
            qnsim::appendInteger(line, p.line);
            line += separator;
            qnsim::appendInteger(line, p.pixel);
            line += separator;
            qnsim::appendFixed(line, p.time, 6);
        }
        line += '\n';
        stream << line;
    }
    return static_cast<bool>(stream);
}

}  // namespace qnworld::app
