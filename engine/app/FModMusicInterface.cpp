/*
 * Plays songs by id over a music backend, where each song is either a module or a sample. The load
 * methods obtain a backend handle and store it in a slot through Enter; the playing, pausing and
 * volume methods look the slot up and do nothing for an unknown id. Modules are addressed by their
 * own handle, while a playing sample is addressed by the song id. Fades only set a step in the
 * slot, so Update must be called regularly for them to advance. Decoded samples are also cached as
 * wave files in the application-data folder.
 */
#include "engine/app/FModMusicInterface.h"

#include "engine/core/FileUtils.h"
#include "engine/pak/PakFile.h"
#include "platform/AtomicFile.h"
#include "platform/sound/MusicBackend.h"
#include "platform/sound/WaveFile.h"

#include <optional>

namespace Kesto {
namespace {

// The file's bytes through the archive layer (or the plain file beside it).
std::optional<std::vector<uint8_t>> ReadThroughPak(const std::string& path)
{
    // A file that cannot be opened gives nullopt, while an empty one gives an empty vector, so
    // callers can tell the two apart.
    PakFile* file = PakOpen(path, "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t count = 0;
    while ((count = PakRead(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    PakClose(file);
    return bytes;
}

} // namespace

FModMusicInterface::FModMusicInterface(std::unique_ptr<Platform::MusicBackend> backend)
    : mBackend(std::move(backend))
{}

FModMusicInterface::~FModMusicInterface()
{
    // A sample still playing must be stopped before its data goes.
    for (const auto& [id, slot] : mSongs)
        StopSlot(id, slot);
    // A handle of 0 means the slot has none of that kind, so the slot's unused half is skipped.
    for (const auto& [id, slot] : mSongs) {
        if (slot.mModule)
            mBackend->FreeModule(slot.mModule);
        if (slot.mSample)
            mBackend->FreeSample(slot.mSample);
    }
}

FModMusicInterface::SongSlot* FModMusicInterface::Find(int songId)
{
    auto it = mSongs.find(songId);
    return it == mSongs.end() ? nullptr : &it->second;
}

// The song's own volume, the master volume and a scale per kind are multiplied, then cut to a
// whole number for the backend. The slot keeps the unscaled value, so a later master change loses
// nothing.
void FModMusicInterface::ApplyVolume(int songId, const SongSlot& slot)
{
    if (slot.mModule)
        mBackend->SetModuleVolume(slot.mModule, int(slot.mVolume * mMasterVolume * mModuleVolumeScale));
    else
        mBackend->SetSampleVolume(songId, int(mMasterVolume * slot.mVolume * mSampleVolumeScale));
}

void FModMusicInterface::StopSlot(int songId, const SongSlot& slot)
{
    if (slot.mModule)
        mBackend->StopModule(slot.mModule);
    else
        mBackend->StopSample(songId);
}

// Takes over the slot's handles. The first song loaded under an id stays: emplace does not
// overwrite, so for a duplicate id the new handles are freed here and the existing song is
// untouched.
void FModMusicInterface::Enter(int songId, const SongSlot& slot)
{
    if (mSongs.emplace(songId, slot).second)
        return;
    if (slot.mModule)
        mBackend->FreeModule(slot.mModule);
    if (slot.mSample)
        mBackend->FreeSample(slot.mSample);
}

bool FModMusicInterface::LoadSong(int songId, const char* fileName)
{
    // A null name becomes an empty one, because building a std::string from null is undefined.
    std::optional<std::vector<uint8_t>> bytes = ReadThroughPak(fileName ? fileName : "");
    if (!bytes)
        return false;
    const int module = mBackend->LoadModule(std::move(*bytes));
    if (module == 0)
        return false;
    SongSlot slot;
    slot.mModule = module;
    Enter(songId, slot);
    return true;
}

bool FModMusicInterface::LoadSampleSong(int songId, const char* file, bool loop)
{
    const int sample = LoadCachedSample(file ? file : "");
    if (sample == 0)
        return false;
    SongSlot slot;
    slot.mSample = sample;
    slot.mLoop = loop;
    Enter(songId, slot);
    return true;
}

// Joins an intro and a loop part into one sample, so the change from one to the other falls inside
// a single buffer. Both parts must load and share one format, since their raw bytes are simply
// appended; otherwise nothing is entered and the result is false.
bool FModMusicInterface::LoadLoopedSample(int songId, const char* introFile, const char* loopFile, bool loop)
{
    const int intro = LoadCachedSample(introFile ? introFile : "");
    const int loopPart = LoadCachedSample(loopFile ? loopFile : "");
    Platform::SampleFormat introFormat;
    Platform::SampleFormat loopFormat;
    const std::vector<uint8_t>* introData = nullptr;
    const std::vector<uint8_t>* loopData = nullptr;
    int joined = 0;
    if (intro && loopPart && mBackend->GetSampleData(intro, &introFormat, &introData) &&
        mBackend->GetSampleData(loopPart, &loopFormat, &loopData) && introFormat == loopFormat &&
        introFormat.BytesPerFrame() > 0) {
        std::vector<uint8_t> data;
        data.reserve(introData->size() + loopData->size());
        data.insert(data.end(), introData->begin(), introData->end());
        data.insert(data.end(), loopData->begin(), loopData->end());
        // The intro's length in frames is where the loop part begins: 400000 bytes at 4 bytes per
        // frame give frame 100000.
        const int introFrames = int(introData->size() / size_t(introFormat.BytesPerFrame()));
        joined = mBackend->CreateSample(introFormat, std::move(data), introFrames);
    }
    // The two parts are not kept, whether they could be joined or not.
    if (intro)
        mBackend->FreeSample(intro);
    if (loopPart)
        mBackend->FreeSample(loopPart);
    if (joined == 0)
        return false;
    SongSlot slot;
    slot.mSample = joined;
    slot.mLoop = loop;
    Enter(songId, slot);
    return true;
}

std::string FModMusicInterface::CachePath(const std::string& name)
{
    const std::string folder = GetAppDataFolder();
    if (folder.empty())
        return "";
    return folder + "cached/" + GetFileNamePart(name, true) + ".wav";
}

// Tries the decoded cache file first, then the .ogg source, and returns 0 when neither gives a
// sample. The name comes without an extension, as ".ogg" is added here. The caller owns the
// returned handle and must enter or free it.
int FModMusicInterface::LoadCachedSample(const std::string& name)
{
    if (!mBackend->IsOpen())
        return 0;
    const std::string cachePath = CachePath(name);
    if (!cachePath.empty()) {
        // The folder is made before the lookup, so that the write at the end finds it on a first
        // run.
        MakeDirectories(GetDirectoryPart(cachePath));
        // A damaged cache file (a bad header, data past its end) is decoded again below and
        // written anew.
        if (std::optional<std::vector<uint8_t>> cached = Platform::ReadWholeFile(cachePath)) {
            Platform::SampleFormat format;
            size_t length = 0;
            if (Platform::ParseWaveFile(*cached, &format, &length)) {
                if (const int sample = mBackend->LoadSample(*cached))
                    return sample;
            }
        }
    }

    std::optional<std::vector<uint8_t>> bytes = ReadThroughPak(name + ".ogg");
    if (!bytes)
        return 0;
    const int sample = mBackend->LoadSample(*bytes);
    if (sample == 0 || cachePath.empty())
        return sample;

    Platform::SampleFormat format;
    const std::vector<uint8_t>* data = nullptr;
    // The size field of a wave file has 32 bits and counts 36 header bytes besides the data, so
    // larger data is left uncached.
    if (mBackend->GetSampleData(sample, &format, &data) && data->size() <= 0xFFFFFFFFu - 36) {
        std::vector<uint8_t> file = Platform::MakeWaveHeader(format, uint32_t(data->size()));
        file.insert(file.end(), data->begin(), data->end());
        // A cache that cannot be written is skipped: the sample is still used.
        Platform::WriteFileAtomically(cachePath, file.data(), file.size());
    }
    return sample;
}

// Starts at full volume and cancels a running fade. The start offset and noLoop reach modules
// only; a sample loops as chosen when it was loaded.
void FModMusicInterface::PlaySong(int songId, int startOffset, bool noLoop)
{
    SongSlot* slot = Find(songId);
    if (!slot)
        return;
    slot->mVolume = slot->mMaxVolume;
    slot->mFadeStep = 0;
    if (slot->mModule) {
        ApplyVolume(songId, *slot);
        mBackend->PlayModule(slot->mModule, !noLoop);
        mBackend->SetModuleOrder(slot->mModule, startOffset);
    } else {
        // The volume call names the song id rather than the sample handle, so it follows the call
        // that starts the sample under that id.
        mBackend->PlaySample(songId, slot->mSample, slot->mLoop);
        ApplyVolume(songId, *slot);
    }
}

void FModMusicInterface::StopSong(int songId)
{
    SongSlot* slot = Find(songId);
    if (!slot)
        return;
    slot->mVolume = 0;
    StopSlot(songId, *slot);
}

void FModMusicInterface::PauseSong(int songId)
{
    if (SongSlot* slot = Find(songId)) {
        if (slot->mModule)
            mBackend->SetModulePaused(slot->mModule, true);
        else
            mBackend->SetSamplePaused(songId, true);
    }
}

void FModMusicInterface::ResumeSong(int songId)
{
    if (SongSlot* slot = Find(songId)) {
        if (slot->mModule)
            mBackend->SetModulePaused(slot->mModule, false);
        else
            mBackend->SetSamplePaused(songId, false);
    }
}

void FModMusicInterface::StopAllSongs()
{
    // The fade steps stay as they are.
    for (auto& [id, slot] : mSongs) {
        slot.mVolume = 0;
        StopSlot(id, slot);
    }
}

// Fades up from the volume the slot has now, so a song caught halfway through a fade-out turns
// round without a jump. A song already playing is not restarted, and a start offset of -1 leaves a
// module's position alone.
void FModMusicInterface::FadeInSong(int songId, int startOffset, double fadeSpeed, bool noLoop)
{
    SongSlot* slot = Find(songId);
    if (!slot)
        return;
    slot->mFadeStep = fadeSpeed;
    if (slot->mModule) {
        ApplyVolume(songId, *slot);
        if (!mBackend->IsModulePlaying(slot->mModule))
            mBackend->PlayModule(slot->mModule, !noLoop);
        if (startOffset != -1)
            mBackend->SetModuleOrder(slot->mModule, startOffset);
    } else {
        if (!mBackend->IsSamplePlaying(songId))
            mBackend->PlaySample(songId, slot->mSample, slot->mLoop);
        ApplyVolume(songId, *slot);
    }
}

// The speed is given as a positive number and negated here. The song keeps playing until Update
// brings it below 0, and is stopped there only if stopWhenSilent is set.
void FModMusicInterface::FadeOutSong(int songId, bool stopWhenSilent, double fadeSpeed)
{
    if (SongSlot* slot = Find(songId)) {
        slot->mStopWhenSilent = stopWhenSilent;
        slot->mFadeStep = -fadeSpeed;
    }
}

void FModMusicInterface::FadeOutAllSongs(bool stopWhenSilent, double fadeSpeed)
{
    for (auto& [id, slot] : mSongs) {
        slot.mStopWhenSilent = stopWhenSilent;
        slot.mFadeStep = -fadeSpeed;
    }
}

// Leaves the fade step alone, so a fade in progress continues from the new volume.
void FModMusicInterface::SetSongVolume(int songId, double volume)
{
    if (SongSlot* slot = Find(songId)) {
        slot->mVolume = volume;
        ApplyVolume(songId, *slot);
    }
}

bool FModMusicInterface::IsSongPlaying(int songId)
{
    // Sample songs have no module to ask: they never count as playing.
    SongSlot* slot = Find(songId);
    return slot && slot->mModule && mBackend->IsModulePlaying(slot->mModule);
}

void FModMusicInterface::SetMasterVolume(double volume)
{
    mMasterVolume = volume;
    for (const auto& [id, slot] : mSongs)
        ApplyVolume(id, slot);
}

// Advances each fade by one step per call, so fade speed depends on how often this runs. With a
// maximum of 1, a volume of 0.98 and a step of 0.05 reach 1.03, which is cut to 1 and ends the
// fade.
void FModMusicInterface::Update()
{
    mBackend->Update();
    for (auto& [id, slot] : mSongs) {
        if (slot.mFadeStep == 0)
            continue;
        slot.mVolume += slot.mFadeStep;
        if (slot.mVolume > slot.mMaxVolume) {
            slot.mVolume = slot.mMaxVolume;
            // The test is strict: a fade landing exactly on 0 keeps its step and ends, with any
            // stop, on the next call.
            slot.mFadeStep = 0;
        } else if (slot.mVolume < 0) {
            slot.mVolume = 0;
            slot.mFadeStep = 0;
            if (slot.mStopWhenSilent)
                StopSlot(id, slot);
        }
        ApplyVolume(id, slot);
    }
}

} // namespace Kesto
