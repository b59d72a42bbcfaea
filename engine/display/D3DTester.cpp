/*
 * Checks whether a render device can draw what the engine needs, by drawing small textured quads
 * and comparing the pixels read back with expected colours. RunTest first has TestDevice check
 * video memory and the card lists, then create the device and its textures; only if that succeeds
 * do the blend tests and the clip test run. Device errors travel as TestException from DXError to
 * the nearest try block, which records them as a failure. Drawing goes through one 64 by 64
 * texture that is refilled for each quad, and results come back through CopyPrimary into
 * mTestImage.
 */
#include "engine/display/D3DTester.h"

#include "engine/core/StringUtils.h"
#include "engine/display/DirectXErrors.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace Kesto {

using Platform::BlendFactor;
using Platform::DDResult;

namespace {

// Must stay larger than the 64-pixel quads, since the clip test reads back a 62 by 62 area.
constexpr int kTargetSize = 100;
constexpr int kTextureSize = 64;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// True when a non-empty trimmed line of the file occurs in the description, case ignored.
// Nothing when the file cannot be opened.
std::optional<bool> ListMatches(const std::string& path, const std::string& description)
{
    // The file's lines are the search terms and the description is the text searched, so a short
    // line such as a bare model name matches a longer description.
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > 4000) {
            line.resize(4000);
        }
        const std::string trimmed = Trim(line);
        // Blank lines are skipped because an empty search term could match any description.
        if (!trimmed.empty() && FindNoCase(description.c_str(), trimmed.c_str()) >= 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- D3DTestImage ---------------------------------------------------------------------------

void D3DTestImage::Create(int width, int height)
{
    // make_unique zeroes the pixels, so a new image starts as transparent black. A zero or
    // negative size empties the image and frees its buffer.
    if (width > 0 && height > 0) {
        mPixels = std::make_unique<uint32_t[]>(size_t(width) * size_t(height));
        mWidth = width;
        mHeight = height;
    } else {
        mPixels.reset();
        mWidth = mHeight = 0;
    }
}

// Clips to the image before writing: x = -2 with width 10 fills columns 0 to 7. The colour is
// stored as it is, alpha included, with no blending.
void D3DTestImage::FillRect(int x, int y, int width, int height, uint32_t color)
{
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, mWidth);
    const int bottom = std::min(y + height, mHeight);
    for (int j = top; j < bottom; ++j) {
        std::fill(&mPixels[size_t(j) * size_t(mWidth) + size_t(left)],
                  &mPixels[size_t(j) * size_t(mWidth) + size_t(right)], color);
    }
}

// Even columns are black and odd ones white, so a horizontal shift by one pixel turns every column
// into its opposite, while a shift by two leaves the pattern unchanged.
void D3DTestImage::FillCheckerColumns()
{
    for (int j = 0; j < mHeight; ++j) {
        for (int i = 0; i < mWidth; ++i) {
            mPixels[size_t(j) * size_t(mWidth) + size_t(i)] = (i % 2) == 0 ? kBlack : kWhite;
        }
    }
}

// Sum of squared differences of the three colour channels; the top byte, alpha, is left out.
// Callers accept up to 768, which is 3 * 16 * 16: all three channels may be off by 16 each. That
// leaves room for rounding in the blend and for textures with four bits per channel.
int ColorDistance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Gives two separate answers for the top-left width by height area: count receives the pixels too
// far from the colour, and the return value tells whether the pixels are all identical, alpha
// included. Pixels can be within tolerance and still differ from each other, giving a count of 0
// with false.
bool D3DTestImage::CountMismatches(uint32_t color, int& count, int width, int height) const
{
    count = 0;
    bool uniform = true;
    width = std::min(width, mWidth);
    height = std::min(height, mHeight);
    // An empty area counts as uniform, and leaving here keeps mPixels[0] from being read when the
    // image has no buffer.
    if (width <= 0 || height <= 0) {
        return true;
    }
    const uint32_t first = mPixels[0];
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const uint32_t p = mPixels[size_t(j) * size_t(mWidth) + size_t(i)];
            if (ColorDistance(p, color) > 768) {
                ++count;
            }
            uniform = uniform && p == first;
        }
    }
    return uniform;
}

