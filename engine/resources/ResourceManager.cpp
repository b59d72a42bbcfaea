/*
 * Turns a markup description into resource records and later loads the images and fonts of one
 * group at a time. ParseDescription walks the groups, ParseResources sends each element to the
 * parser for its kind, and ParseCommonResource enters the record in the map of that kind and in
 * the list of the current group. The maps own the records; the group lists hold the same pointers.
 * Loading starts with StartGroupLoad, which sets the iterator that LoadNextResource then moves
 * along the list. Errors from both phases meet in Fail, which keeps the first one, and
 * StartGroupLoad clears it.
 */
#include "engine/resources/ResourceManager.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringUtils.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/display/DDImage.h"
#include "engine/fonts/AppFontHost.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/ImageFont.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/MarkupReader.h"
#include "engine/resources/ResourceValues.h"

#include <algorithm>
#include <cstring>

namespace Kesto {
namespace {

// Null means the attribute is absent; an attribute with an empty value still gives a pointer. The
// pointer leads into the node, so it must not be kept past the next NextNode call on that node.
const std::u16string* FindAttribute(const MarkupNode& node, const char16_t* name)
{
    auto it = node.attributes.find(name);
    return it == node.attributes.end() ? nullptr : &it->second;
}

// Presence alone counts: nopal="false" switches palettizing off just as nopal="1" does.
bool HasAttribute(const MarkupNode& node, const char16_t* name)
{
    return node.attributes.count(name) != 0;
}

// Only A to Z change, without regard to the locale, so "PingPong" becomes "pingpong". The text
// comes in by value and the caller's string keeps its case.
std::u16string LowerAscii(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

// A negative delay becomes 0 and one above kMaxDelay becomes kMaxDelay.
int ClampDelay(int delay)
{
    return std::clamp(delay, 0, ResourceManager::kMaxDelay);
}

} // namespace

// The null pointers matter: LoadNextResource takes a null mFont as "not loaded" and loads it
// again, and a second release then deletes nothing.
void ResourceManager::FontRes::ReleaseResource()
{
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

ResourceManager::ResourceManager(KestoAppBase* app) : mApp(app)
{}

// Records are deleted through the maps alone. The group lists point to the same records, so
// deleting through them as well would free each one twice.
ResourceManager::~ResourceManager()
{
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& [id, res] : *map) {
            res->ReleaseResource();
            delete res;
        }
        map->clear();
    }
}

bool ResourceManager::Fail(const std::string& text)
{
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = text;
    if (mReader) {
        if (mReader->GetCurrentLine() > 0)
            mError += " on Line " + std::to_string(mReader->GetCurrentLine());
        if (!mReader->GetFileName().empty())
            mError += " in File '" + mReader->GetFileName() + "'";
    }
    return false;
}

// Uses find and not operator[], so that asking about an unknown group gives null and does not
// create an empty one.
const ResourceManager::ResList* ResourceManager::GetGroupList(const std::string& group) const
{
    auto it = mResGroupMap.find(group);
    return it == mResGroupMap.end() ? nullptr : &it->second;
}

// ---- Parsing --------------------------------------------------------------------------------

bool ResourceManager::ParseResourcesFile(const std::string& path)
{
    MarkupReader reader;
    // mReader is not set yet, so Fail adds no position and the message has to name the path
    // itself.
    if (!reader.OpenFile(path)) {
        return Fail("Unable to open file '" + path + "'");
    }
    return ParseDescription(reader);
}

// Expects one root element with group elements inside it; the names of both are not checked.
// ParseResources reads up to and including the end tag of its group, so an end tag seen in this
// loop is the one that closes the root. A failure still standing from earlier keeps the loop from
// running and makes the result false.
bool ResourceManager::ParseDescription(MarkupReader& reader)
{
    mReader = &reader;
    MarkupNode node;
    bool inRoot = false;
    bool done = false;
    while (!done && !mHasFailed) {
        if (!reader.NextNode(node))
            break;
        if (node.kind == MarkupNode::kText) {
            Fail("Element Not Expected '" + NarrowString(node.value) + "'");
        } else if (node.kind == MarkupNode::kStartTag) {
            if (!inRoot) {
                inRoot = true;
                continue;
            }
            const std::u16string* id = FindAttribute(node, u"id");
            // A group without an id goes under the empty name. A second group with the same id
            // adds to the list of the first.
            mCurrentGroup = id ? NarrowString(*id) : std::string();
            mCurrentResList = &mResGroupMap[mCurrentGroup];
            // False with neither side failed can only mean that the input ran out inside the
            // group.
            if (!ParseResources() && !mHasFailed && !reader.HasFailed())
                Fail("Unexpected End of File");
        } else if (node.kind == MarkupNode::kEndTag) {
            done = true;
        }
    }
    // Has to run while mReader is still set, since Fail takes the line and the file name from it.
    // If the manager has already failed, its own text stays.
    if (reader.HasFailed())
        Fail(NarrowString(reader.GetErrorText()));
    else if (!mHasFailed && !done)
        Fail(inRoot ? "Unexpected End of File" : "No root element");
    // The reader belongs to the caller and may be gone after the return, as it is in
    // ParseResourcesFile. Without a list, LoadNextResource does nothing until StartGroupLoad picks
    // one.
    mReader = nullptr;
    mCurrentResList = nullptr;
    return !mHasFailed;
}

// Returns true only at the end tag of the group. A false from running out of nodes carries no
// error text of its own; ParseDescription finds out the reason.
bool ResourceManager::ParseResources()
{
    if (!mReader)
        return false;
    MarkupNode node;
    while (mReader->NextNode(node)) {
        if (node.kind == MarkupNode::kStartTag) {
            bool parsed = false;
            if (node.value == u"Image")
                parsed = ParseImageResource(node);
            else if (node.value == u"Sound")
                parsed = ParseSoundResource(node);
            else if (node.value == u"Font")
                parsed = ParseFontResource(node);
            else if (node.value == u"SetDefaults")
                parsed = ParseSetDefaults(node);
            else
                return Fail("Invalid Section '" + NarrowString(node.value) + "'");
            if (!parsed)
                return false;
            // A resource element must be empty, so the next node has to be its end tag. The
            // self-closed form passes too, because the reader gives an end tag for it on the
            // following call.
            MarkupNode end;
            if (!mReader->NextNode(end) || end.kind != MarkupNode::kEndTag)
                return Fail("Unexpected element found.");
        } else if (node.kind == MarkupNode::kText) {
            return Fail("Element Not Expected '" + NarrowString(node.value) + "'");
        } else if (node.kind == MarkupNode::kEndTag) {
            return true;
        }
    }
    return false;
}

// Fills in what all kinds share. On false the record is in neither the map nor a list, so the
// caller still owns it and must delete it; on true the map owns it. With default path "images/",
// prefix "IMG_", path="ui/ok" and id="ok", the path becomes "images/ui/ok" and the id "IMG_ok".
bool ResourceManager::ParseCommonResource(const MarkupNode& node, BaseRes* res, ResMap& map)
{
    mAlreadyDefined = false;
    const std::u16string* path = FindAttribute(node, u"path");
    if (!path || path->empty())
        return Fail("No path specified.");
    res->mAttributes = node.attributes;
    res->mProgramMade = false;

    const std::string narrowPath = NarrowString(*path);
    // A path starting with "!" is a directive and not a file, so the default path is left off;
    // otherwise the "!sys:" and "!ref:" tests at the start of font paths would not match. Exactly
    // "!program" marks a record that LoadNextResource passes over.
    if ((*path)[0] == u'!') {
        res->mPath = narrowPath;
        res->mProgramMade = *path == u"!program";
    } else {
        res->mPath = mDefaultPath + narrowPath;
    }

    const std::u16string* id = FindAttribute(node, u"id");
    res->mId = mIdPrefix + (id ? NarrowString(*id) : GetFileNamePart(res->mPath, true));
    res->mGroup = mCurrentGroup;

    // An id must be unique within its kind across all groups, though an image and a font may share
    // one. On a duplicate, emplace leaves the first record in place, and mAlreadyDefined tells
    // this failure from the others.
    auto [entry, inserted] = map.emplace(res->mId, res);
    if (!inserted) {
        mAlreadyDefined = true;
        return Fail("Resource already defined.");
    }
    // Comes after the emplace, so that the list never receives a record that the caller is about
    // to delete.
    if (mCurrentResList)
        mCurrentResList->push_back(res);
    return true;
}

// The record is deleted only when ParseCommonResource fails. After that the map owns it, so the
// later failure for a bad animation type returns without deleting.
bool ResourceManager::ParseImageResource(const MarkupNode& node)
{
    auto* res = new ImageRes;
    if (!ParseCommonResource(node, res, mImageMap)) {
        delete res;
        return false;
    }

    res->mPalettize = !HasAttribute(node, u"nopal");
    res->mA4R4G4B4 = HasAttribute(node, u"a4r4g4b4");
    res->mA8R8G8B8 = HasAttribute(node, u"a8r8g8b8");
    res->mDDSurface = HasAttribute(node, u"ddsurface");
    res->mMinSubdivide = HasAttribute(node, u"minsubdivide");
    // "nobits" wins over the other two. Otherwise the choice between nobits3d and nobits2d is made
    // once, at parse time, and having no app counts as 2D.
    if (HasAttribute(node, u"nobits")) {
        res->mPurgeBits = true;
    } else {
        const bool is3D = mApp && mApp->Is3DAccelerated();
        res->mPurgeBits = is3D ? HasAttribute(node, u"nobits3d") : HasAttribute(node, u"nobits2d");
    }
    res->mAlpha = !HasAttribute(node, u"noalpha");
    if (const std::u16string* value = FindAttribute(node, u"alphaimage"))
        res->mAlphaImage = mDefaultPath + NarrowString(*value);
    if (const std::u16string* value = FindAttribute(node, u"alphacolor"))
        ResourceValues::ReadHex(*value, &res->mAlphaColor);
    if (const std::u16string* value = FindAttribute(node, u"variant"))
        res->mVariant = NarrowString(*value);
    if (const std::u16string* value = FindAttribute(node, u"alphagrid"))
        res->mAlphaGrid = mDefaultPath + NarrowString(*value);
    // The alpha grid divides by them: a grid has at least one cell each way.
    if (const std::u16string* value = FindAttribute(node, u"rows"))
        res->mRows = std::clamp(ResourceValues::ReadDecimal(*value), 1, kMaxCels);
    if (const std::u16string* value = FindAttribute(node, u"cols"))
        res->mCols = std::clamp(ResourceValues::ReadDecimal(*value), 1, kMaxCels);

    int type = CelAnimation::kNone;
    if (const std::u16string* value = FindAttribute(node, u"anim")) {
        const std::u16string lower = LowerAscii(*value);
        if (lower == u"none")
            type = CelAnimation::kNone;
        else if (lower == u"once")
            type = CelAnimation::kOnce;
        else if (lower == u"pingpong")
            type = CelAnimation::kPingPong;
        else if (lower == u"loop")
            type = CelAnimation::kLoop;
        else
            return Fail("Invalid animation type.");
    }
    // Without an animation type the delay and frame attributes are ignored. A delay that is not
    // given counts as 0.
    if (type != CelAnimation::kNone) {
        auto readDelay = [&](const char16_t* name) {
            const std::u16string* value = FindAttribute(node, name);
            return value ? ClampDelay(ResourceValues::ReadDecimal(*value)) : 0;
        };
        CelAnimation& animation = res->mAnimation;
        animation.mType = type;
        animation.mFrameDelay = readDelay(u"framedelay");
        const int beginDelay = readDelay(u"begindelay");
        const int endDelay = readDelay(u"enddelay");
        if (const std::u16string* value = FindAttribute(node, u"perframedelay")) {
            animation.mPerFrameDelays = ResourceValues::ReadIntList(*value, kMaxListLength);
            for (int& delay : animation.mPerFrameDelays)
                delay = ClampDelay(delay);
        }
        if (const std::u16string* value = FindAttribute(node, u"framemap"))
            animation.mFrameMap = ResourceValues::ReadIntList(*value, kMaxListLength);
        // Needs the rows and columns read above, and takes the larger of them: 1 row by 8 columns
        // passes 8, as does 8 by 1, and a 4 by 8 grid also passes 8, not 32.
        animation.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(const MarkupNode& node)
{
    auto* res = new FontRes;
    if (!ParseCommonResource(node, res, mFontMap)) {
        delete res;
        return false;
    }
    if (const std::u16string* value = FindAttribute(node, u"image"))
        res->mImagePath = NarrowString(*value);
    if (const std::u16string* value = FindAttribute(node, u"tags"))
        res->mTags = NarrowString(*value);

    // The prefix is cut off, so "!sys:Serif" leaves "Serif" as the face name. The id was already
    // formed from the full path and does not change. A size that is missing or below 1 fails, with
    // the record staying in the map. The compare also copes with paths shorter than five
    // characters, which simply do not match.
    if (res->mPath.compare(0, 5, "!sys:") == 0) {
        res->mSysFont = true;
        res->mPath = res->mPath.substr(5);
        const std::u16string* size = FindAttribute(node, u"size");
        res->mSize = size ? ResourceValues::ReadDecimal(*size) : 0;
        if (res->mSize < 1)
            return Fail("SysFont needs point size");
        res->mBold = HasAttribute(node, u"bold");
        res->mItalic = HasAttribute(node, u"italic");
        res->mShadow = HasAttribute(node, u"shadow");
        res->mUnderline = HasAttribute(node, u"underline");
    }
    return true;
}

// The defaults hold for the elements that follow, in later groups and later descriptions too,
// since nothing resets them in between. Each attribute is optional and leaves the other default
// alone. The path ends in a slash because ParseCommonResource joins it to file names directly.
bool ResourceManager::ParseSetDefaults(const MarkupNode& node)
{
    if (const std::u16string* value = FindAttribute(node, u"path"))
        mDefaultPath = RemoveTrailingSlash(NarrowString(*value)) + "/";
    if (const std::u16string* value = FindAttribute(node, u"idprefix"))
        mIdPrefix = RemoveTrailingSlash(NarrowString(*value));
    return true;
}

// ---- Loading and freeing --------------------------------------------------------------------

void ResourceManager::DeleteGroupMap(ResMap& map, const std::string& group)
{
    // An empty group name releases the resources of all groups. The records stay in the map, so
    // they can be loaded again.
    for (auto& [id, res] : map)
        if (group.empty() || res->mGroup == group)
            res->ReleaseResource();
}

// Fonts are deleted here, so a pointer got earlier from FindFont or GetFontOrThrow must not be
// used afterwards.
void ResourceManager::DeleteResourceGroup(const std::string& group)
{
    DeleteGroupMap(mImageMap, group);
    DeleteGroupMap(mSoundMap, group);
    DeleteGroupMap(mFontMap, group);
    mLoadedGroups.erase(group);
}

// Must come before the first LoadNextResource. Clearing the old failure is needed, because
// LoadNextResource refuses to run while one stands. An unknown group gets an empty list, so
// loading it succeeds with nothing to do.
void ResourceManager::StartGroupLoad(const std::string& group)
{
    mHasFailed = false;
    mError.clear();
    mCurrentGroup = group;
    mCurrentResList = &mResGroupMap[group];
    mCurrentResIterator = mCurrentResList->begin();
}

// Loads at most one resource per call, so a caller can do other work in between. With a loaded
// image, a sound and an unloaded font in the list, one call passes the first two and loads the
// font. False means either the end of the list or a failure; mHasFailed tells which.
bool ResourceManager::LoadNextResource()
{
    if (mHasFailed || !mCurrentResList)
        return false;
    while (mCurrentResIterator != mCurrentResList->end()) {
        BaseRes* res = *mCurrentResIterator;
        if (res->mProgramMade) {
            ++mCurrentResIterator;
            continue;
        }
        if (res->mType == kImage) {
            auto* image = static_cast<ImageRes*>(res);
            if (image->mImage.GetImage()) {
                ++mCurrentResIterator;
                continue;
            }
            // Moves on before loading, so that the next call starts at the following resource.
            ++mCurrentResIterator;
            return LoadImageResource(image);
        }
        if (res->mType == kFont) {
            auto* font = static_cast<FontRes*>(res);
            if (font->mFont) {
                ++mCurrentResIterator;
                continue;
            }
            ++mCurrentResIterator;
            return DoLoadFont(font);
        }
        ++mCurrentResIterator;
    }
    return false;
}

bool ResourceManager::LoadGroup(const std::string& group)
{
    mHasFailed = false;
    mError.clear();
    StartGroupLoad(group);
    while (LoadNextResource()) {
    }
    // The loop ends the same way on success and on failure, so the flag decides. What was loaded
    // before a failure stays loaded, and another LoadGroup skips it.
    if (mHasFailed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

bool ResourceManager::LoadImageResource(ImageRes* res)
{
    NamedTimerScope scope("ResourceManager:GetImage");
    // The alpha colour is a setting of ImageLib and not an argument, so it is set just for this
    // request and put back to 0xFFFFFF before any return. Otherwise the next image read would take
    // over this record's colour.
    ImageLib::SetAlphaColor(res->mAlphaColor);
    bool created = false;
    SharedImageHandle handle;
    if (mApp)
        handle = mApp->GetSharedImage(res->mPath, res->mVariant, &created);
    ImageLib::SetAlphaColor(0xFFFFFF);
    scope.Close();

    MemoryImage* image = handle.GetImage();
    if (!image)
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));

    // The merges write into pixels that other records may share, so they run only when this
    // request created the image.
    if (created) {
        if (!res->mAlphaImage.empty() && !MergeAlphaImage(res, image))
            return false;
        if (!res->mAlphaGrid.empty() && !MergeAlphaGrid(res, image))
            return false;
    }

    // Comes after the merges, which can change the alpha that the flags describe.
    image->UpdateTransparencyFlags();
    // Set only once the merges have succeeded. After a failed merge the record still counts as not
    // loaded.
    res->mImage = handle;
    image->mPurgeBits = res->mPurgeBits;
    auto* surfaceImage = dynamic_cast<DDImage*>(image);

    // Only an image without alpha asks for a surface. It then purges its bits even if the record
    // did not ask for that.
    if (res->mDDSurface) {
        NamedTimerScope surfaceScope("ResourceManager:DDSurface");
        image->UpdateTransparencyFlags();
        if (!image->mHasAlpha) {
            if (surfaceImage)
                surfaceImage->mWantSurface = true;
            image->mPurgeBits = true;
        }
    }
    // An image with a surface only gets the wish for a palette noted; the others are converted at
    // once, while their bits are still there.
    if (res->mPalettize) {
        NamedTimerScope paletteScope("ResourceManager:Palletize");
        if (surfaceImage && surfaceImage->HasSurface())
            image->mWantPal = true;
        else
            image->Palettize();
    }

    // The flags are added to those the shared image already has. From 0, a4r4g4b4 and minsubdivide
    // together give 4 | 1 = 5.
    if (res->mA4R4G4B4)
        image->mTextureFlags |= 4;
    if (res->mA8R8G8B8)
        image->mTextureFlags |= 8;
    if (res->mMinSubdivide)
        image->mTextureFlags |= 1;
    // The image gets its own copy of the animation, so the record can be used for loading again.
    if (res->mAnimation.mType != CelAnimation::kNone)
        image->mAnimation = std::make_unique<CelAnimation>(res->mAnimation);
    image->mCelRows = res->mRows;
    image->mCelCols = res->mCols;
    // Purging comes last, after the steps that read or change the pixels.
    if (image->mPurgeBits)
        image->PurgeBits();

    OnResourceLoaded(res);
    return true;
}

// Takes the lowest byte of each mask pixel as the alpha and keeps the colour: 0xFF336699 with the
// mask pixel 0x00000080 becomes 0x80336699. The sizes must be equal, because one index runs
// through both pixel arrays.
bool ResourceManager::MergeAlphaImage(ImageRes* res, MemoryImage* image)
{
    NamedTimerScope scope("ResourceManager::GetImage");
    ImageLib::ImagePtr alpha = ImageLib::ImageLoader(res->mAlphaImage, false);
    if (!alpha)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()));
    if (alpha->GetWidth() != image->GetWidth() || alpha->GetHeight() != image->GetHeight())
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaImage.c_str()));
    uint32_t* bits = image->GetPixels();
    const uint32_t* source = alpha->GetBits();
    if (bits && source) {
        for (size_t i = 0; i < image->PixelCount(); ++i)
            bits[i] = (bits[i] & 0x00FFFFFF) | ((source[i] & 0xFF) << 24);
    }
    image->MarkBitsChanged();
    return true;
}

