/*
 * Replaces a file in one step: the bytes go to a neighbouring temporary, which is renamed over the
 * target once it is written.
 */
#include "simulator/FileOutput.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qnsim {

bool writeFileAtomically(const std::string& path, const std::string& bytes, const char* what,
                         std::string& error) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here lets a failed write be seen; left to the destructor it would pass
        // unnoticed and the rename would go ahead.
        if (!out || !out.flush()) {
            out.close();
            std::remove(temporary.c_str());
            error = path + ": cannot write " + what;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        error = path + ": cannot rename " + what + " into place: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace qnsim
