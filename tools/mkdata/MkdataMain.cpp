// mkdata SOURCES OUT [--stamp FILE] [FAMILY...]: generates the game's data from its readable
// sources (see tools/mkdata/Families.h).
#include "tools/mkdata/Families.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return Mkdata::RunMkdata(std::vector<std::string>(argv + 1, argv + argc));
}