// Stamps a mask the size of one cell onto every cell of the grid, taking alpha from its lowest
// byte as MergeAlphaImage does.
bool ResourceManager::MergeAlphaGrid(ImageRes* res, MemoryImage* image)
{
    NamedTimerScope scope("ResourceManager::GetImage");
    ImageLib::ImagePtr alpha = ImageLib::ImageLoader(res->mAlphaGrid, false);
    if (!alpha)
        return Fail(FormatString("Failed to load image: %s", res->mAlphaGrid.c_str()));
    // The division rounds down: 130 by 64 pixels with 4 columns and 2 rows gives cells of 32 by
    // 32, and the last 2 pixel columns keep their alpha.
    const int cellWidth = image->GetWidth() / res->mCols;
    const int cellHeight = image->GetHeight() / res->mRows;
    if (alpha->GetWidth() != cellWidth || alpha->GetHeight() != cellHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGrid.c_str()));
    uint32_t* bits = image->GetPixels();
    const uint32_t* source = alpha->GetBits();
    if (bits && source) {
        const int width = image->GetWidth();
        for (int row = 0; row < res->mRows; ++row)
            for (int col = 0; col < res->mCols; ++col)
                for (int y = 0; y < cellHeight; ++y)
                    for (int x = 0; x < cellWidth; ++x) {
                        // In that 130-wide image, row 1, column 2, y 3, x 5 is pixel (32 + 3) *
                        // 130 + (64 + 5) = 4619, and its alpha comes from mask pixel 3 * 32 + 5 =
                        // 101.
                        uint32_t& pixel =
                            bits[size_t(row * cellHeight + y) * size_t(width) + size_t(col * cellWidth + x)];
                        pixel = (pixel & 0x00FFFFFF) |
                                ((source[size_t(y) * size_t(cellWidth) + size_t(x)] & 0xFF) << 24);
                    }
    }
    image->MarkBitsChanged();
    return true;
}

