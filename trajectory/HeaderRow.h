#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "trajectory/DelimitedText.h"

namespace qnworld::trajectory {

// A table's header row as the import needs it, held in memory that does
// not grow with the row's width: the first kListed names (for messages),
// the names of the columns chosen by position, and for each name chosen
// (compared without regard to ASCII case) the first two columns bearing it.
class HeaderRow {
public:
    static constexpr std::size_t kListed = 12;

    // Reads the next line of `lines` as the header row. `wanted` are the
    // chosen names in lower case, `positions` the chosen columns from 0.
    // False at the end of the text, or with `error` as DelimitedLines::next.
    bool read(DelimitedLines& lines, const std::vector<std::string>& wanted,
              const std::vector<std::size_t>& positions, std::string& error);

    std::size_t size() const { return size_; }
    // The name of a column kept (one listed, chosen or named); empty otherwise.
    const std::string& name(std::size_t index) const;
    // The first two columns named `lowerName` (one of `wanted`), in order.
    const std::vector<std::size_t>& columnsNamed(const std::string& lowerName) const;

private:
    std::size_t size_ = 0;
    std::map<std::size_t, std::string> names_;
    std::map<std::string, std::vector<std::size_t>> named_;
};

// ASCII letters in lower case, other bytes as they are.
std::string lowerAscii(std::string text);

}  // namespace qnworld::trajectory
