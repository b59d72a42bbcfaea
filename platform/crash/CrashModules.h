#pragma once
// Which loaded file holds a code address, read from /proc/self/maps without allocating, so it
// can run inside a signal handler. Modules are numbered as the crash report names them: the
// program itself is 1, the shared libraries 2, 3... in the order of their first mapping.
#include <cstddef>
#include <cstdint>

namespace Kesto::Platform {

struct CrashModule
{
    char path[512] = {};
    const char* fileName = path; // the text after the path's last '/'
    uint32_t number = 0;
    // What to subtract from a run-time address to get the address the linker gave it (the
    // addresses of the map file).
    uintptr_t bias = 0;
};

// Remembers the program's own path; the crash handler's installation calls it.
void RememberProgramPath();
// The program's path ("" before RememberProgramPath or when it cannot be read).
const char* ProgramPath();

// False when the address lies in no mapped file.
bool FindCrashModule(uintptr_t address, CrashModule* module);

// True when size bytes at address lie in one readable and writable mapping.
bool IsWritableMemory(uintptr_t address, size_t size);

} // namespace Kesto::Platform
