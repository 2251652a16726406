#pragma once
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace qnworld::app {

// Where a command writes: results on `out`, messages and progress on `err`.
// Safe to use from several threads: every message is written whole, and a
// progress bar on a terminal is cleared before a message and drawn again
// after it.
class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool errIsTerminal);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    std::ostream& out() { return out_; }
    // One line on `err`; a newline is added. Control characters (a line
    // break or a terminal escape in a name read from a damaged file) are
    // escaped by printableText, so a message stays one line and cannot drive
    // the terminal.
    void message(const std::string& line);
    // Several such lines, written whole: no other message comes between them.
    void messages(const std::vector<std::string>& lines);
    bool errIsTerminal() const { return errIsTerminal_; }

    // Progress over `total` units; drawn only when `err` is a terminal and
    // `enabled` is true. add() may be called from any thread.
    void startProgress(std::size_t total, bool enabled);
    void addProgress(std::size_t units);
    void finishProgress();

private:
    void drawLocked();
    void clearLocked();

    std::ostream& out_;
    std::ostream& err_;
    bool errIsTerminal_;
    std::mutex mutex_;
    bool progressShown_ = false;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    int drawnPercent_ = -1;
};

}  // namespace qnworld::app
