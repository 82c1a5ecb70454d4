// Holds the lock that nodes share a file under, as a Windows node does,
// until a line (or the end) arrives on standard input; prints "locked"
// once it holds it. With "shared" after the file, holds the lock a node
// scans the list under instead. For the tests of Linux and Windows nodes
// on one list.
#include <iostream>
#include <string>

#include "tests/support/HeldLock.h"

int main(int argc, char** argv) {
    using kestran::testing::HeldLock;
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "shared")) return 2;
    HeldLock lock(argv[1], argc == 3 ? HeldLock::Mode::Shared : HeldLock::Mode::Exclusive);
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
