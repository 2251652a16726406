#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qnworld::trajectory {

enum class Delimiter { eComma, eSemicolon, eTab, eSpace };

// Lines of delimited text (a CSV file, say), split into fields one line at
// a time. Lines end in "\n" or "\r\n"; a UTF-8 byte order mark at the start
// and lines that hold only blanks are passed over. A field may be enclosed
// in double quotes, which then may hold the delimiter and "" for one quote;
// blanks around a field are dropped. With eSpace any run of blanks and tabs
// separates two fields; with the others each delimiter does, so "1,,2" has
// an empty second field.
class DelimitedLines {
public:
    DelimitedLines(std::string_view text, Delimiter delimiter);

    // The fields of the next line that is not blank; false at the end of the
    // text, or with `error` set when the line has a quote that is not closed
    // or text after a closing quote.
    // With `keep`, only the first `keep` fields are held, so that a line of
    // any width costs memory for those alone; fieldCount() has them all.
    bool next(std::vector<std::string>& fields, std::string& error, std::size_t keep = SIZE_MAX);
    // As next(), each field handed to `take` with its index instead of held.
    bool nextEach(const std::function<void(std::size_t, std::string&&)>& take, std::string& error);
    // Fields of the line that next() or nextEach() returned last.
    std::size_t fieldCount() const { return fieldCount_; }
    // Number of the line that next() returned last, counting from 1.
    long lineNumber() const { return lineNumber_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    Delimiter delimiter_;
    long lineNumber_ = 0;
    std::size_t fieldCount_ = 0;
};

// Reads a whole file of at most `maxBytes` into `bytes`. Only a regular
// file is read (a FIFO or device is refused without blocking), and only as
// UTF-8: a file in UTF-16 is refused with a hint to save it as UTF-8. False
// with `error` naming the file and the reason.
bool readTextFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                  std::string& error);

}  // namespace qnworld::trajectory
