// The cutscene player's update step and drawing.
//
// ComixUpdate/50pic_300act/ours runs one update step (clock and every actor) of a cutscene of 50
// pictures and 300 change actors (goal: 2 % of the 10 ms step, 200 us).
// ComixDraw/50pic/ours draws those 50 pictures (96 x 72, with a soft edge, placed in a grid over
// the 1024 x 768 screen) through the cutscene's picture drawing; ComixDraw/50pic/blit draws the
// same images at the same places with the graphics context's plain image drawing (goal: ours
// within 1.2 x); ComixDraw/50pic/transformed makes the transformed drawing calls directly.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "game/ui/ComixScene.h"
#include "game/ui/KtComixObjectPic.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

constexpr int kPictures = 50;
constexpr int kWidth = 96;
constexpr int kHeight = 72;

std::unique_ptr<Kesto::MemoryImage> MakePicture(const std::string&)
{
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->Create(kWidth, kHeight);
    uint32_t* bits = image->GetPixels();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int edge = std::min(std::min(x, kWidth - 1 - x), std::min(y, kHeight - 1 - y));
            const uint32_t alpha = edge >= 4 ? 255u : uint32_t(edge * 60 + 15);
            bits[y * kWidth + x] =
                alpha << 24 | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | 0x40;
        }
    }
    image->MarkBitsChanged();
    return image;
}

// x, y of picture i: a 10 x 5 grid over the screen.
int PlaceX(int i)
{
    return (i % 10) * 100 + 8;
}
int PlaceY(int i)
{
    return (i / 10) * 150 + 20;
}

// 50 pictures; with actors, six per picture (300) that run all the time: position, alpha,
// scale and angle on looping curves, offset and pivot once over a long interval.
std::string MakeDocument(bool actors)
{
    std::string xml = "<comix><objects>";
    for (int i = 0; i < kPictures; ++i)
        xml += "<object type=\"pic\" name=\"p" + std::to_string(i) + "\" file=\"p" + std::to_string(i) +
               ".png\" pos=\"" + std::to_string(PlaceX(i)) + ";" + std::to_string(PlaceY(i)) + "\"/>";
    xml += "</objects><episodes><episode>";
    if (actors) {
        for (int i = 0; i < kPictures; ++i) {
            const std::string object = "object=\"p" + std::to_string(i) + "\"";
            xml += "<actor action=\"change_pos_x\" " + object +
                   " val1=\"0\" val2=\"900\" t1=\"0\" t2=\"7\" loop=\"1\"/>";
            xml += "<actor action=\"change_alpha\" " + object +
                   " val1=\"0\" val2=\"1\" t1=\"0\" t2=\"2\" loop=\"1\" rule=\"sin\"/>";
            xml += "<actor action=\"change_scale\" " + object +
                   " val1=\"0.5\" val2=\"1.5\" t1=\"0\" t2=\"3\" loop=\"1\" rule=\"damper\"/>";
            xml += "<actor action=\"change_angle\" " + object +
                   " val1=\"0\" val2=\"360\" t1=\"0\" t2=\"5\" loop=\"1\" rule=\"easeIn\"/>";
            xml += "<actor action=\"change_offset\" " + object +
                   " val1=\"0;0\" val2=\"30;40\" t1=\"0\" t2=\"100000\" rule=\"crazy\"/>";
            xml += "<actor action=\"change_centerpos\" " + object +
                   " val1=\"0;0\" val2=\"96;72\" t1=\"0\" t2=\"100000\" rule=\"roof\"/>";
        }
    }
    xml += "</episode></episodes></comix>";
    return xml;
}

struct Fixture
{
    explicit Fixture(bool actors)
    {
        Kesto::InitTriRasterTable();
        ComixServices services;
        services.imageLoader = MakePicture;
        scene = std::make_unique<ComixScene>(services);
        const std::string xml = MakeDocument(actors);
        XmlLoadBuffer(xml.data(), xml.size(), document);
        scene->Load(document.document_element());
        screen.Create(1024, 768);
        screen.GetPixels();
    }

    XmlDocument document;
    std::unique_ptr<ComixScene> scene;
    Kesto::MemoryImage screen;
};

void ComixUpdateOurs(benchmark::State& state)
{
    Fixture fixture(true);
    for (auto _ : state) {
        fixture.scene->AdvanceClock(0.01f);
        fixture.scene->UpdateEpisodes();
    }
    benchmark::DoNotOptimize(fixture.scene->GetClock());
}

void ComixDrawOurs(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        Kesto::Graphics g(&fixture.screen);
        fixture.scene->Draw(g, 1024, 768);
    }
}

void ComixDrawBlit(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        Kesto::Graphics g(&fixture.screen);
        for (int i = 0; i < kPictures; ++i) {
            Kesto::Image* image =
                fixture.scene->GetObjects()[size_t(i)]->AsPicture()->GetPicture().GetImage();
            g.DrawImage(image, PlaceX(i), PlaceY(i));
        }
    }
}

void ComixDrawTransformed(benchmark::State& state)
{
    Fixture fixture(false);
    for (auto _ : state) {
        Kesto::Graphics g(&fixture.screen);
        g.SetColorizeImages(true);
        g.SetColor(Kesto::ColorRgba::White);
        for (int i = 0; i < kPictures; ++i) {
            Kesto::Image* image =
                fixture.scene->GetObjects()[size_t(i)]->AsPicture()->GetPicture().GetImage();
            Kesto::Matrix3 place;
            place.Translate(float(PlaceX(i)), float(PlaceY(i)));
            g.DrawImageTransformed(image, place, Kesto::IntRect(0, 0, kWidth, kHeight), 0.0f, 0.0f);
        }
    }
}

} // namespace

BENCHMARK(ComixUpdateOurs)->Name("ComixUpdate/50pic_300act/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ComixDrawOurs)->Name("ComixDraw/50pic/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ComixDrawBlit)->Name("ComixDraw/50pic/blit")->Unit(benchmark::kMicrosecond);
BENCHMARK(ComixDrawTransformed)->Name("ComixDraw/50pic/transformed")->Unit(benchmark::kMicrosecond);
