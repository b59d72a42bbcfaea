// Entry point of Zavette Cafe: Gloamtide.
//
// The game's application object does not exist yet: the program starts, finds its
// folder and exits cleanly.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::puts("Zavette Cafe: Gloamtide - the engine is still being built; nothing to play yet.");
    return 0;
}
