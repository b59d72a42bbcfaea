#pragma once
// Decides whether the 3D renderer can be trusted on this machine: checks the video memory, the
// card against the card lists and the driver's age, the texture formats, then draws five small
// test pictures on a private device (four blends and one clipping case), reads them back and
// compares them with the expected colours. The verdict is a failure reason (3D must not be
// used), a warning (3D works but is not switched on by itself), or neither.
#include "platform/display/RenderDevice.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Kesto {

// The picture read back from the test target, as 0xAARRGGBB words.
class D3DTestImage
{
public:
    virtual ~D3DTestImage() = default;

    // Allocates width * height pixels when both are above 0, else leaves the image empty.
    void Create(int width, int height);
    void FillRect(int x, int y, int width, int height, uint32_t color);
    // Even columns opaque black, odd columns opaque white.
    void FillCheckerColumns();
    // Counts the pixels of the top-left width x height area farther than the threshold from
    // color; true when every pixel of the area equals the first.
    bool CountMismatches(uint32_t color, int& count, int width, int height) const;
    // Counts the pixels of the area at (x, y) that are not black in even and white in odd
    // columns.
    int CountCheckerMismatches(int width, int height, int x, int y) const;

    std::unique_ptr<uint32_t[]> mPixels;
    int mWidth = 0;
    int mHeight = 0;
};

// Squared distance of the red, green and blue channels; above 768 is a mismatch.
int ColorDistance(uint32_t a, uint32_t b);

// What the machine reports to the tester.
struct D3DTestMachine
{
    // Free video memory in bytes; nothing when the query failed (with this result).
    std::optional<uint64_t> videoMemory;
    Platform::DDResult videoMemoryResult = Platform::kDDERR_GENERIC;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopBitsPerPixel = 32;
    std::string cardDescription;
    std::string driverName;
    // The year the driver file was last written; 0 when unknown.
    int driverYear = 0;
    // Where "vhwb.dat" and "vhw.dat" are looked for (the working folder).
    std::string cardListFolder = ".";
};

class D3DTester
{
public:
    // A device on a width x height target; null with the failing result when none can be made.
    using DeviceFactory = std::function<std::unique_ptr<Platform::RenderDevice>(int width, int height,
                                                                                Platform::DDResult* result)>;

    class TestException : public std::exception
    {
    public:
        explicit TestException(std::string message) : mMessage(std::move(message)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    D3DTester() = default;
    virtual ~D3DTester();

    void SetVidMemoryConstraints(int minimumMB, int recommendedMB);
    // Runs the whole test; afterwards the failure reason and the warning hold the verdict and
    // the device is released.
    virtual void RunTest(const D3DTestMachine& machine, const DeviceFactory& factory);
    bool TestDevice(const D3DTestMachine& machine, const DeviceFactory& factory);
    bool RunBlendTests();

    // Whether the card may be used: the blocked list, then the allowed list, then the year rule.
    static bool CheckCardLists(const std::string& description, const std::string& folder, int driverYear);

    bool IsSupported() const { return mFailureReason.empty(); }
    bool IsRecommended() const { return mFailureReason.empty() && mWarning.empty(); }

    std::string mFailureReason;
    std::string mWarning;
    std::string mDriverName;
    std::string mCardDescription;
    int mMinVidMemory = 6;
    int mRecVidMemory = 14;
    bool mNewResultsNotice = false;
    int mDriverYear = 0;
    // Whether the tests draw with A8R8G8B8 textures (else A4R4G4B4).
    bool mA8R8G8B8 = true;
    D3DTestImage mTestImage;

private:
    bool SetFailure(const std::string& reason)
    {
        mFailureReason = reason;
        return false;
    }
    bool SetWarning(const std::string& warning)
    {
        mWarning = warning;
        return true;
    }
    struct BlendTest;
    bool RunBlendTest(const BlendTest& test);
    bool RunClipTest();
    void DXError(Platform::DDResult result, const char* label) const;
    void DrawTestImage(const D3DTestImage& image, float x, float y, uint32_t diffuse);
    void DrawQuad(const D3DTestImage& image, float x, float y, int sourceX, int sourceY, int width,
                  int height, uint32_t diffuse);
    void UploadTexture(const D3DTestImage& image, int sourceX, int sourceY, int width, int height);
    void CopyPrimary();
    void ReleaseAll();

    std::unique_ptr<Platform::RenderDevice> mDevice;
    Platform::TextureId mTexture1 = 0;
    Platform::TextureId mTexture2 = 0;
};

} // namespace Kesto
