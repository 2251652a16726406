// Runs a fuzz target over committed inputs without libFuzzer:
//   replay_AREA PATH...
// Each PATH is an input file or a folder of them (a missing folder holds
// none). A fault in the target aborts, as it would under the fuzzer; the
// exit status is 1 when no input was found at all, so a misplaced folder
// does not pass for a clean replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return {path};
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(path, ec))
        if (entry.is_regular_file(ec)) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : inputsOf(argv[i])) {
            std::ifstream in(input, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            if (!in.eof() && in.fail()) {
                std::cerr << input.string() << ": cannot read\n";
                return 1;
            }
            std::cout << "replay " << input.string() << std::endl;
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::cout << replayed << " inputs replayed\n";
    if (replayed == 0) {
        std::cerr << "no inputs found\n";
        return 1;
    }
    return 0;
}
