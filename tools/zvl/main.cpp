// zvl: the command-line tool for ZARVELIN data files (see cli.h).
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    zvl::tool::Streams io{std::cin, std::cout, std::cerr};
    const int status = zvl::tool::RunZvl(arguments, io);
    std::cout.flush();
    return status;
}