int D3DTestImage::CountCheckerMismatches(int width, int height, int x, int y) const
{
    int count = 0;
    for (int j = y; j < std::min(y + height, mHeight); ++j) {
        for (int i = x; i < std::min(x + width, mWidth); ++i) {
            // Parity follows the absolute column, not the distance from x, so the area read must
            // hold a pattern whose black columns are even in the target. x and y must not be
            // negative.
            const uint32_t expected = (i % 2) == 0 ? kBlack : kWhite;
            if (ColorDistance(mPixels[size_t(j) * size_t(mWidth) + size_t(i)], expected) > 768) {
                ++count;
            }
        }
    }
    return count;
}

// ---- D3DTester ------------------------------------------------------------------------------

D3DTester::~D3DTester()
{
    ReleaseAll();
}

void D3DTester::SetVidMemoryConstraints(int minimumMB, int recommendedMB)
{
    mMinVidMemory = minimumMB;
    mRecVidMemory = recommendedMB;
}

// Does nothing for a successful result; otherwise throws with the label and error name. Call it
// only inside a try block that catches TestException, as TestDevice, RunBlendTest and RunClipTest
// have.
void D3DTester::DXError(DDResult result, const char* label) const
{
    if (Platform::Failed(result)) {
        throw TestException(std::string("DXError - ") + label + ": " + DirectXErrorName(result));
    }
}

void D3DTester::ReleaseAll()
{
    // Textures belong to the device, so they are released before it is destroyed. The handles are
    // zeroed afterwards, so a second call has nothing left to release.
    if (mDevice) {
        if (mTexture1 != 0) {
            mDevice->ReleaseTexture(mTexture1);
        }
        if (mTexture2 != 0) {
            mDevice->ReleaseTexture(mTexture2);
        }
    }
    mTexture1 = mTexture2 = 0;
    mDevice.reset();
}

void D3DTester::RunTest(const D3DTestMachine& machine, const DeviceFactory& factory)
{
    // The device lives only for the length of the run; the findings stay in the tester's fields
    // after ReleaseAll.
    if (TestDevice(machine, factory)) {
        RunBlendTests();
    }
    ReleaseAll();
}

