#pragma once
// Runs the tool's executable as a child process, so that a run that blocks
// fails its test instead of hanging it, and so that a run can be killed
// mid-way.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace clitest {

struct ChildRun {
    bool finished = false;  // false: killed (timed out, or on purpose)
    int exitCode = -1;
};

// A limit the child runs under: setrlimit's resource and its soft and hard
// value.
struct ResourceLimit {
    int resource;
    rlim_t value;
};

// Starts QNWORLD_CLI_EXECUTABLE with `args`; its stdout and stderr go to
// `outFile` and `errFile`, its stdin is /dev/null; it runs under `limits`,
// in `folder` when one is given. RLIMIT_FSIZE makes writes past that many
// bytes of a file fail (EFBIG), as a disk that fills up would; it holds for
// `errFile` too.
inline pid_t startTool(const std::vector<std::string>& args, const std::string& outFile,
                       const std::string& errFile, const std::vector<ResourceLimit>& limits,
                       const std::string& folder = {}) {
    std::vector<std::string> all = {QNWORLD_CLI_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
        for (const ResourceLimit& limit : limits) {
            if (limit.resource == RLIMIT_FSIZE) ::signal(SIGXFSZ, SIG_IGN);
            const rlimit value{limit.value, limit.value};
            if (::setrlimit(limit.resource, &value) != 0) ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// As above, with writes past `fileSizeLimit` bytes of a file failing when
// it is above 0.
inline pid_t startTool(const std::vector<std::string>& args, const std::string& outFile,
                       const std::string& errFile, rlim_t fileSizeLimit = 0) {
    std::vector<ResourceLimit> limits;
    if (fileSizeLimit > 0) limits.push_back({RLIMIT_FSIZE, fileSizeLimit});
    return startTool(args, outFile, errFile, limits);
}

// Waits for `pid` at most `seconds`, then kills it.
inline ChildRun waitTool(pid_t pid, double seconds) {
    ChildRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.finished = WIFEXITED(status);
    run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
    return run;
}

// Kills `pid` with SIGKILL after `seconds` unless it ended before.
inline ChildRun killToolAfter(pid_t pid, double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ChildRun run;
    run.finished = WIFEXITED(status);
    run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace clitest
