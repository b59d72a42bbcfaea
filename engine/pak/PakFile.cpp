/*
 * Routes each stream operation to the registered archive layer, or to PlainStream when there is
 * none. The choice is made anew on every call and is not stored in the record. PakOpen also
 * reports the path and mode to an optional observer before opening.
 */
#include "engine/pak/PakFile.h"

#include "engine/pak/PakInterfaceBase.h"
#include "engine/pak/PlainStream.h"
#include "platform/PakRegistration.h"

#include <atomic>
#include <mutex>

// The archive layer itself lives outside the engine namespace; its helpers live inside.
using namespace Kesto;

PakInterfaceBase* GetPakInterface()
{
    // static_cast checks nothing at run time, so what is registered must really be a
    // PakInterfaceBase.
    return static_cast<PakInterfaceBase*>(Platform::LoadPakRegistration());
}

namespace {

std::mutex gObserverMutex;
PakOpenObserver gObserver;
// Spares every open the lock while nothing watches.
std::atomic<bool> gObserved{false};

} // namespace

void SetPakOpenObserver(PakOpenObserver observer)
{
    std::lock_guard lock(gObserverMutex);
    gObserver = std::move(observer);
    // Set under the mutex together with gObserver; an empty function converts to false and turns
    // the reporting off.
    gObserved.store(static_cast<bool>(gObserver));
}

PakFile* PakOpen(const std::string& path, const std::string& mode)
{
    if (gObserved.load()) {
        // The observer runs with this mutex held, so it must not call PakOpen or
        // SetPakOpenObserver itself. gObserver is tested again because it may have been emptied
        // since the flag was read.
        std::lock_guard lock(gObserverMutex);
        if (gObserver)
            gObserver(path, mode);
    }
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->OpenFile(path, mode);
    return PlainStream::Open(path, mode);
}

int PakClose(PakFile* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->CloseFile(file);
    return PlainStream::Close(file);
}

int PakSeek(PakFile* file, long offset, int origin)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->Seek(file, offset, origin);
    return PlainStream::Seek(file, offset, origin);
}

long PakTell(PakFile* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->Tell(file);
    return PlainStream::Tell(file);
}

size_t PakRead(void* destination, size_t elementSize, size_t count, PakFile* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->Read(destination, elementSize, count, file);
    return PlainStream::Read(destination, elementSize, count, file);
}

char16_t PakGetWideChar(PakFile* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->GetWideChar(file);
    return PlainStream::GetWideChar(file);
}

int PakAtEnd(PakFile* file)
{
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->AtEnd(file);
    return PlainStream::AtEnd(file);
}
