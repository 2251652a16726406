/*
 * Owns one C file handle: open() replaces it, and close() sets it to null, so closing twice does
 * nothing.
 */
#include "encoder/ScopedFile.h"

#include <utility>

#include "qnworld/qntools/QNConvert.h"

ScopedFile::ScopedFile(const qnsdll::FileName& fileName, std::string mode)
    : name(fileName), openMode(std::move(mode)) {}

ScopedFile::~ScopedFile() { close(); }

bool ScopedFile::open() {
    // Done before the mode is converted, so a bad mode also leaves nothing open.
    close();
    QNWideString wideMode;
    if (!qnsdll::QNConvert::UTF8_to_UTF16(openMode, wideMode)) return false;
    file = qnsdll::wfopen(name.w_str(), wideMode.c_str());
    return file != nullptr;
}

void ScopedFile::close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}
