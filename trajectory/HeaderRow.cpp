/*
 * Reads a table's header row field by field and keeps only the names the import may ask for. read
 * starts both maps afresh on each call. The lookups then answer from those maps, with a shared
 * empty value for whatever was not kept.
 */
#include "trajectory/HeaderRow.h"

#include <algorithm>
#include <cctype>

namespace qnworld::trajectory {

std::string lowerAscii(std::string text) {
    // The cast matters for bytes above 127: tolower is undefined for negative values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HeaderRow::read(DelimitedLines& lines, const std::vector<std::string>& wanted,
                     const std::vector<std::size_t>& positions, std::string& error) {
    names_.clear();
    named_.clear();
    // Gives each wanted name an entry, so a name no column bears has an empty list.
    for (const std::string& name : wanted) named_[name];
    const bool any = lines.nextEach(
        [&](std::size_t index, std::string&& field) {
            bool keep = index < kListed ||
                        std::find(positions.begin(), positions.end(), index) != positions.end();
            const auto found = named_.find(lowerAscii(field));
            if (found != named_.end() && found->second.size() < 2) {
                found->second.push_back(index);
                keep = true;
            }
            // Moves the field away, so it must follow the lookup that reads it.
            if (keep) names_[index] = std::move(field);
        },
        error);
    size_ = lines.fieldCount();
    return any;
}

const std::string& HeaderRow::name(std::size_t index) const {
    static const std::string kNone;
    const auto found = names_.find(index);
    return found == names_.end() ? kNone : found->second;
}

const std::vector<std::size_t>& HeaderRow::columnsNamed(const std::string& lowerName) const {
    static const std::vector<std::size_t> kNone;
    const auto found = named_.find(lowerName);
    return found == named_.end() ? kNone : found->second;
}

}  // namespace qnworld::trajectory
