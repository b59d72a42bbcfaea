// The demo recorder: the recording points of the input dispatch and the outside queries, the
// file services that are recorded and replayed, the demo options and the demo file itself.
#include "engine/app/KestoAppBase.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MersenneTwister.h"
#include "engine/display/D3DTester.h"
#include "engine/display/DDInterface.h"
#include "engine/pak/PakFile.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/PlainFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Kesto {

using namespace Platform;

namespace {

bool IsMouseMessage(uint32_t message)
{
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
}

// A mouse button message as (press, coded click count); false for a plain move.
bool ButtonOf(uint32_t message, bool* press, int* code)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        *press = true, *code = 1;
        return true;
    case WM_LBUTTONUP:
        *press = false, *code = 1;
        return true;
    case WM_LBUTTONDBLCLK:
        *press = true, *code = 2;
        return true;
    case WM_RBUTTONDOWN:
        *press = true, *code = -1;
        return true;
    case WM_RBUTTONUP:
        *press = false, *code = -1;
        return true;
    case WM_RBUTTONDBLCLK:
        *press = true, *code = -2;
        return true;
    case WM_MBUTTONDOWN:
        *press = true, *code = 3;
        return true;
    case WM_MBUTTONUP:
        *press = false, *code = 3;
        return true;
    default:
        return false;
    }
}

// The folder a demo file is written in; the application-data folder does not exist yet for a
// fresh user.
void MakeDemoFolder(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash > 0)
        MakeDirectories(path.substr(0, slash));
}

// A path of the demo files that is not absolute lives in the application-data folder.
std::string InDataFolder(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return path;
    return GetAppDataFolder() + path;
}

} // namespace

bool KestoAppBase::IsDemoRecording() const
{
    return mDemo->recording;
}

bool KestoAppBase::IsDemoPlaying() const
{
    return mDemo->playing;
}

bool KestoAppBase::DemoSyncsHere() const
{
    return !mMainThreadKnown || std::this_thread::get_id() == mMainThreadId;
}

void KestoAppBase::StartDemoRecording(const std::string& path)
{
    mDemo->path = path;
    mDemo->recording = true;
    mDemo->playing = false;
}

void KestoAppBase::StartDemoPlayback(const std::string& path)
{
    mDemo->path = path;
    mDemo->playing = true;
    mDemo->recording = false;
}

bool KestoAppBase::HandleDemoOption(const std::string& option, const std::string& value, bool* usedValue)
{
    *usedValue = false;
    if (option == "-record") {
        mDemo->recording = true;
        mDemo->playing = false;
    } else if (option == "-play") {
        mDemo->playing = true;
        mDemo->recording = false;
    } else if (option == "-demofile") {
        mDemo->path = value;
        *usedValue = true;
    } else if (option == "-recnum") {
        const int n = std::atoi(value.c_str());
        mDemo->numberedRecordCount = n > 0 ? n : 5;
        mDemo->numberedPlayCount = -1;
        mDemo->recording = true;
        mDemo->playing = false;
        *usedValue = true;
    } else if (option == "-playnum") {
        mDemo->numberedPlayCount = std::max(std::atoi(value.c_str()) - 1, 0);
        mDemo->numberedRecordCount = -1;
        mDemo->playing = true;
        mDemo->recording = false;
        *usedValue = true;
    } else {
        return false;
    }
    return true;
}

