/*
 * Writes points as a binary PLY stream: a text header that names the vertex properties, then one
 * record of fixed size for each point.
 */
#include "cli/CloudWriter.h"
#include "common/LittleEndian.h"

namespace qnworld::app {

bool writePly(std::ostream& stream, const std::vector<WorldPoint>& points, std::string&) {
    stream << "ply\n"
              "format binary_little_endian 1.0\n"
              "comment qnworld " QNWORLD_VERSION
              " world cloud; time: seconds since the scan's first line\n"
              "element vertex "
           << points.size()
           << "\n"
              "property double x\n"
              "property double y\n"
              "property double z\n"
              "property uchar red\n"
              "property uchar green\n"
              "property uchar blue\n"
              "property int line\n"
              "property int point\n"
              "property double time\n"
              "end_header\n";
    le::Buffer buffer;
    for (const WorldPoint& p : points) {
        // Order and widths must match the property lines of the header: 3 x 8 + 3 x 1 + 2 x 4 + 8
        // = 43 bytes a point. A change on one side only would shift all that a reader takes from
        // the data after it.
        buffer.f64(p.x);
        buffer.f64(p.y);
        buffer.f64(p.z);
        buffer.u8(p.r);
        buffer.u8(p.g);
        buffer.u8(p.b);
        buffer.i32(p.line);
        buffer.i32(p.pixel);
        buffer.f64(p.time);
        buffer.flushBlockTo(stream);
    }
    // Sends on what the buffer still holds after the last point.
    buffer.flushTo(stream);
    // A failed stream stays failed, so this one test covers the header and all records. The error
    // text is left untouched.
    return static_cast<bool>(stream);
}

}  // namespace qnworld::app
