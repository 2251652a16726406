#include "cli/App.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchCommand.h"
#include "cli/BatchMergeCommand.h"
#include "cli/BatchPlanCommand.h"
#include "cli/DemoCommand.h"
#include "cli/EncCommand.h"
#include "cli/ExitCode.h"
#include "cli/GeorefCommand.h"
#include "cli/InfoCommand.h"
#include "cli/LevelCommand.h"
#include "cli/SimulateCommand.h"
#include "cli/TrajectoryCommand.h"
#include "common/DescriptorBuffer.h"
#include "common/PrintableText.h"

namespace qnworld::app {

namespace {

// Flushes the results. When that fails and `report` is set, says so in
// one line, with the reason when the stream keeps one (main's buffer does):
// results redirected to a full disk must not pass for a success.
bool flushResults(std::ostream& out, std::ostream& err, bool report) {
    // The stream's state after the flush is what counts, so a write that failed earlier and left
    // the stream bad is reported here too.
    if (out.flush()) return true;
    if (!report) return false;
    // The cast gives null for a stream on some other kind of buffer, such as a string stream; the
    // message then goes out without a reason.
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
    err << "qnworld: cannot write the results to standard output";
    if (buffer != nullptr && buffer->error() != 0) err << ": " << std::strerror(buffer->error());
    err << '\n' << std::flush;
    return false;
}

// One line, "qnworld [COMMAND]: what is wrong (see ... --help)", like every
// other message of the tool; an unknown command is named as such rather
// than reported as a missing one.
std::string usageErrorLine(const CLI::App& app, int argc, const char* const* argv,
                           const CLI::ParseError& e) {
    // Without an argument this lists the subcommands met on the command line, not those defined.
    // It is empty when parsing stopped before recognising one, and the line then starts with plain
    // "qnworld".
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    const std::string command = parsed.empty() ? "qnworld" : "qnworld " + parsed.back()->get_name();
    std::string what = e.what();
    // A first argument that starts with '-' is an option, so CLI11's own text stays. For `qnworld
    // foo` the text becomes "unknown command foo (commands: simulate, georef, ...)".
    if (parsed.empty() && argc > 1 && argv[1][0] != '-') {
        std::string names;
        // An empty filter function selects every defined subcommand, so the list follows the
        // add_subcommand calls and needs no upkeep here.
        for (const CLI::App* sub : app.get_subcommands(std::function<bool(const CLI::App*)>{}))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        what = std::string("unknown command ") + argv[1] + " (commands: " + names + ")";
    }
    return command + ": " + what + " (see " + command + " --help)";
}

// The options of every command, bound by the command's registration.
struct CommandArgs {
    SimulateArgs simulate;
    GeorefArgs georef;
    LevelArgs level;
    EncArgs enc;
    InfoArgs info;
    DemoArgs demo;
    TrajectoryArgs trajectory;
    BatchPlanArgs batchPlan;
    BatchArgs batch;
    BatchMergeArgs batchMerge;
};

// A command as registered, and how it runs once it was given.
struct Command {
    CLI::App* given;
    std::function<int(Console&)> run;
};

// The commands in the order --help lists them.
std::vector<Command> addCommands(CLI::App& app, CommandArgs& a) {
    return {
        {addSimulateCommand(app, a.simulate),
         [&a](Console& c) { return runSimulate(a.simulate, c); }},
        {addGeorefCommand(app, a.georef), [&a](Console& c) { return runGeoref(a.georef, c); }},
        {addLevelCommand(app, a.level), [&a](Console& c) { return runLevel(a.level, c); }},
        {addEncCommand(app, a.enc), [&a](Console& c) { return runEnc(a.enc, c); }},
        {addInfoCommand(app, a.info), [&a](Console& c) { return runInfo(a.info, c); }},
        {addDemoCommand(app, a.demo), [&a](Console& c) { return runDemo(a.demo, c); }},
        {addTrajectoryCommand(app, a.trajectory),
         [&a](Console& c) { return runTrajectory(a.trajectory, c); }},
        {addBatchPlanCommand(app, a.batchPlan),
         [&a](Console& c) { return runBatchPlan(a.batchPlan, c); }},
        {addBatchCommand(app, a.batch), [&a](Console& c) { return runBatch(a.batch, c); }},
        {addBatchMergeCommand(app, a.batchMerge),
         [&a](Console& c) { return runBatchMerge(a.batchMerge, c); }},
    };
}

// The exit code when the command line ends the run before any command:
// help and version are successes; every other parse error is a usage error,
// whatever code CLI11 attaches to it. None when a command is to run.
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return flushResults(out, err, true) ? eExitOk : eExitDataError;
        }
        err << usageErrorLine(app, argc, argv, e) << '\n' << std::flush;
        return eExitUsage;
    }
    return std::nullopt;
}

// The command line's options whose empty text is a value of its own; every
// other option that takes a value refuses an empty one, which would else
// pass for an option not given.
bool takesEmptyText(const CLI::Option& option) { return option.get_name() == "--suffix"; }

// "qnworld COMMAND: OPTION needs a value, and an empty one was given" for
// the first option of the given command that got an empty value; else
// empty.
std::string emptyValueLine(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands()) {
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_type_size_max() == 0 || takesEmptyText(*option)) continue;
            for (const std::string& value : option->results()) {
                if (!value.empty()) continue;
                return "qnworld " + command->get_name() + ": " + option->get_name() +
                       " needs a value, and an empty one was given";
            }
        }
    }
    return {};
}

// "qnworld COMMAND: not enough memory for FILE, FILE": the files the
// command was given as its arguments, the ones whose size the memory
// follows.
std::string outOfMemoryLine(const CLI::App& command) {
    std::string files;
    for (const CLI::Option* option : command.get_options()) {
        if (option->nonpositional()) continue;
        for (const std::string& file : option->results())
            files += (files.empty() ? "" : ", ") + printableText(file);
    }
    return "qnworld " + command.get_name() + ": not enough memory" +
           (files.empty() ? std::string() : " for " + files);
}

int runGivenCommand(const std::vector<Command>& commands, Console& console) {
    for (const Command& command : commands) {
        if (!*command.given) continue;
        try {
            return command.run(console);
        } catch (const std::bad_alloc&) {
            console.finishProgress();
            console.message(outOfMemoryLine(*command.given));
            return eExitDataError;
        }
    }
    return eExitUsage;
}

}  // namespace

int runApp(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    CLI::App app{
        "qnworld: world coordinates for profiler scans from a moving platform, "
        "level registration and encoder export",
        "qnworld"};
    app.set_version_flag("--version", "qnworld " QNWORLD_VERSION);
    app.require_subcommand(1);
    app.footer("Exit codes: 0 success, 1 data or I/O error, 2 usage error.");
    CommandArgs args;
    const std::vector<Command> commands = addCommands(app, args);
    if (const std::optional<int> code = parseCommandLine(app, argc, argv, out, err)) return *code;
    if (const std::string line = emptyValueLine(app); !line.empty()) {
        err << line << '\n' << std::flush;
        return eExitUsage;
    }

    Console console(out, err, errIsTerminal);
    int code = runGivenCommand(commands, console);
    if (!flushResults(out, err, code == eExitOk) && code == eExitOk) code = eExitDataError;
    return code;
}

}  // namespace qnworld::app