void KestoAppBase::ParseCommandLine(const std::string& arguments)
{
    // Words split at blanks; a word in double quotes may hold blanks.
    std::vector<std::string> words;
    for (size_t at = 0; at < arguments.size();) {
        if (arguments[at] == ' ') {
            ++at;
            continue;
        }
        if (arguments[at] == '"') {
            const size_t close = arguments.find('"', at + 1);
            const size_t end = close == std::string::npos ? arguments.size() : close;
            words.push_back(arguments.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        const size_t end = std::min(arguments.find(' ', at), arguments.size());
        words.push_back(arguments.substr(at, end - at));
        at = end;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string next = i + 1 < words.size() ? words[i + 1] : std::string();
        if (HandleCommandOption(words[i], next))
            ++i;
    }
}

// ---- Recording points -----------------------------------------------------------------------

void KestoAppBase::DemoWriteTiming()
{
    mDemo->stream.WriteTiming(mUpdateCount);
}

void KestoAppBase::DemoRecordMessage(const DeferredMessage& entry, bool isMain)
{
    if (!mDemo->recording || mShutdown.load())
        return;
    DemoStream& stream = mDemo->stream;
    const uint32_t message = entry.message;
    switch (message) {
    case WM_ACTIVATEAPP:
        if (isMain)
            stream.WriteActivate(mUpdateCount, entry.wParam != 0);
        return;
    case WM_SIZE:
        stream.WriteSize(mUpdateCount, entry.wParam == SIZE_MINIMIZED);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        stream.WriteKey(mUpdateCount, true, int(entry.wParam & 0xFF));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        stream.WriteKey(mUpdateCount, false, int(entry.wParam & 0xFF));
        return;
    case WM_CHAR:
        stream.WriteChar(mUpdateCount, char16_t(entry.wParam));
        return;
    case WM_CLOSE:
        stream.WriteBare(mUpdateCount, DemoCode::Close);
        return;
    case WM_MOUSEWHEEL:
        stream.WriteWheel(mUpdateCount, HighWordSigned(int32_t(entry.wParam)) / 120);
        return;
    default:
        break;
    }
    if (!IsMouseMessage(message) || mCrashed)
        return;
    // Recorded in the game's logical space, as the widgets see the pointer.
    int x = LowWordSigned(entry.lParam);
    int y = HighWordSigned(entry.lParam);
    if (auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get()))
        manager->RemapMouse(x, y);
    stream.WriteMousePosition(mUpdateCount, x, y);
    bool press = false;
    int code = 0;
    if (ButtonOf(message, &press, &code))
        stream.WriteMouseButton(mUpdateCount, press, code);
    if (!mMouseInWindow)
        stream.WriteBare(mUpdateCount, DemoCode::MouseEnter);
}

void KestoAppBase::DemoRecordDisplayMode()
{
    if (mDD)
        mRefreshRate = mDD->GetRefreshRate();
    if (mDemo->recording)
        mDemo->stream.WriteDisplay(mUpdateCount, mWindowed, mRefreshRate);
}

bool KestoAppBase::DemoAllowsLoadHandOver(bool built)
{
    if (!built)
        return false;
    DemoState& demo = *mDemo;
    // Once a close request is handled the stream holds nothing more: the load goes on at once.
    if (demo.closing || !DemoSyncsHere())
        return true;
    if (demo.playing) {
        if (!demo.loadHandOverDue)
            return false;
        demo.loadHandOverDue = false;
        return true;
    }
    if (demo.recording)
        demo.stream.WriteBare(mUpdateCount, DemoCode::LoadingDone);
    return true;
}

bool KestoAppBase::DemoReadCommandHeader(int)
{
    return mDemo->stream.ReadHeader(mUpdateCount);
}

// ---- Outside queries ------------------------------------------------------------------------

bool KestoAppBase::FileExists(const std::string& path)
{
    return RecordedFileTest(path, false);
}

bool KestoAppBase::PlainFileExists(const std::string& path)
{
    return RecordedFileTest(path, true);
}

bool KestoAppBase::RecordedFileTest(const std::string& path, bool plainOnly)
{
    if (mDemo->playing && DemoSyncsHere()) {
        // Once a close request is handled the recording holds no answers any more; the
        // program's own tests then look at the disk, as the recorded run did.
        if (mDemo->closing && !plainOnly)
            return true;
        if (!mDemo->closing) {
            DemoReadCommandHeader();
            mDemo->stream.TakeCommand();
            return mDemo->stream.ReadBit();
        }
    }
    bool exists = false;
    if (plainOnly) {
        exists = Kesto::FileExists(path);
    } else if (PakFile* file = PakOpen(path, "rb")) {
        PakClose(file);
        exists = true;
    }
    if (mDemo->recording && !mDemo->closing && DemoSyncsHere())
        mDemo->stream.WriteFlag(mUpdateCount, DemoCode::FileExists, exists);
    return exists;
}

bool KestoAppBase::ReadFileToBuffer(const std::string& path, std::vector<uint8_t>& data, bool force)
{
    if (mDemo->playing && !force && DemoSyncsHere()) {
        if (mDemo->closing)
            return false;
        DemoReadCommandHeader();
        mDemo->stream.TakeCommand();
        return mDemo->stream.ReadFileRead(&data);
    }
    PakFile* file = PakOpen(path, "rb");
    bool read = false;
    if (file) {
        PakSeek(file, 0, SEEK_END);
        const long length = std::max(PakTell(file), 0L);
        PakSeek(file, 0, SEEK_SET);
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        bytes.resize(PakRead(bytes.data(), 1, bytes.size(), file));
        PakClose(file);
        data = std::move(bytes);
        read = true;
    }
    if (mDemo->recording && !mDemo->closing && !force && DemoSyncsHere())
        mDemo->stream.WriteFileRead(mUpdateCount, read, data);
    return read;
}

bool KestoAppBase::ReadPlainFileToBuffer(const std::string& path, std::vector<uint8_t>& data, size_t maxBytes)
{
    // After a close request nothing is recorded: recording and playback both read the disk.
    const bool synced = !mDemo->closing && DemoSyncsHere();
    data.clear();
    if (mDemo->playing && synced) {
        DemoReadCommandHeader();
        mDemo->stream.TakeCommand();
        const bool read = mDemo->stream.ReadFileRead(&data);
        if (data.size() > maxBytes)
            data.resize(maxBytes);
        return read;
    }
    std::FILE* file = Platform::OpenPlainFile(path, "rb");
    if (file) {
        uint8_t buffer[4096];
        size_t got = 0;
        while (data.size() < maxBytes &&
               (got = std::fread(buffer, 1, std::min(sizeof buffer, maxBytes - data.size()), file)) > 0)
            data.insert(data.end(), buffer, buffer + got);
        std::fclose(file);
    }
    const bool read = file != nullptr;
    if (mDemo->recording && synced)
        mDemo->stream.WriteFileRead(mUpdateCount, read, data);
    return read;
}

void KestoAppBase::DemoSyncBuffer(std::vector<uint8_t>& data)
{
    if (!DemoSyncsHere())
        return;
    if (mDemo->playing) {
        if (mDemo->closing)
            return;
        DemoReadCommandHeader();
        mDemo->stream.TakeCommand();
        data = mDemo->stream.ReadSyncBuffer();
    } else if (mDemo->recording && !mDemo->closing) {
        mDemo->stream.WriteSyncBuffer(mUpdateCount, data);
    }
}

void KestoAppBase::DemoSyncBool(bool& value)
{
    std::vector<uint8_t> data = {uint8_t(value ? 1 : 0)};
    DemoSyncBuffer(data);
    value = !data.empty() && data[0] != 0;
}

void KestoAppBase::DemoSyncString(std::string& text)
{
    Buffer buffer;
    buffer.WriteString(text);
    std::vector<uint8_t> data(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    DemoSyncBuffer(data);
    Buffer back;
    back.SetData(data.data(), data.size());
    text = back.ReadString();
}

void KestoAppBase::StartDemoAtInit()
{
    DemoState& demo = *mDemo;
    if (!demo.recording && !demo.playing)
        return;
    // Updates paced by real time only: the display's refresh must not change what runs.
    mVSyncUpdates = false;
    if (demo.numberedRecordCount >= 0) {
        const std::string prefix = InDataFolder(demo.prefix);
        const int last = FindNumberedDemoFile(prefix, demo.numberedRecordCount, true);
        demo.path = prefix + std::to_string(last + 1) + ".dmo";
    } else if (demo.numberedPlayCount >= 0) {
        const std::string prefix = InDataFolder(demo.prefix);
        const int last = FindNumberedDemoFile(prefix, demo.numberedPlayCount, false);
        demo.path = prefix + std::to_string(last - demo.numberedPlayCount) + ".dmo";
    } else {
        demo.path = InDataFolder(demo.path);
    }
    if (!demo.playing) {
        // Made now, so a crash, which writes the file without allocating, finds it there.
        MakeDemoFolder(demo.path);
        return;
    }
    std::string error;
    if (!ReadDemoFile(error)) {
        // The run cannot be replayed: say so and end with a failure, never as a success.
        demo.playing = false;
        std::fprintf(stderr, "ERROR: %s\n", error.c_str());
        ErrorBoxNarrow(error);
        DoExit(1);
    }
}

namespace {

// The 3D test as a demo sees it: its failure reason, its warning and its new-results notice pass
// through the recording; while a demo plays no test runs.
class DemoSyncedTester : public D3DTester
{
public:
    explicit DemoSyncedTester(KestoAppBase* app) : mApp(app) {}
    void RunTest(const D3DTestMachine& machine, const DeviceFactory& factory) override
    {
        if (!mApp->IsDemoPlaying())
            D3DTester::RunTest(machine, factory);
        mApp->DemoSyncString(mFailureReason);
        mApp->DemoSyncString(mWarning);
        mApp->DemoSyncBool(mNewResultsNotice);
    }

private:
    KestoAppBase* mApp;
};

} // namespace

std::unique_ptr<D3DTester> KestoAppBase::MakeDemoSyncedTester()
{
    return std::make_unique<DemoSyncedTester>(this);
}

namespace {

class DemoHttpRecorder : public HTTPTransferRecorder
{
public:
    explicit DemoHttpRecorder(KestoAppBase* app) : mApp(app) {}
    bool IsRecordingTransfers() const override { return mApp->IsDemoRecording(); }
    bool IsPlayingTransfers() const override { return mApp->IsDemoPlaying(); }
    void RecordTransferResult(int32_t transferId, int32_t result, const std::string& body) override
    {
        mApp->DemoRecordHttpResult(transferId, result, body);
    }
    bool TakeTransferResult(int32_t transferId, int32_t* result, std::string* body) override
    {
        return mApp->DemoTakeHttpResult(transferId, result, body);
    }

private:
    KestoAppBase* mApp;
};

} // namespace

std::unique_ptr<HTTPTransferRecorder> KestoAppBase::MakeDemoHttpRecorder()
{
    return std::make_unique<DemoHttpRecorder>(this);
}

void KestoAppBase::DemoRecordHttpResult(int32_t transferId, int32_t result, const std::string& body)
{
    if (mDemo->recording && !mDemo->closing && DemoSyncsHere())
        mDemo->stream.WriteHttp(mUpdateCount, uint32_t(transferId), result, body);
}

bool KestoAppBase::DemoTakeHttpResult(int32_t transferId, int32_t* result, std::string* body)
{
    DemoStream& stream = mDemo->stream;
    if (!mDemo->playing || mDemo->closing || !DemoSyncsHere())
        return false;
    if (stream.IsHeaderPending() && stream.IsExhausted())
        return false;
    if (!DemoReadCommandHeader() || stream.IsShort() || stream.GetCode() != int(DemoCode::Http))
        return false;
    // The answer of another transfer stays for that one.
    const int64_t payload = stream.GetBuffer().GetReadPosition();
    uint32_t recordedId = 0;
    int recordedResult = 0;
    std::string recordedBody;
    stream.ReadHttp(&recordedId, &recordedResult, &recordedBody);
    if (int32_t(recordedId) != transferId) {
        stream.GetBuffer().SetReadPosition(payload);
        return false;
    }
    stream.TakeCommand();
    *result = recordedResult;
    *body = std::move(recordedBody);
    return true;
}

// ---- The demo file --------------------------------------------------------------------------

bool KestoAppBase::WriteDemoFile()
{
    if (!mDemo->recording)
        return true;
    // The stream ends with a filler at the last update, so playback runs as far as the
    // recording did rather than stopping at its last input.
    if (mDemo->stream.GetLastCommandUpdate() < mUpdateCount)
        mDemo->stream.WriteBare(mUpdateCount, DemoCode::Filler);
    DemoFile file;
    file.seed = mRandomSeed;
    file.productVersion = mProductVersion;
    file.markers = mDemo->markers;
    file.updateCount = mUpdateCount;
    file.stream = mDemo->stream.GetBytes();
    // The folder was made when the recording started; it may have gone since. A recording
    // that cannot be written is never lost silently.
    const std::string& path = mDemo->path;
    MakeDemoFolder(path);
    if (file.Write(path))
        return true;
    std::fprintf(stderr, "ERROR: cannot write the demo file %s\n", path.c_str());
    return false;
}

bool KestoAppBase::FinishDemoRecording()
{
    if (!mDemo->recording)
        return true;
    const bool written = WriteDemoFile();
    // Written once: the destructor has nothing left to write.
    mDemo->recording = false;
    return written;
}

bool KestoAppBase::ReadDemoFile(std::string& error)
{
    DemoFile file;
    if (!DemoFile::Read(mDemo->path, mProductVersion, &file, &error))
        return false;
    mRandomSeed = file.seed;
    SeedRandom(mRandomSeed);
    mDemo->markers = file.markers;
    mDemo->recordedUpdates = file.updateCount;
    mDemo->stream = DemoStream(file.stream);
    return true;
}

} // namespace Kesto
