#include <cstdarg>
#include <cstdio>

#include "qnworld/plugin/DynamicWorld.h"
#include "qnworld/plugin/FilesBesideScan.h"
#include "qnworld/qntools/QNConvert.h"

namespace {

// An entry holds at most this many bytes before its "\r\n".
constexpr std::size_t kMessageBufferSize = 65536;

// The narrow path of exactly the file that `wide` names; false when there is
// none. A NUL would cut the narrow path short and an unpaired surrogate has
// no UTF-8 form, so either would open, and empty, some other file.
bool exactNarrowPath(const QNWideString& wide, std::string& narrow) {
    if (wide.find(u'\0') != QNWideString::npos) return false;
    narrow = qnsdll::QNConvert::UTF16_to_UTF8(wide);
    QNWideString back;
    return qnsdll::QNConvert::UTF8_to_UTF16(narrow, back) && back == wide;
}

}  // namespace

QNWideString DynamicWorld::createLogName(QNWideString scanName) {
    return qnworld::logFileName(std::move(scanName));
}

bool DynamicWorld::openLog(const QNWideString& scanName) {
    if (!logEnabled) return false;
    if (logStream.is_open()) return true;
    std::string path;
    if (!exactNarrowPath(createLogName(scanName), path)) {
        logStream.setstate(std::ios::failbit);
        return false;
    }
    logStream.open(path, std::ios::out | std::ios::trunc);
    if (logStream.is_open()) {
        logStream.clear();
    } else {
        logStream.setstate(std::ios::failbit);
    }
    return logStream.is_open();
}

bool DynamicWorld::openLog(const QNWideChar* scanName) { return openLog(QNWideString(scanName)); }

void DynamicWorld::printfLog(const char* format, ...) {
    if (!logEnabled || !logStream.is_open()) return;
    char message[kMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf never writes past the buffer and always terminates it, so a
    // longer message is cut to kMessageBufferSize - 1 bytes.
    const int length = std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (length < 0) message[0] = '\0';
    logStream << message << "\r\n";
}
