/*
 * Hands the arguments after the program name to RunPakTool with the standard streams.
 */
#include "tools/pak/PakTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunPakTool(arguments, std::cout, std::cerr);
}
