// Holds the lock that nodes share a file under, as a Windows node does,
// until a line (or the end) arrives on standard input; prints "locked"
// once it holds it. For the tests of Linux and Windows nodes on one list.
#include <iostream>
#include <string>

#include "tests/support/HeldLock.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    kestran::testing::HeldLock lock(argv[1]);
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
