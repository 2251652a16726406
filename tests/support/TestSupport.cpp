/*
 * Gives tests scratch folders and small text and file helpers. A TempDir makes its folder when
 * constructed and deletes it when destroyed, so it must outlive the paths handed out from it. The
 * other functions keep no state.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "qnworld/qntools/QNConvert.h"

namespace testsupport {

QNWideString wide(const std::string& utf8) {
    QNWideString out;
    EXPECT_TRUE(qnsdll::QNConvert::UTF8_to_UTF16(utf8, out)) << utf8;
    return out;
}

TempDir::TempDir() {
    // The counter separates folders made within one process, even from several threads; the
    // process number separates programs running side by side.
    static std::atomic<int> made{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "qnworld-test-";
    // Outside a running test there is no test info, and the name then goes without it.
    if (info != nullptr) leaf += std::string(info->test_suite_name()) + "-" + info->name() + "-";
    leaf += std::to_string(::getpid()) + "-" + std::to_string(made++);
    // Names of parameterised tests contain slashes, as in "Sizes/Scan" or "Reads/0", which would
    // otherwise become nested folders.
    for (char& c : leaf) {
        if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / leaf;
    // Process numbers are reused, so an earlier run may have left a folder of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // Tests take permissions away from folders inside to provoke errors;
    // without them back remove_all would leave those folders behind.
    std::error_code ignored;
    // The top folder comes first, since it cannot be listed without its permissions. Errors go to
    // a code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A folder gets its permissions back before the iterator steps into it. Links are skipped
        // because changing permissions would follow them to their targets.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

QNWideString TempDir::file(const std::string& name) const { return wide((path_ / name).string()); }

std::filesystem::path TempDir::folder(const std::string& name) const {
    const std::filesystem::path folder = path_ / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string samplesWithin(const std::string& text, double first, double last) {
    std::string out;
    const std::string sample = "<sample><data_sync value=\"";
    for (std::size_t start = 0; start < text.size();) {
        // Without a final newline the search gives npos, which is cut to the text's length; start
        // then moves past the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end + 1 - start);
        const std::size_t at = line.find(sample);
        // A line that is no sample counts as being at first and so passes. For a sample, stod
        // stops at the closing quote: with limits 10 and 12, a value of 12.5 drops the line.
        const double time =
            at == std::string::npos ? first : std::stod(line.substr(at + sample.size()));
        if (time >= first - 1e-9 && time <= last + 1e-9) out += line;
        start = end + 1;
    }
    return out;
}

}  // namespace testsupport
