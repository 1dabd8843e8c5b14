// Texture decoding: the cost of turning a 1024 x 1024 image file into the
// pixels a GL upload takes, split into the decoder and the processing pass
// (padding, premultiplying, packing to 16 bits).

#include "Graphics/Textures/TextureFormats.h"

#include "../../tests/Graphics/Textures/TestImageFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

using namespace Quendal;

namespace {

// Flat areas, gradients and a noisy patch with soft alpha, so both the
// decoder's runs and its literals and every premultiplication branch are hit.
TestImages::Image artwork(int width, int height) {
    TestImages::Image image(width, height, {40, 90, 160, 255});
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x < width / 2 && y < height / 2) continue;
            noise = noise * 1664525u + 1013904223u;
            const uint8_t n = uint8_t(noise >> 27);
            image.at(x, y) = {uint8_t(x + n), uint8_t(y), uint8_t((x + y) / 8), uint8_t(x < width * 3 / 4 ? 255 : y)};
        }
    }
    return image;
}

const TestImages::Bytes& pngFile(int side) {
    static TestImages::Bytes pot = TestImages::craftedPng(artwork(1024, 1024), true, true);
    static TestImages::Bytes npot = TestImages::craftedPng(artwork(1000, 1000), true, true);
    return side == 1024 ? pot : npot;
}

void BM_DecodePNG(benchmark::State& state) {
    const TestImages::Bytes& file = pngFile(int(state.range(0)));
    for (auto _ : state) {
        TextureBuffer buffer;
        if (!decodeImage(file.data(), unsigned(file.size()), buffer)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(buffer.pixels);
        releaseImagePixels(buffer.pixels);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(file.size()));
}
BENCHMARK(BM_DecodePNG)->Arg(1024)->Arg(1000)->Unit(benchmark::kMillisecond);

// range(0): side; range(1): colour space; range(2): 1 premultiply.
void BM_ProcessImageBufferAndMakePOT(benchmark::State& state) {
    const TestImages::Bytes& file = pngFile(int(state.range(0)));
    TextureBuffer decoded;
    if (!decodeImage(file.data(), unsigned(file.size()), decoded)) {
        state.SkipWithError("decode failed");
        return;
    }
    const size_t bytes = size_t(decoded.width) * decoded.height * 4;
    unsigned char* pristine = static_cast<unsigned char*>(std::malloc(bytes));
    std::memcpy(pristine, decoded.pixels, bytes);
    const TextureInMemoryColorspace colorspace = static_cast<TextureInMemoryColorspace>(state.range(1));
    const ProcessImageAlpha alpha = state.range(2) != 0 ? PIA_PREMULTIPLY : PIA_LEAVE;
    for (auto _ : state) {
        // In-place processing changes the input, so each pass starts from the decoded pixels.
        state.PauseTiming();
        std::memcpy(decoded.pixels, pristine, bytes);
        state.ResumeTiming();
        unsigned char* out = processImageBufferAndMakePOT(decoded, colorspace, PIBO_NONE, PIO_NONE, alpha, 0.0f,
                                                          Color(0, 0, 0, 255), 0.0f);
        benchmark::DoNotOptimize(out);
        if (out != decoded.pixels) releaseImagePixels(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    releaseImagePixels(decoded.pixels);
    std::free(pristine);
}
BENCHMARK(BM_ProcessImageBufferAndMakePOT)
    ->ArgNames({"side", "colorspace", "premultiply"})
    ->Args({1024, 0, 0})
    ->Args({1024, 0, 1})
    ->Args({1024, 1, 0})
    ->Args({1024, 3, 1})
    ->Args({1000, 0, 0})
    ->Args({1000, 0, 1})
    // A power-of-two image left as it is costs next to nothing, so the library
    // would repeat the untimed 4 MB copy millions of times before half a second
    // of processing was timed; a fixed count of rounds finishes every case.
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
