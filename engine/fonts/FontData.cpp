/*
 * Runs the commands of an image font descriptor and keeps their results: named values, and layers
 * with the glyph records that image fonts read later. Load sets the host, error prefix and source
 * path, then the base parser hands over one command at a time; HandleCommand looks it up in a
 * table, checks its parameter count and changes a define, the default size or a layer. Commands
 * build on earlier ones: a layer must exist before it is changed or copied, and needs its image
 * before its image map. A failed command leaves mLoaded false, and fonts made from the data then
 * draw nothing.
 */
#include "engine/fonts/FontData.h"

#include "engine/core/FileUtils.h"
#include "engine/core/StringUtils.h"
#include "engine/fonts/FontHost.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cstdint>

namespace Kesto {

namespace {

// Glyph returns references to this record for characters without an entry, so it has to outlive
// every caller.
const GlyphRecord kEmptyGlyph;

enum class Cmd
{
    Define,
    CreateHorzSpanRectList,
    SetDefaultPointSize,
    CreateLayer,
    CreateLayerFrom,
    LayerRequireTags,
    LayerExcludeTags,
    LayerPointRange,
    LayerSetPointSize,
    LayerSetHeight,
    LayerSetImage,
    LayerSetDrawMode,
    LayerSetColorMult,
    LayerSetColorAdd,
    LayerSetAscent,
    LayerSetAscentPadding,
    LayerSetLineSpacingOffset,
    LayerSetOffset,
    LayerSetCharWidths,
    LayerSetSpacing,
    LayerSetImageMap,
    LayerSetCharOffsets,
    LayerSetKerningPairs,
    LayerSetBaseOrder,
    LayerSetCharOrders,
    LayerSetCharOffsetsShift,
};

struct CommandInfo
{
    const char* mName; // upper case
    Cmd mCmd;
    int mParameters; // -1: any number
};

// HandleCommand compares these names with the upper-cased command word, so an entry containing a
// lower-case letter would match nothing. The count leaves out the command word but includes the
// layer name: LAYERSETASCENT takes 2, a layer and a number.
const CommandInfo kCommands[] = {
    {"DEFINE", Cmd::Define, 2},
    {"CREATEHORZSPANRECTLIST", Cmd::CreateHorzSpanRectList, 3},
    {"SETDEFAULTPOINTSIZE", Cmd::SetDefaultPointSize, 1},
    {"CREATELAYER", Cmd::CreateLayer, 1},
    {"CREATELAYERFROM", Cmd::CreateLayerFrom, 2},
    {"LAYERREQUIRETAGS", Cmd::LayerRequireTags, 2},
    {"LAYEREXCLUDETAGS", Cmd::LayerExcludeTags, 2},
    {"LAYERPOINTRANGE", Cmd::LayerPointRange, 3},
    {"LAYERSETPOINTSIZE", Cmd::LayerSetPointSize, 2},
    {"LAYERSETHEIGHT", Cmd::LayerSetHeight, 2},
    {"LAYERSETIMAGE", Cmd::LayerSetImage, 2},
    {"LAYERSETDRAWMODE", Cmd::LayerSetDrawMode, 2},
    {"LAYERSETCOLORMULT", Cmd::LayerSetColorMult, 2},
    {"LAYERSETCOLORADD", Cmd::LayerSetColorAdd, 2},
    {"LAYERSETASCENT", Cmd::LayerSetAscent, 2},
    {"LAYERSETASCENTPADDING", Cmd::LayerSetAscentPadding, 2},
    {"LAYERSETLINESPACINGOFFSET", Cmd::LayerSetLineSpacingOffset, 2},
    {"LAYERSETOFFSET", Cmd::LayerSetOffset, 2},
    {"LAYERSETCHARWIDTHS", Cmd::LayerSetCharWidths, 3},
    {"LAYERSETSPACING", Cmd::LayerSetSpacing, 2},
    {"LAYERSETIMAGEMAP", Cmd::LayerSetImageMap, 3},
    {"LAYERSETCHAROFFSETS", Cmd::LayerSetCharOffsets, 3},
    {"LAYERSETKERNINGPAIRS", Cmd::LayerSetKerningPairs, 3},
    {"LAYERSETBASEORDER", Cmd::LayerSetBaseOrder, 2},
    {"LAYERSETCHARORDERS", Cmd::LayerSetCharOrders, 3},
    {"LAYERSETCHAROFFSETSSHIFT", Cmd::LayerSetCharOffsetsShift, -1},
};

const std::u16string kInvalidType = u"Invalid Paramater Type";

// Parses a single token as it stands, without looking it up among the defines. On a list or
// unreadable text it returns false and leaves *number as it was, so a failed command keeps the old
// setting.
bool ReadInt(const DataElement* value, int* number)
{
    if (value->mIsList)
        return false;
    int32_t parsed = 0;
    if (!ParseIntWide(static_cast<const SingleDataElement*>(value)->mText, &parsed))
        return false;
    *number = parsed;
    return true;
}

// Gives layer names and tags one upper-case narrow form. Both storing and looking up go through
// it, which makes layer names case-insensitive and lets tags match the upper-case ones
// ImageFont::AddTag keeps.
std::string TagText(const std::u16string& text)
{
    return NarrowString(ToUpperWide(text));
}

} // namespace

// Looks up with find because operator[] would add an empty record for each character asked about.
// The reference stays good while the layer keeps its records.
const GlyphRecord& FontLayerSpec::Glyph(char16_t ch) const
{
    auto found = mGlyphs.find(ch);
    return found == mGlyphs.end() ? kEmptyGlyph : found->second;
}

FontData::~FontData()
{
    for (auto& [name, value] : mDefines)
        delete value;
    // Emptied here so that no deleted pointer is left in the map when the base destructor runs.
    mDefines.clear();
}

// The count starts at 0, so whoever creates the data has to call AddRef before this. The object
// must come from new, and the caller may not touch it after the call.
void FontData::Release()
{
    if (--mRefCount <= 0)
        delete this;
}

// The result only tells whether a load was tried; success is in mLoaded. After a failed try
// mLoaded is still false, so another call would run the descriptor again on top of what the first
// one left.
bool FontData::Load(FontHost* host, const std::string& path)
{
    if (mLoaded)
        return false;
    // These fields come before LoadDescriptor because commands use them while it runs: Error needs
    // the host and prefix, and LayerSetImage resolves paths against mSourcePath. With the current
    // command empty, an error raised before the first command carries no line number.
    mHost = host;
    mCurrentCommand.clear();
    mErrorPrefix = u"Font Descriptor Error in " + WidenString(path) + u"\r\n";
    mSourcePath = path;
    mLoaded = LoadDescriptor(path);
    return true;
}

// Shows the message in the host's error box instead of storing it as the base class does. The text
// is the prefix with the path, the message and, while a command is running, its line number and
// source. It returns false so that handlers can write "return Error(...)"; without a host it is
// silent.
bool FontData::Error(const std::u16string& message)
{
    if (!mHost)
        return false;
    std::u16string text = mErrorPrefix + message;
    if (!mCurrentCommand.empty())
        text += u" on Line " + WidenString(FormatString("%d:\r\n\r\n", mCurrentLine)) + mCurrentCommand;
    mHost->ErrorBoxWide(text);
    return false;
}

// A list gives false without a message, while an unknown name is reported here. *layer is set only
// on success.
bool FontData::GetLayer(const DataElement* value, FontLayerSpec** layer)
{
    if (value->mIsList)
        return false;
    auto found = mLayerNames.find(TagText(static_cast<const SingleDataElement*>(value)->mText));
    if (found == mLayerNames.end()) {
        Error(u"Undefined Layer");
        return false;
    }
    *layer = found->second;
    return true;
}

// A name already in use is reported, but the result is still true, so reading goes on and the name
// keeps pointing to the earlier layer.
bool FontData::AddLayer(const std::u16string& name, const FontLayerSpec& layer)
{
    mLayers.push_back(layer);
    const std::string key = TagText(name);
    if (mLayerNames.count(key)) {
        Error(u"Layer Already Exists");
        return true;
    }
    // Pointers into the list stay valid as more layers are added, which a vector would not give.
    // The active layers of image fonts depend on this too.
    mLayerNames[key] = &mLayers.back();
    return true;
}

// Works in two stages: the first switch handles commands whose first parameter is not an existing
// layer to change, the second those that change one. False stops the load, and failures inside a
// command have been reported by the time it returns.
bool FontData::HandleCommand(ListDataElement& command)
{
    const auto& elements = command.mElements;
    const std::string name = ToUpper(NarrowString(static_cast<const SingleDataElement*>(elements[0])->mText));
    const CommandInfo* info = nullptr;
    for (const CommandInfo& candidate : kCommands)
        if (name == candidate.mName)
            info = &candidate;
    if (!info)
        return Error(u"Unknown Command");
    const int parameterCount = int(elements.size()) - 1;
    if (info->mParameters >= 0 && parameterCount != info->mParameters)
        return Error(u"Invalid Number of Parameters");
    // Accepted with any number of parameters and without effect, so descriptors that contain it
    // still load.
    if (info->mCmd == Cmd::LayerSetCharOffsetsShift)
        return true;

    // Parameters count from 0 after the command word: param(0) is elements[1]. The count check
    // above keeps the fixed indexes below within the list.
    auto param = [&](int index) { return elements[size_t(index) + 1]; };
    auto invalid = [this] { return Error(kInvalidType); };

    // Commands that do not start with a layer.
    switch (info->mCmd) {
    case Cmd::Define: {
        if (param(0)->mIsList)
            return invalid();
        const std::u16string& defineName = static_cast<const SingleDataElement*>(param(0))->mText;
        if (IsImmediate(defineName))
            return invalid();
        // The old define goes before the value is read, so a value that mentions its own name does
        // not find the earlier definition.
        RemoveDefine(defineName);
        const DataElement* value = param(1);
        if (value->mIsList) {
            auto* list = new ListDataElement;
            // Names inside a list are replaced by their values now, so changing one of those
            // defines later does not alter this one. The new list belongs to this code until
            // SetDefine takes it, hence the delete on failure.
            if (!DereferenceList(static_cast<const ListDataElement*>(value), list)) {
                delete list;
                return false;
            }
            SetDefine(defineName, list);
        } else if (const DataElement* define =
                       GetDefine(static_cast<const SingleDataElement*>(value)->mText)) {
            // Duplicated because the parser owns each define separately; sharing one element would
            // delete it twice. A token that names no define is stored as it is, below.
            SetDefine(defineName, define->Duplicate());
        } else {
            SetDefine(defineName, value->Duplicate());
        }
        return true;
    }
    // Cuts a horizontal row of glyphs into one rectangle per width, each starting where the last
    // ended. The rectangle 0, 0, 0, 12 with widths 5 and 7 gives (0, 0, 5, 12) and (5, 0, 7, 12).
    // The third number of the given rectangle has to be there but is not used.
    case Cmd::CreateHorzSpanRectList: {
        if (param(0)->mIsList)
            return invalid();
        std::vector<int> rect;
        std::vector<int> widths;
        if (!DataToIntVector(param(1), &rect) || rect.size() != 4 || !DataToIntVector(param(2), &widths))
            return invalid();
        auto* list = new ListDataElement;
        // Summed in 64 bits so that long or large widths cannot overflow a signed int; each number
        // is cut to 32 bits when written out.
        int64_t x = rect[0];
        for (int width : widths) {
            auto* entry = new ListDataElement;
            for (int64_t number : {x, int64_t(rect[1]), int64_t(width), int64_t(rect[3])})
                entry->Append(
                    new SingleDataElement(WidenString(FormatString("%d", int(int32_t(uint32_t(number)))))));
            list->Append(entry);
            x += width;
        }
        SetDefine(static_cast<const SingleDataElement*>(param(0))->mText, list);
        return true;
    }
    case Cmd::SetDefaultPointSize:
        return ReadInt(param(0), &mDefaultPointSize) ? true : invalid();
    case Cmd::CreateLayer:
        if (param(0)->mIsList)
            return invalid();
        return AddLayer(static_cast<const SingleDataElement*>(param(0))->mText, FontLayerSpec(this));
    case Cmd::CreateLayerFrom: {
        if (param(0)->mIsList)
            return invalid();
        FontLayerSpec* source = nullptr;
        if (!GetLayer(param(1), &source))
            return invalid();
        // Copies the whole source layer, including glyphs, image handle and tags. Later changes to
        // either layer do not reach the other.
        return AddLayer(static_cast<const SingleDataElement*>(param(0))->mText, *source);
    }
    default:
        break;
    }

    // From here on the first parameter has to name a layer that an earlier command created.
    FontLayerSpec* layer = nullptr;
    if (!GetLayer(param(0), &layer))
        return invalid();

    auto setInt = [&](int* field) { return ReadInt(param(1), field) ? true : invalid(); };

    // The commands of two parallel lists: characters and a value per character.
    auto readChars = [&](std::vector<std::u16string>* chars) { return DataToStringVector(param(1), chars); };

    switch (info->mCmd) {
    case Cmd::LayerRequireTags:
    case Cmd::LayerExcludeTags: {
        std::vector<std::u16string> tags;
        if (!DataToStringVector(param(1), &tags))
            return invalid();
        // Tags are added to those already there, so repeated commands, or a layer copied from
        // another, build up one list.
        auto& target = info->mCmd == Cmd::LayerRequireTags ? layer->mRequiredTags : layer->mExcludedTags;
        for (const auto& tag : tags)
            target.push_back(TagText(tag));
        return true;
    }
    case Cmd::LayerPointRange: {
        // Both numbers are read into locals first, so an unreadable maximum does not leave the
        // range half changed. A maximum of -1 means no upper limit when ImageFont picks layers.
        int minimum = 0;
        int maximum = 0;
        if (!ReadInt(param(1), &minimum) || !ReadInt(param(2), &maximum))
            return invalid();
        layer->mMinPointSize = minimum;
        layer->mMaxPointSize = maximum;
        return true;
    }
    case Cmd::LayerSetPointSize:
        return setInt(&layer->mPointSize);
    case Cmd::LayerSetHeight:
        return setInt(&layer->mHeight);
    case Cmd::LayerSetAscent:
        return setInt(&layer->mAscent);
    case Cmd::LayerSetAscentPadding:
        return setInt(&layer->mAscentPadding);
    case Cmd::LayerSetLineSpacingOffset:
        return setInt(&layer->mLineSpacingOffset);
    case Cmd::LayerSetSpacing:
        return setInt(&layer->mSpacing);
    case Cmd::LayerSetBaseOrder:
        return setInt(&layer->mBaseOrder);
    case Cmd::LayerSetDrawMode: {
        int mode = 0;
        // Only 0 and 1 can be set. The initial -1, which leaves the drawing mode of the graphics
        // context alone, cannot be restored by a command.
        if (!ReadInt(param(1), &mode) || (mode != 0 && mode != 1))
            return invalid();
        layer->mDrawMode = mode;
        return true;
    }
    case Cmd::LayerSetImage: {
        std::u16string file;
        if (!DataToString(param(1), &file))
            return invalid();
        // A relative file name is taken from the folder of the descriptor, not from the working
        // directory.
        const std::string path = ResolvePath(NarrowString(file), GetDirectoryPart(mSourcePath));
        bool created = false;
        SharedImageHandle image = mHost ? mHost->GetSharedImage(path, "", &created) : SharedImageHandle();
        if (!image.GetImage())
            return Error(u"Failed to Load Image");
        // The image is shared, so only the request that loaded it palettizes it; later requests
        // for it skip the work.
        if (created)
            image.GetImage()->Palettize();
        layer->mImage = std::move(image);
        return true;
    }
    case Cmd::LayerSetColorMult:
        return DataToColor(param(1), &layer->mColorMult) ? true : invalid();
    case Cmd::LayerSetColorAdd:
        return DataToColor(param(1), &layer->mColorAdd) ? true : invalid();
    case Cmd::LayerSetOffset: {
        std::vector<int> offset;
        if (!DataToIntVector(param(1), &offset) || offset.size() != 2)
            return invalid();
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }
    case Cmd::LayerSetCharWidths:
    case Cmd::LayerSetCharOrders: {
        std::vector<std::u16string> chars;
        std::vector<int> values;
        if (!readChars(&chars) || !DataToIntVector(param(2), &values))
            return invalid();
        // Characters and values pair up by position, so lists of different length are refused
        // before any glyph changes.
        if (chars.size() != values.size())
            return Error(u"List Size Mismatch");
        // An entry that is not exactly one character is skipped and the rest are still stored; the
        // command fails only after the whole list has been gone through.
        bool allValid = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].size() != 1) {
                allValid = false;
                continue;
            }
            GlyphRecord& glyph = layer->mGlyphs[chars[i][0]];
            (info->mCmd == Cmd::LayerSetCharWidths ? glyph.mWidth : glyph.mOrder) = values[i];
        }
        return allValid ? true : invalid();
    }
    case Cmd::LayerSetKerningPairs: {
        std::vector<std::u16string> pairs;
        std::vector<int> values;
        if (!readChars(&pairs) || !DataToIntVector(param(2), &values))
            return invalid();
        if (pairs.size() != values.size())
            return Error(u"List Size Mismatch");
        bool allValid = true;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].size() != 2) {
                allValid = false;
                continue;
            }
            // Stored with the first character and keyed by the one after it. Only the low 8 bits
            // are kept, read as signed: -3 becomes 0xFD and comes back as -3, so the usable range
            // is -128 to 127.
            layer->mGlyphs[pairs[i][0]].mKerning[pairs[i][1]] = int8_t(uint8_t(uint32_t(values[i]) & 0xFF));
        }
        return allValid ? true : invalid();
    }
    case Cmd::LayerSetImageMap:
    case Cmd::LayerSetCharOffsets: {
        std::vector<std::u16string> chars;
        ListDataElement values;
        if (!readChars(&chars) || !DataToList(param(2), &values))
            return invalid();
        if (chars.size() != values.Size())
            return Error(u"List Size Mismatch");
        const bool isImageMap = info->mCmd == Cmd::LayerSetImageMap;
        MemoryImage* image = layer->mImage.GetImage();
        // The rectangles are checked against the size of the image, so LayerSetImage has to run
        // first. Offsets need no image.
        if (isImageMap && !image)
            return Error(u"Layer image not set");
        bool allValid = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            std::vector<int> numbers;
            if (chars[i].size() != 1 || !DataToIntVector(values.mElements[i], &numbers) ||
                numbers.size() != (isImageMap ? 4u : 2u)) {
                allValid = false;
                continue;
            }
            GlyphRecord& glyph = layer->mGlyphs[chars[i][0]];
            if (!isImageMap) {
                glyph.mOffsetX = numbers[0];
                glyph.mOffsetY = numbers[1];
                continue;
            }
            // Sums in 64 bits, and no negative sizes: the rectangle must lie inside the image.
            const int64_t x = numbers[0], y = numbers[1], w = numbers[2], h = numbers[3];
            // The far edge may touch the border but not pass it: in an image 256 wide, x 246 with
            // width 10 is accepted and x 250 is not. Glyphs stored before a bad rectangle keep
            // their new values.
            if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > image->GetWidth() || y + h > image->GetHeight())
                return Error(u"Image rectangle out of bounds");
            glyph.mImageRect = IntRect(numbers[0], numbers[1], numbers[2], numbers[3]);
        }
        if (isImageMap) {
            // The default height is the largest rectangle height plus vertical offset among
            // characters 0 to 255, using the offsets set so far: height 12 with offset 3 counts as
            // 15. ImageFont uses it for a layer whose own height is 0.
            int64_t tallest = 0;
            for (int ch = 0; ch < 256; ++ch) {
                const GlyphRecord& glyph = layer->Glyph(char16_t(ch));
                tallest = std::max<int64_t>(tallest, int64_t(glyph.mImageRect.mHeight) + glyph.mOffsetY);
            }
            layer->mDefaultHeight = int(std::min<int64_t>(tallest, INT32_MAX));
        }
        return allValid ? true : invalid();
    }
    default:
        return Error(u"Unknown Command");
    }
}

} // namespace Kesto
