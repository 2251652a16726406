/*
 * Interleaves whole message lines with a progress bar redrawn in place on the error stream. Public
 * methods that touch the bar's state take the mutex, then call drawLocked and clearLocked, which
 * expect it held; the mutex is not recursive, so those two must not call back into a locking
 * method.
 */
#include "cli/Console.h"

#include <algorithm>

#include "common/PrintableText.h"

namespace qnworld::app {

namespace {

constexpr int kBarWidth = 40;

}  // namespace

Console::Console(std::ostream& out, std::ostream& err, bool errIsTerminal)
    : out_(out), err_(err), errIsTerminal_(errIsTerminal) {}

void Console::message(const std::string& line) { messages({line}); }

void Console::messages(const std::vector<std::string>& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    for (const std::string& line : lines) err_ << printableText(line) << '\n';
    err_.flush();
    if (progressShown_) drawLocked();
}

void Console::startProgress(std::size_t total, bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    progressShown_ = enabled && errIsTerminal_ && total > 0;
    total_ = total;
    done_ = 0;
    drawnPercent_ = -1;
    if (progressShown_) drawLocked();
}

void Console::addProgress(std::size_t units) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = std::min(total_, done_ + units);
    // Also guards the division below: a bar is shown only for a total above zero.
    if (!progressShown_) return;
    // Redraw only when the percentage changes: a terminal write per line
    // would cost more than the line itself.
    const int percent = static_cast<int>(done_ * 100 / total_);
    if (percent != drawnPercent_) drawLocked();
}

void Console::finishProgress() {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    progressShown_ = false;
}

void Console::drawLocked() {
    const int percent = static_cast<int>(done_ * 100 / total_);
    // At 42 percent, 42 * 40 / 100 gives 16 marks and 24 blanks.
    const int filled = percent * kBarWidth / 100;
    err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent
         << "%";
    err_.flush();
    drawnPercent_ = percent;
}

void Console::clearLocked() {
    if (!progressShown_ || drawnPercent_ < 0) return;
    err_ << "\r\033[K";
    // -1 differs from every percentage, so the next progress step draws again, and a second clear
    // does nothing.
    drawnPercent_ = -1;
}

}  // namespace qnworld::app
