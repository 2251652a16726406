#include <unistd.h>

#include <iostream>

#include "cli/App.h"

int main(int argc, char** argv) {
    return qnworld::app::runApp(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