bool D3DTester::TestDevice(const D3DTestMachine& machine, const DeviceFactory& factory)
{
    // Drops the device and findings of an earlier run first, so nothing from it shows up in this
    // one. mDriverYear stays 0 if the run ends at the memory check.
    ReleaseAll();
    mDriverYear = 0;
    mFailureReason.clear();
    mWarning.clear();
    mDriverName = machine.driverName;
    mCardDescription = machine.cardDescription;

    // An unknown amount of video memory gives only a warning, and the device is still tried.
    if (!machine.videoMemory) {
        SetWarning("GetAvailableVidMem failed: " + DirectXErrorName(machine.videoMemoryResult));
    } else {
        // In 64 bits, so cards with 4 GB or more are not wrapped round to a small figure.
        const uint64_t desktop = uint64_t(std::max(machine.desktopBitsPerPixel, 0) / 8) *
                                 uint64_t(std::max(machine.desktopHeight, 0)) *
                                 uint64_t(std::max(machine.desktopWidth, 0));
        // The desktop's own surface is added to the reported bytes, then the sum is cut to whole
        // megabytes. A 1024 by 768 desktop at 32 bits adds 4 * 768 * 1024 bytes, exactly 3 MB. A
        // limit of zero or less never triggers either check below.
        const uint64_t megabytes = (*machine.videoMemory + desktop) >> 20;
        if (megabytes < uint64_t(std::max(mMinVidMemory, 0))) {
            return SetFailure("Not enough video memory.");
        }
        if (megabytes < uint64_t(std::max(mRecVidMemory, 0))) {
            SetWarning("Low video memory.");
        }
    }

    mDriverYear = machine.driverYear;
    if (!CheckCardLists(mCardDescription, machine.cardListFolder, mDriverYear)) {
        SetWarning("Unsupported video card: " + mCardDescription);
    }

    try {
        DDResult result = Platform::kDD_OK;
        mDevice = factory ? factory(kTargetSize, kTargetSize, &result) : nullptr;
        if (!mDevice) {
            // The factory may return no device yet leave the result at kDD_OK, and there may be no
            // factory at all. The generic error stands in then, so that DXError throws before
            // mDevice is used.
            DXError(Platform::Failed(result) ? result : Platform::kDDERR_GENERIC, "CreateDevice");
        }
        const Platform::RenderCaps caps = mDevice->GetCaps();
        // A renderer without hardware behind it is no hardware device.
        if (!caps.hardware) {
            DXError(Platform::kDDERR_NODIRECTDRAWHW, "CreateDevice");
        }
        mTestImage.Create(kTargetSize, kTargetSize);
        // The 32-bit format is preferred; the 16-bit one is a fallback that costs a warning.
        // mA8R8G8B8 must agree with the format the textures are created in, because UploadTexture
        // picks its pixel layout from it.
        if ((caps.formatMask & Platform::kTextureA8R8G8B8) != 0) {
            mA8R8G8B8 = true;
        } else {
            SetWarning("A8R8G8B8 texture format not supported.");
            if ((caps.formatMask & Platform::kTextureA4R4G4B4) == 0) {
                return SetFailure("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
            }
            mA8R8G8B8 = false;
        }
        const int format = mA8R8G8B8 ? Platform::kTextureA8R8G8B8 : Platform::kTextureA4R4G4B4;
        DXError(mDevice->CreateTexture(kTextureSize, kTextureSize, format, &mTexture1),
                "CreateSurface (TextureSurface1)");
        DXError(mDevice->CreateTexture(kTextureSize, kTextureSize, format, &mTexture2),
                "CreateSurface (TextureSurfacd2)");
    } catch (const TestException& e) {
        return SetFailure(e.mMessage);
    }
    return true;
}

bool D3DTester::CheckCardLists(const std::string& description, const std::string& folder, int driverYear)
{
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // The order decides the outcome: a match in this list rejects the card whatever the later
    // checks would say. A list that cannot be opened counts as no match.
    if (ListMatches(base + "vhwb.dat", description).value_or(false)) {
        return false;
    }
    // Once this list can be opened its answer is final, so a card it does not name is rejected.
    // The driver year and maker names below count only when it cannot be opened.
    if (const std::optional<bool> allowed = ListMatches(base + "vhw.dat", description)) {
        return *allowed;
    }
    if (driverYear >= 2002) {
        return true;
    }
    for (const char* maker : {"nvidia", "radeon", "ati "}) {
        if (FindNoCase(description.c_str(), maker) >= 0) {
            return true;
        }
    }
    return false;
}

// One blend case: the first colour is drawn over black, then the second over it, each texture
// colour multiplied by its diffuse. The expected colour needs no alpha byte, since ColorDistance
// ignores it.
struct D3DTester::BlendTest
{
    BlendFactor source;
    BlendFactor destination;
    uint32_t firstColor;
    uint32_t firstDiffuse;
    uint32_t secondColor;
    uint32_t secondDiffuse;
    uint32_t expected;
    const char* failure;
    const char* warning;
};

bool D3DTester::RunBlendTests()
{
    // In the first case red with alpha 0x80 covers opaque blue, leaving about half of each, near
    // 0x7F007F. The additive case sums 0x40 and 0x40 to 0x80. The third halves 0x80 by its alpha
    // before adding it to 0x40, again giving 0x80. The last repeats the first, but takes the half
    // alpha from the diffuse colour instead of the texture, so it also tests modulation.
    static const BlendTest kTests[] = {
        {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF0000FFu, kWhite, 0x80FF0000u, kWhite, 0x7F007Fu,
         "Alpha blend Not Supported", "Alpha blend test not uniform."},
        {BlendFactor::One, BlendFactor::One, 0xFF404040u, kWhite, 0xFF404040u, kWhite, 0x808080u,
         "Additive blend not supported.", "Additive blend test not uniform."},
        {BlendFactor::SrcAlpha, BlendFactor::One, 0xFF404040u, kWhite, 0x80808080u, kWhite, 0x808080u,
         "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."},
        {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF0000FFu, kWhite, 0xFFFF0000u, 0x80FFFFFFu,
         0x7F007Fu, "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."},
    };
    // The first failing case ends the run, so the clip test is reached only when all the blends
    // work.
    for (const BlendTest& test : kTests) {
        if (!RunBlendTest(test)) {
            return false;
        }
    }
    return RunClipTest();
}

bool D3DTester::RunBlendTest(const BlendTest& test)
{
    try {
        DXError(mDevice->BeginScene(), "");
        DXError(mDevice->Clear(kBlack), "Clear");
        mDevice->SetBlend(test.source, test.destination);
        D3DTestImage image;
        image.Create(kTextureSize, kTextureSize);
        image.FillRect(0, 0, kTextureSize, kTextureSize, test.firstColor);
        DrawTestImage(image, 0.0f, 0.0f, test.firstDiffuse);
        // The image can be reused at once, because DrawTestImage has already copied its pixels
        // into the texture.
        image.FillRect(0, 0, kTextureSize, kTextureSize, test.secondColor);
        DrawTestImage(image, 0.0f, 0.0f, test.secondDiffuse);
        mDevice->EndScene();
        CopyPrimary();
    } catch (const TestException& e) {
        mDevice->EndScene();
        return SetFailure(e.mMessage);
    }
    int mismatches = 0;
    // Only the top-left 10 by 10 pixels are judged, well inside the 64 by 64 quad, so its edges
    // play no part. Wrong colours are a failure, while uneven but close ones are only a warning.
    const bool uniform = mTestImage.CountMismatches(test.expected, mismatches, 10, 10);
    if (mismatches > 0) {
        return SetFailure(test.failure);
    }
    if (!uniform) {
        SetWarning(test.warning);
    }
    return true;
}

bool D3DTester::RunClipTest()
{
    try {
        DXError(mDevice->BeginScene(), "");
        DXError(mDevice->Clear(kBlack), "Clear");
        mDevice->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        D3DTestImage image;
        image.Create(kTextureSize, kTextureSize);
        image.FillCheckerColumns();
        // Two pixels hang over the left and top edges, so image column 2 lands on target column 0.
        // The even shift keeps black on even columns, and 64 - 2 = 62 gives the visible area
        // checked below.
        DrawTestImage(image, -2.0f, -2.0f, kWhite);
        mDevice->EndScene();
        CopyPrimary();
    } catch (const TestException& e) {
        mDevice->EndScene();
        return SetFailure(e.mMessage);
    }
    // A wrong pattern only adds a warning; the test fails only when a device call does.
    if (mTestImage.CountCheckerMismatches(62, 62, 0, 0) > 0) {
        SetWarning("Clip problem detected.");
    }
    return true;
}

void D3DTester::DrawTestImage(const D3DTestImage& image, float x, float y, uint32_t diffuse)
{
    // Splits the image into texture-sized tiles, one quad each. A 64 by 64 test image needs a
    // single tile.
    for (int ty = 0; ty < image.mHeight; ty += kTextureSize) {
        for (int tx = 0; tx < image.mWidth; tx += kTextureSize) {
            DrawQuad(image, x + float(tx), y + float(ty), tx, ty, kTextureSize, kTextureSize, diffuse);
        }
    }
}

void D3DTester::DrawQuad(const D3DTestImage& image, float x, float y, int sourceX, int sourceY, int width,
                         int height, uint32_t diffuse)
{
    UploadTexture(image, sourceX, sourceY, width, height);
    const float u = float(width) / float(kTextureSize);
    const float v = float(height) / float(kTextureSize);
    const float w = float(width);
    const float h = float(height);
    Platform::RenderVertex vertices[4];
    // Corners run top-left, bottom-left, top-right, bottom-right, the order a strip needs for its
    // two triangles to fill the rectangle. The half-pixel shift lines texels up with pixels on a
    // device whose pixel centres lie at whole coordinates; without it the one-pixel columns could
    // blur or move.
    const float corners[4][4] = {{x - 0.5f, y - 0.5f, 0.0f, 0.0f},
                                 {x - 0.5f, y - 0.5f + h, 0.0f, v},
                                 {x - 0.5f + w, y - 0.5f, u, 0.0f},
                                 {x - 0.5f + w, y - 0.5f + h, u, v}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
        vertices[i].diffuse = diffuse;
    }
    DXError(mDevice->SetTexture(mTexture1), "SetTexture theTexture");
    DXError(mDevice->DrawPrimitive(Platform::Primitive::TriangleStrip, vertices, 4), "DrawPrimitive");
    // Leaves the texture unbound before the next quad's upload locks it again.
    DXError(mDevice->SetTexture(0), "SetTexture NULL");
}

void D3DTester::UploadTexture(const D3DTestImage& image, int sourceX, int sourceY, int width, int height)
{
    Platform::TextureLock lock;
    DXError(mDevice->LockTexture(mTexture1, &lock), "Lock Texture");
    const int copyWidth = std::min(width, image.mWidth - sourceX);
    const int copyHeight = std::min(height, image.mHeight - sourceY);
    uint8_t* bits = static_cast<uint8_t*>(lock.bits);
    // A tile cut off by the image's edge does not fill the texture, so it is cleared first;
    // otherwise texels of the previous upload would remain around the copied part.
    if (copyWidth < width || copyHeight < height) {
        std::fill_n(bits, size_t(kTextureSize) * size_t(lock.pitch), uint8_t(0));
    }
    for (int j = 0; j < copyHeight; ++j) {
        const uint32_t* in = &image.mPixels[size_t(sourceY + j) * size_t(image.mWidth) + size_t(sourceX)];
        // Rows are stepped by the lock's pitch in bytes, which may be larger than the width of the
        // pixels in a row.
        uint8_t* out = bits + size_t(j) * size_t(lock.pitch);
        for (int i = 0; i < copyWidth; ++i) {
            const uint32_t p = in[i];
            if (mA8R8G8B8) {
                std::copy_n(reinterpret_cast<const uint8_t*>(&p), 4, out + size_t(i) * 4);
            } else {
                // Keeps the top four bits of each channel, packed as alpha, red, green, blue:
                // 0x80FF0000 becomes 0x8F00.
                const uint16_t t = uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                            ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
                std::copy_n(reinterpret_cast<const uint8_t*>(&t), 2, out + size_t(i) * 2);
            }
        }
    }
    DXError(mDevice->UnlockTexture(mTexture1), "Texture Unlock");
}

void D3DTester::CopyPrimary()
{
    // ReadTarget gets only a pointer, with no size, so the target must match mTestImage exactly or
    // the read could run past the buffer.
    if (mDevice->GetTargetWidth() != mTestImage.mWidth || mDevice->GetTargetHeight() != mTestImage.mHeight) {
        throw TestException("Invalid Color Depth");
    }
    DXError(mDevice->ReadTarget(mTestImage.mPixels.get()), "CopyPrimary Lock");
}

} // namespace Kesto
