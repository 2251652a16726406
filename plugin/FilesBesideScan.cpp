/*
 * Derives the names of the log and the sensor position file from the scan's name by swapping its
 * extension, with one template serving wide and narrow strings.
 */
#include "qnworld/plugin/FilesBesideScan.h"

namespace qnworld {
namespace {

template <class Text>
Text replaced(Text name, const Text& suffix) {
    using Char = typename Text::value_type;
    // The closing 0 ends the array for find_last_of and is not itself a separator.
    const Char separators[] = {Char('/'), Char('\\'), Char(0)};
    const std::size_t separator = name.find_last_of(separators);
    const std::size_t componentStart = separator == Text::npos ? 0 : separator + 1;
    const std::size_t dot = name.rfind(Char('.'));
    // In "/a.b/scan" the dot at 2 lies before componentStart 5, so nothing is cut and the suffix
    // is appended.
    if (dot != Text::npos && dot >= componentStart) name.erase(dot);
    name += suffix;
    return name;
}

}  // namespace

QNWideString replaceExtension(QNWideString name, const QNWideString& suffix) {
    return replaced(std::move(name), suffix);
}

std::string replaceExtension(std::string name, const std::string& suffix) {
    return replaced(std::move(name), suffix);
}

QNWideString logFileName(QNWideString scanName) {
    return replaceExtension(std::move(scanName), u".log");
}

std::string logFileName(std::string scanName) {
    return replaceExtension(std::move(scanName), ".log");
}

QNWideString sensorFileName(QNWideString scanName) {
    return replaceExtension(std::move(scanName), u".user.qnpos");
}

std::string sensorFileName(std::string scanName) {
    return replaceExtension(std::move(scanName), ".user.qnpos");
}

}  // namespace qnworld
