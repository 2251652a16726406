#include "georef/LineOutput.h"

namespace qnworld::georef {

namespace {

constexpr std::size_t kProgressLines = 64;

}  // namespace

bool LineOutput::take(std::int32_t line, const WorldPoint* points, std::size_t count,
                      std::string& error) {
    if (!sink_.take(points, count, error)) return false;
    if (progress_ && ((line + 1) % kProgressLines == 0 || line + 1 == lines_)) {
        progress_(static_cast<std::size_t>(line + 1), static_cast<std::size_t>(lines_));
    }
    return true;
}

}  // namespace qnworld::georef
