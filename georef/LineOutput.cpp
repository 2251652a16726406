#include "georef/LineOutput.h"

namespace qnworld::georef {

namespace {

constexpr std::size_t kProgressLines = 64;

}  // namespace

bool LineOutput::take(std::int32_t line, const WorldPoint* points, std::size_t count,
                      std::string& error) {
    if (!sink_.take(points, count, error)) return false;
    // Both are positive by the contract, so they convert unchanged.
    const std::size_t done = static_cast<std::size_t>(line) + 1;
    const std::size_t total = static_cast<std::size_t>(lines_);
    if (progress_ && (done % kProgressLines == 0 || done == total)) progress_(done, total);
    return true;
}

}  // namespace qnworld::georef
