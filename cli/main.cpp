#include <unistd.h>

#include <iostream>
#include <ostream>

#include "cli/App.h"
#include "cli/SignalCleanup.h"
#include "common/DescriptorBuffer.h"

int main(int argc, char** argv) {
    qnworld::app::removeTemporariesOnSignals();
    // Results redirected to a file or a pipe go through a buffer that keeps
    // the reason a write failed; a terminal keeps the ordinary stream, whose
    // lines show as they come.
    if (::isatty(STDOUT_FILENO) == 1)
        return qnworld::app::runApp(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    qnworld::DescriptorBuffer buffer(STDOUT_FILENO, std::size_t{1} << 16);
    std::ostream results(&buffer);
    return qnworld::app::runApp(argc, argv, results, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
