#include <iostream>
#include <string>
#include <vector>

#include "tools/pak/PakTool.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunPakTool(arguments, std::cout, std::cerr);
}
