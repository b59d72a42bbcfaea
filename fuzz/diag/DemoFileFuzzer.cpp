// Reads a demo file and plays its whole command stream the way the player reads it, taking
// every payload by its code. A file that reads must write back to the same header, and no
// stream may make the reader loop without consuming bits.
#include "engine/diag/DemoFile.h"
#include "engine/diag/DemoStream.h"

#include <cstdint>
#include <cstdlib>

// Parses the bytes into a demo file, serializes it and parses the result again to compare markers,
// stream and update count, then walks the first file's command stream. Each command goes through
// the same order: header, take, then the payload its short or long code calls for, so the next
// header is read from where that payload ended. A broken expectation aborts, which libFuzzer
// reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kesto::DemoFile file;
    std::string error;
    if (!Kesto::DemoFile::Parse(data, size, "1.0", &file, &error)) {
        // A refused input is normal, but it must come with a message: false with an empty error
        // aborts.
        if (error.empty())
            std::abort();
        return 0;
    }
    Kesto::DemoFile again;
    const std::vector<uint8_t> bytes = file.Serialize();
    if (!Kesto::DemoFile::Parse(bytes.data(), bytes.size(), "1.0", &again, &error) ||
        again.markers != file.markers || again.stream != file.stream || again.updateCount != file.updateCount)
        std::abort();

    Kesto::DemoStream stream(file.stream);
    int32_t update = 0;
    std::vector<uint8_t> scratch;
    int64_t before = stream.GetBuffer().GetReadPosition();
    while (!stream.IsExhausted()) {
        // On false no command is taken: update moves to the last command's update and the header
        // is asked for again. The continue leaves before unchanged, so the next position check
        // spans this read too.
        if (!stream.ReadHeader(update)) {
            update = stream.GetLastCommandUpdate();
            continue;
        }
        stream.TakeCommand();
        using Kesto::DemoCode;
        // Short and long commands have separate code enums, so the form is settled before the code
        // is compared.
        if (stream.IsShort()) {
            if (stream.GetCode() == int(Kesto::DemoShortCode::MouseMove)) {
                stream.ReadMouseShort();
            } else {
                bool press = false;
                int code = 0;
                stream.ReadMouseButton(&press, &code);
            }
        } else {
            switch (DemoCode(stream.GetCode())) {
            case DemoCode::MouseMove:
                stream.ReadMouseLong();
                break;
            case DemoCode::Activate:
            case DemoCode::RegistryWrite:
            case DemoCode::FileExists:
                stream.ReadBit();
                break;
            case DemoCode::Size:
                stream.ReadBoolByte();
                break;
            case DemoCode::KeyDown:
            case DemoCode::KeyUp:
                stream.ReadKey();
                break;
            case DemoCode::Char:
                stream.ReadChar();
                break;
            case DemoCode::Wheel:
                stream.ReadWheel();
                break;
            case DemoCode::Display: {
                bool windowed = false;
                int rate = 0;
                stream.ReadDisplay(&windowed, &rate);
                break;
            }
            case DemoCode::RegistryRead:
                // 16 is the size limit passed in: 16 bytes of data pass, 17 abort.
                if (stream.ReadRegistryValue(16).data.size() > 16)
                    std::abort();
                break;
            case DemoCode::ReadFile:
                stream.ReadFileRead(&scratch);
                break;
            case DemoCode::SyncBuffer:
                stream.ReadSyncBuffer();
                break;
            case DemoCode::Http: {
                uint32_t id = 0;
                int result = 0;
                std::string body;
                stream.ReadHttp(&id, &result, &body);
                break;
            }
            // A code without a case reads no payload, so its header alone must have moved the
            // position.
            default:
                break;
            }
        }
        // Every command takes at least its header's bits.
        if (stream.GetBuffer().GetReadPosition() <= before)
            std::abort();
        // With before at 40, a command ending at 40 aborts and one ending at 41 passes.
        before = stream.GetBuffer().GetReadPosition();
    }
    return 0;
}
