/*
 * Turns a recording into the bytes of a demo file and back, finds numbered recordings on disk, and
 * works out which update a playback jump aims at. Serialize and Parse mirror each other field by
 * field, so a change to the layout must be made in both. Write wraps Serialize and Read wraps
 * Parse, adding just the file access. Both jump functions count back from the recorded update
 * count and turn time into updates with the milliseconds per update.
 */
#include "engine/diag/DemoFile.h"

#include "engine/core/Buffer.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/PlainFile.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace Kesto {

namespace {

const char* const kInvalid = "Invalid demo file.";

void PutLong(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Reads little-endian fields from a byte range; bytes past the end read as 0 and are counted
// as missing.
class FieldReader
{
public:
    FieldReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    uint32_t Long() { return uint32_t(Take(4)); }
    uint16_t Short() { return uint16_t(Take(2)); }
    // Copies at most the bytes that are left, so a length read from a damaged file cannot run past
    // the range. The result may therefore be shorter than asked.
    std::string Text(size_t length)
    {
        const size_t available = std::min(length, Left());
        std::string text(reinterpret_cast<const char*>(mData + mAt), available);
        mAt += available;
        return text;
    }
    size_t Left() const { return mSize - mAt; }
    size_t At() const { return mAt; }

private:
    // The first byte lands in the lowest 8 bits: 78 EF BE 42 gives 0x42BEEF78, which is kMagic. At
    // the end of the range the loop stops and the remaining high bytes stay 0, so callers that
    // must tell a short file from a real 0 check Left() first.
    uint64_t Take(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count && mAt < mSize; ++i)
            value |= uint64_t(mData[mAt++]) << (8 * i);
        return value;
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

} // namespace

std::vector<uint8_t> DemoFile::Serialize() const
{
    std::vector<uint8_t> out;
    PutLong(out, kMagic);
    PutLong(out, version);
    PutLong(out, seed);
    // The length goes into two bytes, so the text is cut to what they can express; otherwise
    // length and text would disagree and shift every later field.
    const size_t textLength = std::min<size_t>(productVersion.size(), 0xFFFF);
    out.push_back(uint8_t(textLength));
    out.push_back(uint8_t(textLength >> 8));
    out.insert(out.end(), productVersion.begin(), productVersion.begin() + textLength);
    if (version >= 2) {
        // The markers are built in a block of their own because its byte length stands in front of
        // it and is not known until the last name is written.
        Buffer block;
        block.WriteLong(uint32_t(markers.size()));
        for (const DemoMarker& marker : markers) {
            block.WriteString(marker.name);
            block.WriteLong(uint32_t(marker.update));
        }
        PutLong(out, uint32_t(block.GetDataLength()));
        if (block.GetData() != nullptr)
            out.insert(out.end(), block.GetData(), block.GetData() + block.GetDataLength());
    }
    PutLong(out, uint32_t(updateCount));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Fills a local DemoFile and moves it to out as the last step, so a failed parse leaves out as it
// was. Both out and error must point to objects. The product version is compared before the
// markers and the stream are looked at, so a file of another version gets the version message even
// when the rest is damaged.
bool DemoFile::Parse(const uint8_t* data, size_t size, const std::string& expectedVersion, DemoFile* out,
                     std::string* error)
{
    FieldReader reader(data, size);
    DemoFile file;
    if (reader.Left() < 4 || reader.Long() != kMagic) {
        *error = kInvalid;
        return false;
    }
    file.version = reader.Long();
    file.seed = reader.Long();
    const size_t textLength = std::min<size_t>(reader.Short(), kMaxVersionText);
    file.productVersion = reader.Text(textLength);
    if (file.productVersion != expectedVersion) {
        *error = "This demo file appears to be for '" + file.productVersion + "'";
        return false;
    }

    if (file.version >= 2) {
        // Read as signed, so 0xFFFFFFFF becomes -1 and fails the check below instead of passing as
        // a huge size.
        const int64_t blockLength = int32_t(reader.Long());
        // The block must leave room for what follows it; a negative length is no block at all.
        if (blockLength < 0 || blockLength >= int64_t(reader.Left())) {
            *error = kInvalid;
            return false;
        }
        Buffer block;
        block.SetData(data + reader.At(), size_t(blockLength));
        // The block has its own read position, so the outer reader must be moved past it here. The
        // returned text is dropped; without this call the update count would be read from the
        // marker bytes.
        reader.Text(size_t(blockLength));
        const int64_t count = int32_t(block.ReadLong());
        int64_t read = 0;
        // The count comes from the file, so the end of the block also stops the loop. A count of 5
        // with three markers present ends with read at 3 and is refused below, as is a negative
        // count, for which nothing is read.
        while (read < count && !block.AtEnd()) {
            DemoMarker marker;
            marker.name = block.ReadString();
            marker.update = int32_t(block.ReadLong());
            file.markers.push_back(std::move(marker));
            ++read;
        }
        if (read != count) {
            *error = kInvalid;
            return false;
        }
    }

    // Taken before the read, since a cut field would come back as a number with zero bytes in it.
    // At least one stream byte must follow the count.
    const bool countComplete = reader.Left() >= 4;
    file.updateCount = int32_t(reader.Long());
    if (!countComplete || reader.Left() == 0) {
        *error = kInvalid;
        return false;
    }
    file.stream.assign(data + reader.At(), data + size);
    *out = std::move(file);
    return true;
}

bool DemoFile::Write(const std::string& path) const
{
    // Written aside and renamed: a failed write (a full disk) leaves no empty or cut file.
    const std::vector<uint8_t> bytes = Serialize();
    return Platform::WriteFileAtomically(Platform::ResolvePlainPath(path), bytes.data(), bytes.size());
}

bool DemoFile::Read(const std::string& path, const std::string& expectedVersion, DemoFile* out,
                    std::string* error)
{
    std::FILE* file = Platform::OpenPlainFile(path, "rb");
    if (file == nullptr) {
        *error = "Demo file not found: " + path;
        return false;
    }
    // An empty file leaves this vector empty; Parse then finds fewer than 4 bytes and reports an
    // invalid file.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return Parse(bytes.data(), bytes.size(), expectedVersion, out, error);
}

int FindNumberedDemoFile(const std::string& pathPrefix, int count, bool deleteOldest)
{
    // The recordings live where they are written: the folder part of the prefix.
    const std::string native = Platform::NativePath(pathPrefix);
    const size_t slash = native.rfind('/');
    // The folder keeps its trailing slash, so stem and number can be appended to it directly.
    // Without a slash the current folder is listed and the file name is used alone.
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    const std::string stem = slash == std::string::npos ? native : native.substr(slash + 1);
    const std::string suffix = ".dmo";

    const auto entries = Platform::ListDirectory(folder);
    if (!entries)
        return 0;
    std::set<int> numbers;
    for (const Platform::DirectoryEntry& entry : *entries) {
        const std::string& name = entry.mName;
        // The name must be longer than stem and suffix together, which guarantees at least one
        // character between them for the digit test.
        if (name.size() <= stem.size() + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(stem.size(), name.size() - stem.size() - suffix.size());
        // Nine digits are at most 999999999, which fits an int, so std::stoi below cannot throw
        // for range.
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.insert(std::stoi(digits));
    }
    if (numbers.empty())
        return 0;
    // With 3, 4 and 7 present and a count of 3, the file numbered 3 is removed and 7 is returned.
    // The answer comes from the set gathered before the removal.
    if (int(numbers.size()) >= count && deleteOldest) {
        const std::string oldest = (slash == std::string::npos ? std::string() : folder) + stem +
                                   std::to_string(*numbers.begin()) + suffix;
        Platform::RemoveFile(oldest);
    }
    return *numbers.rbegin();
}

// Each colon multiplies the sum so far by 60: "1:02:03" goes 1, then 1 * 60 + 2 = 62, then 62 * 60
// + 3 = 3723. A part without digits counts as 0.
int32_t ParseDemoJumpSeconds(const std::string& text)
{
    int64_t seconds = 0;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        const std::string part =
            text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        int64_t value = 0;
        size_t i = 0;
        while (i < part.size() && part[i] == ' ')
            ++i;
        const bool negative = i < part.size() && part[i] == '-';
        if (i < part.size() && (part[i] == '-' || part[i] == '+'))
            ++i;
        // Stops taking digits once the value reaches 1000000000, so it stays below ten thousand
        // million and cannot overflow 64 bits.
        for (; i < part.size() && part[i] >= '0' && part[i] <= '9' && value < 1000000000; ++i)
            value = value * 10 + (part[i] - '0');
        // Clamped after every part, so any number of parts keeps the sum within int32_t for the
        // cast at the end.
        seconds = std::clamp<int64_t>(seconds * 60 + (negative ? -value : value), -1000000000, 1000000000);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return int32_t(seconds);
}

int32_t DemoJumpTargetForTime(const std::string& text, int32_t recordedUpdates, int32_t updateStep)
{
    const int64_t seconds = ParseDemoJumpSeconds(text);
    const int64_t step = std::max(1, updateStep);
    // One second more than the text says is taken off. For "1:30" with 20000 recorded updates and
    // a step of 10 ms, 91 * 1000 / 10 = 9100, so the target is 10900. A long time may give a
    // negative target.
    const int64_t target = int64_t(recordedUpdates) - (seconds + 1) * 1000 / step;
    return int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}

bool DemoJumpTargetForKey(char16_t key, int32_t recordedUpdates, int32_t updateStep, int32_t* target)
{
    // The way back in milliseconds, turned into updates below: key 4 at a step of 10 ms goes back
    // 12000 updates, while key 0 aims at the end itself. For other keys target is left untouched.
    int32_t backMs = 0;
    switch (key) {
    case u'4':
        backMs = 120000;
        break;
    case u'5':
        backMs = 90000;
        break;
    case u'6':
        backMs = 60000;
        break;
    case u'7':
        backMs = 30000;
        break;
    case u'8':
        backMs = 10000;
        break;
    case u'9':
        backMs = 5000;
        break;
    case u'0':
        backMs = 0;
        break;
    default:
        return false;
    }
    *target = recordedUpdates - backMs / std::max(1, updateStep);
    return true;
}

} // namespace Kesto
