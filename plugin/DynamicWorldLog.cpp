#include <cstdarg>
#include <cstdio>

#include "plugin/DynamicWorld.h"
#include "plugin/ReplaceExtension.h"
#include "qntools/QNConvert.h"

namespace {

// An entry holds at most this many bytes before its "\r\n".
constexpr std::size_t kMessageBufferSize = 65536;

}  // namespace

QNWideString DynamicWorld::createLogName(QNWideString scanName) {
    return qnworld::replaceExtension(std::move(scanName), u".log");
}

bool DynamicWorld::openLog(const QNWideString& scanName) {
    if (!logEnabled) return false;
    if (logStream.is_open()) return true;
    const std::string path = qnsdll::QNConvert::UTF16_to_UTF8(createLogName(scanName));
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
