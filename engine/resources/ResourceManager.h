#pragma once
// Named images and fonts described in a resource description, grouped by the section they
// were declared in. A description is parsed into entries (one per element); a whole group is
// then loaded or freed at a time, and the loaded objects are handed out by id.
//
// A description is a root element whose children are the sections: each section's "id" names
// its group, and its Image, Font, Sound and SetDefaults elements are read by ParseResources.
#include "engine/graphics/CelAnimation.h"
#include "engine/graphics/SharedImage.h"
#include "engine/resources/MarkupNode.h"

#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kesto {

class Font;
class KestoAppBase;
class MarkupReader;
class MemoryImage;

// Thrown by the getters for an id that names no loaded object; carries the error text.
class ResourceManagerException : public std::exception
{
public:
    explicit ResourceManagerException(std::string text) : mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }

    std::string mText;
};

class ResourceManager
{
public:
    // Values read from attributes are bounded before they size anything: rows and columns of a
    // cel grid, the entries of a delay or frame list, and every delay.
    static constexpr int kMaxCels = 4096;
    static constexpr size_t kMaxListLength = 8192;
    static constexpr int kMaxDelay = 100000;

    enum ResourceType : int
    {
        kImage = 0,
        kFont = 1,
    };

    class BaseRes
    {
    public:
        virtual ~BaseRes() = default;
        virtual void ReleaseResource() {}

        int mType = kImage;
        std::string mId;
        std::string mGroup;
        std::string mPath;
        MarkupNode::AttributeMap mAttributes;
        bool mProgramMade = false;
    };

    class ImageRes : public BaseRes
    {
    public:
        ImageRes() { mType = kImage; }
        void ReleaseResource() override { mImage.Release(); }

        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGrid;
        std::string mVariant;
        bool mAlpha = true;
        bool mPalettize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinSubdivide = false;
        int mRows = 1;
        int mCols = 1;
        uint32_t mAlphaColor = 0xFFFFFF;
        CelAnimation mAnimation;
    };

    class FontRes : public BaseRes
    {
    public:
        FontRes() { mType = kFont; }
        ~FontRes() override { FontRes::ReleaseResource(); }
        void ReleaseResource() override;

        Font* mFont = nullptr;
        MemoryImage* mImage = nullptr;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;

    // app may be null: parsing then counts as not 3D, and images cannot be loaded.
    explicit ResourceManager(KestoAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    // ---- Parsing ----------------------------------------------------------------------------
    virtual bool ParseCommonResource(const MarkupNode& node, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(const MarkupNode& node) { return true; }
    virtual bool ParseImageResource(const MarkupNode& node);
    virtual bool ParseFontResource(const MarkupNode& node);
    virtual bool ParseSetDefaults(const MarkupNode& node);
    // Reads one section's elements from the reader, whose section start tag has been read.
    virtual bool ParseResources();
    // Opens the description file (through the archive layer) and walks its sections.
    bool ParseResourcesFile(const std::string& path);
    // Walks the sections of a description from an opened reader: the root element, then each
    // child element as the section of the group its "id" names.
    bool ParseDescription(MarkupReader& reader);

    // ---- Loading and freeing ---------------------------------------------------------------
    virtual void DeleteResourceGroup(const std::string& group);
    virtual void DeleteGroupMap(ResMap& map, const std::string& group);
    virtual bool LoadImageResource(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool LoadNextResource();
    virtual void OnResourceLoaded(BaseRes* res) {}
    virtual void StartGroupLoad(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }

    // ---- Getters ---------------------------------------------------------------------------
    virtual SharedImageHandle GetImageOrThrow(const std::string& id);
    virtual int GetSound(const std::string& id) { return -1; }
    virtual Font* GetFontOrThrow(const std::string& id);
    Font* FindFont(const std::string& id);

    // ---- Failures --------------------------------------------------------------------------
    // Keeps the first failure's text (with the reader's line and file while one is read);
    // always false.
    bool Fail(const std::string& text);
    std::string GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }

    // The entries, for inspection.
    const ResMap& GetImageMap() const { return mImageMap; }
    const ResMap& GetFontMap() const { return mFontMap; }
    const ResList* GetGroupList(const std::string& group) const;
    const std::string& GetDefaultPath() const { return mDefaultPath; }
    const std::string& GetIdPrefix() const { return mIdPrefix; }

protected:
    bool MergeAlphaImage(ImageRes* res, MemoryImage* image);
    bool MergeAlphaGrid(ImageRes* res, MemoryImage* image);

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    MarkupReader* mReader = nullptr;
    std::string mError;
    bool mHasFailed = false;
    KestoAppBase* mApp = nullptr;
    std::string mCurrentGroup;
    std::string mDefaultPath;
    std::string mIdPrefix;
    bool mAlreadyDefined = false;
    std::map<std::string, ResList> mResGroupMap;
    ResList* mCurrentResList = nullptr;
    ResList::iterator mCurrentResIterator;
};

} // namespace Kesto