// Builds the font in a local pointer and gives it to the record only when everything has worked,
// so a failure leaves the record unloaded.
bool ResourceManager::DoLoadFont(FontRes* res)
{
    NamedTimerScope scope("ResourceManager:DoLoadFont");
    Font* font = nullptr;
    if (res->mSysFont) {
        // This is never Windows 9x: the face is asked for bold itself.
        auto* sysFont =
            new SysFont(mApp, res->mPath, res->mSize, 0, res->mBold, res->mItalic, res->mUnderline);
        sysFont->mDrawShadow = res->mShadow;
        font = sysFont;
    } else {
        if (!res->mImagePath.empty())
            return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()));
        // The rest of the path is the full id of another font, including any prefix. That font
        // must be loaded already, so within a group it has to come first. The record gets a
        // duplicate because each record deletes its own font.
        if (res->mPath.compare(0, 5, "!ref:") == 0) {
            const std::string refId = res->mPath.substr(5);
            Font* referenced = FindFont(refId);
            if (!referenced)
                return Fail("Ref font not found: " + refId);
            font = referenced->Duplicate();
        } else {
            // The host is destroyed at the end of this block, so the font must not hold on to it.
            std::unique_ptr<AppFontHost> host = mApp ? std::make_unique<AppFontHost>(mApp) : nullptr;
            font = new ImageFont(host.get(), res->mPath);
        }
    }

    // Constructing an ImageFont does not report failure, so its data is checked here; a duplicate
    // of one is checked too. No record owns the font yet, so it must be deleted before failing.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
        FontData* data = imageFont->GetFontData();
        if (!data || !data->mLoaded) {
            delete font;
            return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()));
        }
        // Tags of any length: the text is split without a fixed buffer.
        if (!res->mTags.empty()) {
            // All tags go in before the font is prepared, so that it is prepared once for the full
            // set.
            for (const std::string& tag : ResourceValues::SplitTags(res->mTags))
                imageFont->AddTag(tag);
            imageFont->EnsurePrepared();
        }
    }

    res->mFont = font;
    scope.Close();
    OnResourceLoaded(res);
    return true;
}

// ---- Getters --------------------------------------------------------------------------------

SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id)
{
    // Does not load anything: an image that is known but not loaded is reported like an unknown
    // id.
    auto it = mImageMap.find(id);
    if (it != mImageMap.end()) {
        auto* res = static_cast<ImageRes*>(it->second);
        if (res->mImage.GetImage())
            return res->mImage;
    }
    // This also sets the failed flag, which stops LoadNextResource until the next StartGroupLoad.
    // The exception carries mError, which is the text of an earlier failure if one was still
    // standing.
    Fail(FormatString("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

// The record keeps ownership of the font, so the caller must not delete it.
Font* ResourceManager::GetFontOrThrow(const std::string& id)
{
    if (Font* font = FindFont(id))
        return font;
    Fail(FormatString("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

// Null stands for both an unknown id and a font not loaded yet. The cast relies on mFontMap
// holding nothing but FontRes records.
Font* ResourceManager::FindFont(const std::string& id)
{
    auto it = mFontMap.find(id);
    if (it == mFontMap.end())
        return nullptr;
    return static_cast<FontRes*>(it->second)->mFont;
}

} // namespace Kesto
