/*
 * Turns delimited text into fields in two separate steps: one function loads a whole file into a
 * string, and a line reader then walks a view of such text. The reader cuts out one line at a
 * time, passes over blank ones, and gives each remaining line to a fresh splitter, which hands its
 * fields to a callback in order. The reader keeps its position, line number and last field count
 * between calls; the splitter's state lasts for one line. Because lines are cut before quotes are
 * looked at, a quoted field cannot contain a line break.
 */
#include "trajectory/DelimitedText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qnworld::trajectory {
namespace {

// Blanks around fields; a tab is a blank unless it is the delimiter.
bool isBlank(char c, Delimiter delimiter) {
    return c == ' ' || (c == '\t' && delimiter != Delimiter::eTab);
}

char delimiterChar(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::eComma:
            return ',';
        case Delimiter::eSemicolon:
            return ';';
        case Delimiter::eTab:
            return '\t';
        case Delimiter::eSpace:
            return ' ';
    }
    return ',';
}

// Splits a single line, with i_ as the cursor that every helper reads or moves. It holds a view,
// so the line's text must outlive it.
class FieldSplitter {
public:
    FieldSplitter(std::string_view line, Delimiter delimiter)
        : line_(line), delimiter_(delimiter), separator_(delimiterChar(delimiter)) {}

    // Hands each field to `take` with its index; `count` is their number.
    template <class Take>
    bool split(Take&& take, std::size_t& count, std::string& error) {
        // With commas, "1,,2" gives "1", "" and "2", and "1,2," gives a third, empty field, since
        // the loop runs once more after each separator.
        count = 0;
        for (;;) {
            skipBlanks();
            std::string field;
            if (at('"')) {
                if (!quoted(field, error)) return false;
                // With eSpace the blank after the quote is itself the separator, so it is left for
                // the check below: "a" b is two fields, while "a"b is an error.
                if (delimiter_ != Delimiter::eSpace) skipBlanks();
                if (!atEnd() && !atSeparator()) {
                    error = "text after a closing quote";
                    return false;
                }
            } else {
                const std::size_t start = i_;
                while (!atEnd() && !atSeparator()) ++i_;
                // Trailing blanks are trimmed here but inner ones stay: " a b ,c" gives "a b" and
                // "c".
                std::size_t end = i_;
                while (end > start && isBlank(line_[end - 1], delimiter_)) --end;
                field.assign(line_.substr(start, end - start));
            }
            // Fields are handed over as they are found, so a later error in the line comes after
            // the callback has already had the earlier ones.
            take(count++, std::move(field));
            if (delimiter_ == Delimiter::eSpace) {
                // The whole run of blanks is one separator, and a run at the end of the line adds
                // no empty field.
                skipBlanks();
                if (atEnd()) return true;
            } else {
                if (atEnd()) return true;
                ++i_;  // the separator; a field follows it, empty or not
            }
        }
    }

private:
    bool atEnd() const { return i_ >= line_.size(); }
    bool at(char c) const { return !atEnd() && line_[i_] == c; }
    // Reads line_[i_] unchecked, so callers test atEnd() first.
    bool atSeparator() const {
        return delimiter_ == Delimiter::eSpace ? isBlank(line_[i_], delimiter_)
                                               : line_[i_] == separator_;
    }
    void skipBlanks() {
        while (!atEnd() && isBlank(line_[i_], delimiter_)) ++i_;
    }

    bool quoted(std::string& field, std::string& error) {
        ++i_;  // the opening quote
        for (;;) {
            if (atEnd()) {
                error = "a quoted field is not closed";
                return false;
            }
            const char c = line_[i_++];
            if (c != '"') {
                field += c;
            } else if (at('"')) {
                field += '"';
                ++i_;
            } else {
                return true;
            }
        }
    }

    std::string_view line_;
    Delimiter delimiter_;
    char separator_;
    std::size_t i_ = 0;
};

// A byte order mark of UTF-16, or text in it: every character of the
// ASCII range it holds has a zero byte, which no text of ours begins with.
bool looksLikeUtf16(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return true;
    return bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0');
}

}  // namespace

// Only a view of the text is kept; the caller's buffer must outlive this object.
DelimitedLines::DelimitedLines(std::string_view text, Delimiter delimiter)
    : text_(text), delimiter_(delimiter) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
}

bool DelimitedLines::next(std::vector<std::string>& fields, std::string& error, std::size_t keep) {
    fields.clear();
    // Fields from index `keep` on are dropped but still counted, so fieldCount() can exceed
    // fields.size().
    return nextEach(
        [&](std::size_t index, std::string&& field) {
            if (index < keep) fields.push_back(std::move(field));
        },
        error);
}

// `error` is never cleared here, so it must be empty on entry for the caller to tell the end of
// the text from a bad line.
bool DelimitedLines::nextEach(const std::function<void(std::size_t, std::string&&)>& take,
                              std::string& error) {
    fieldCount_ = 0;
    while (position_ < text_.size()) {
        std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(position_, end - position_);
        // Moved on before splitting, so a call after a bad line continues with the next one.
        // Without a final newline this lands one past the size, which the loop condition covers.
        position_ = end + 1;
        // Blank lines count too, which keeps the number equal to the line's place in the file.
        ++lineNumber_;
        // isBlank() does not cover '\r', so it would otherwise stay on the last field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        return FieldSplitter(line, delimiter_).split(take, fieldCount_, error);
    }
    return false;
}

bool readTextFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                  std::string& error) {
    const auto fail = [&](const std::string& reason) {
        error = path + ": cannot read: " + reason;
        return false;
    };
    // Non-blocking, so that a FIFO without writer does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("it is a folder");
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    // Checked before the buffer is allocated, so `maxBytes` also bounds the memory used.
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
        return fail("larger than " + std::to_string(maxBytes) + " bytes");
    bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // read() may return fewer bytes than asked for, hence the loop. It stops at the size taken
    // above, so bytes appended meanwhile are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;  // the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the zero bytes left over when the file shrank.
    bytes.resize(done);
    if (looksLikeUtf16(bytes)) {
        error = path + ": the file looks like UTF-16; save it as UTF-8";
        return false;
    }
    return true;
}

}  // namespace qnworld::trajectory
