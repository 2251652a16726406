// Every option and positional of every command that takes a value refuses
// an empty one (an empty value would else pass for the option not given):
// a usage error in one line naming the command and the option, before the
// command does anything. The options are read from each command's --help,
// so an option added later is covered without a change here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Usage {
    std::vector<std::string> positionals;              // required ones, by name
    std::vector<std::pair<std::string, int>> options;  // name, values it takes
};

Usage usageOf(const std::string& command) {
    const clitest::RunResult help = clitest::runTool({command, "--help"});
    Usage usage;
    std::istringstream lines(help.out);
    const std::regex usageLine("^Usage: qnworld \\S+ \\[OPTIONS\\](.*)$");
    // "  -o,--output OUT ...", "  --pps START STOP x 2 ...": an option and
    // its type; a flag shows no type, or its Excludes/Needs list.
    const std::regex optionLine("^  (?:-\\w,)?(--[\\w-]+) ([A-Z][^ ]*)( [A-Z]+ x (\\d+))?");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, usageLine)) {
            std::istringstream names(m[1].str());
            for (std::string name; names >> name;)
                if (name.front() != '[')
                    usage.positionals.push_back(name.substr(0, name.find('.')));
        } else if (std::regex_search(line, m, optionLine) && m[2] != "Excludes:" &&
                   m[2] != "Needs:") {
            usage.options.emplace_back(m[1].str(), m[4].matched ? std::stoi(m[4].str()) : 1);
        }
    }
    return usage;
}

// The command line `command` with each required positional given and
// `option` (an option, or a positional's name) given `count` empty values.
std::vector<std::string> withEmpty(const std::string& command, const Usage& usage,
                                   const std::string& option, int count) {
    std::vector<std::string> args = {command};
    for (const std::string& positional : usage.positionals)
        args.push_back(positional == option ? "" : "in.qns");
    if (command == "trajectory" && option != "--output") {
        args.push_back("-o");
        args.push_back("out.user.qnpos");
    }
    if (option.rfind("--", 0) == 0) {
        args.push_back(option);
        for (int i = 0; i < count; ++i) args.push_back("");
    }
    return args;
}

TEST(EmptyValues, EveryValueOfEveryCommandRefusesEmptyText) {
    testsupport::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    for (const std::string command :
         {"simulate", "georef", "level", "enc", "info", "demo", "trajectory"}) {
        const Usage usage = usageOf(command);
        ASSERT_FALSE(usage.options.empty() && usage.positionals.empty()) << command;
        if (std::string(command) == "georef") {
            // The help text was read as meant.
            const std::vector<std::pair<std::string, int>> some = {
                {"--output", 1}, {"--report", 1}, {"--sensors", 1}, {"--crs", 1}};
            for (const auto& option : some)
                EXPECT_NE(std::find(usage.options.begin(), usage.options.end(), option),
                          usage.options.end())
                    << option.first;
            EXPECT_EQ(usage.positionals, std::vector<std::string>{"SCAN"});
        }
        std::vector<std::pair<std::string, int>> values = usage.options;
        for (const std::string& positional : usage.positionals) values.emplace_back(positional, 1);
        for (const auto& [option, count] : values) {
            // The text between a part's name and ".enc": empty is a value.
            if (option == "--suffix") continue;
            const std::vector<std::string> args = withEmpty(command, usage, option, count);
            const clitest::RunResult r = clitest::runTool(args);
            EXPECT_EQ(r.exitCode, 2) << command << " " << option << ": " << r.err;
            ASSERT_EQ(r.errLines().size(), 1u) << command << " " << option << ": " << r.err;
            EXPECT_EQ(r.err.rfind("qnworld " + command + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
            EXPECT_TRUE(fs::is_empty(dir.path())) << command << " " << option << " wrote a file";
        }
    }
    fs::current_path(previous);
}

}  // namespace
