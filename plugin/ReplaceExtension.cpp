/*
 * Swaps the extension of a file name for a suffix: "a.b/scan" with ".xml" becomes "a.b/scan.xml",
 * as its dot precedes the separator.
 */
#include "plugin/ReplaceExtension.h"

namespace qnworld {

QNWideString replaceExtension(QNWideString name, const QNWideString& suffix) {
    const std::size_t separator = name.find_last_of(u"/\\");
    const std::size_t componentStart = separator == QNWideString::npos ? 0 : separator + 1;
    const std::size_t dot = name.rfind(u'.');
    if (dot != QNWideString::npos && dot >= componentStart) name.erase(dot);
    name += suffix;
    return name;
}

}  // namespace qnworld
