// The JPEG and KVB loaders against libjpeg-turbo's own tools (cjpeg makes the
// files, djpeg -pnm decodes them), PIL for CMYK, ImageMagick's identify for
// what the writer sets, and a script that recovers the KVB key from a KVB
// file and the JPEG the writer makes of the same picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "ExifTags.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GStream.h"
#include "ProgressListener.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Output of a shell command; status in *status.
std::string capture(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        const int rc = pclose(pipe);
        if (status)
            *status = rc;
    } else if (status) {
        *status = -1;
    }
    return out;
}

// A binary PGM or PPM (maxval 255): its samples, 1 or 3 per pixel.
struct Pnm {
    int width = 0, height = 0, channels = 0;
    Bytes samples;
};

bool parsePnm(const std::string& data, Pnm& pnm)
{
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> pnm.width >> pnm.height >> maxval;
    in.get();
    if ((magic != "P5" && magic != "P6") || maxval != 255)
        return false;
    pnm.channels = magic == "P5" ? 1 : 3;
    pnm.samples.resize(size_t(pnm.width) * pnm.height * pnm.channels);
    in.read(reinterpret_cast<char*>(pnm.samples.data()), std::streamsize(pnm.samples.size()));
    return in.gcount() == std::streamsize(pnm.samples.size());
}

// A picture with smooth areas, edges and some deterministic noise, so that
// every coding step matters; odd sizes leave partial blocks at the edges.
Pnm testPicture(int width = 45, int height = 29)
{
    Pnm p;
    p.width = width;
    p.height = height;
    p.channels = 3;
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 27);
            p.samples.push_back(uint8_t((x * 255 / width + noise) & 0xFF));
            p.samples.push_back(uint8_t(x > width / 2 ? 220 : 30 + y * 4));
            p.samples.push_back(uint8_t(((x ^ y) * 16 + noise) & 0xFF));
        }
    return p;
}

std::string pnmBytes(const Pnm& p)
{
    std::string out = (p.channels == 1 ? "P5\n" : "P6\n") + std::to_string(p.width) + " " +
                      std::to_string(p.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(p.samples.data()), p.samples.size());
    return out;
}

// The same picture as the layer pixels of a save: blue, green, red, alpha.
Bytes toBgra(const Pnm& p, uint8_t alpha = 255)
{
    Bytes out;
    for (size_t i = 0; i < p.samples.size(); i += 3) {
        out.push_back(p.samples[i + 2]);
        out.push_back(p.samples[i + 1]);
        out.push_back(p.samples[i]);
        out.push_back(alpha);
    }
    return out;
}

GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

struct Decoded {
    uint8_t openCode = 255;
    uint8_t readCode = 255;
    std::unique_ptr<GImage> image;
    Bytes pixels;
};

// Open and readPixels through GImage over a memory stream, as the loader
// service does for a stream; the pixels start as 0x11 so that unwritten
// bytes show.
Decoded decode(const std::string& file, GImageFormat format, bool readExif = false)
{
    Decoded d;
    d.image.reset(pool().newImage());
    d.image->readExif = readExif;
    std::string copy = file;
    GMemStream in(copy.data(), int(copy.size()), GStream::AccessRead);
    d.openCode = d.image->openStream(in, format, nullptr);
    if (d.openCode != kResultOk || d.image->layers.count() != 1)
        return d;
    GLayerDesc& layer = d.image->layers[0];
    d.pixels.assign(size_t(layer.width) * layer.height * 4, 0x11);
    layer.pixels = d.pixels.data();
    layer.pixelFormat = 32;
    GMemStream again(copy.data(), int(copy.size()), GStream::AccessRead);
    d.readCode = d.image->readPixelsFromStream(again);
    return d;
}

// Saves width x height BGRA pixels with the format's loader through
// GImage::save; the file's bytes, empty on failure.
std::string save(const ghtest::ScratchDir& dir, GImageFormat format, Bytes& pixels, int width, int height,
                 int quality = -1, bool progressive = false, ExifTags* exif = nullptr, uint8_t* code = nullptr)
{
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(format);
    // The loader's own set: KVB has one without offering it (encodeParams() is null).
    GParamSet& params = image->loader()->encodeParams;
    if (quality >= 0)
        params.setInt("Quality", quality);
    params.setBool("Progressive", progressive);
    GLayerDesc layer;
    layer.width = width;
    layer.height = height;
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    image->addLayer(layer);
    image->xResolution = 72;
    image->yResolution = 72;
    image->exifTags = exif;
    const std::string path = dir / (format == kFormatKVB ? "out.kvb" : "out.jpg");
    const uint8_t result = image->save(path.c_str());
    image->exifTags = nullptr;
    if (code)
        *code = result;
    return result == kResultOk ? readFile(path) : std::string();
}

// Pixels decoded by us against djpeg's samples of the same file.
void expectEqualToDjpeg(const Decoded& d, const Pnm& ref, const std::string& what, bool libraryAlpha = true)
{
    ASSERT_EQ(d.openCode, kResultOk) << what;
    ASSERT_EQ(d.readCode, kResultOk) << what;
    const GLayerDesc& layer = d.image->layers[0];
    ASSERT_EQ(layer.width, ref.width) << what;
    ASSERT_EQ(layer.height, ref.height) << what;
    int differing = 0;
    for (int i = 0; i < ref.width * ref.height; ++i) {
        const uint8_t* px = &d.pixels[size_t(i) * 4];
        const uint8_t* s = &ref.samples[size_t(i) * ref.channels];
        const uint8_t r = s[0], g = ref.channels == 3 ? s[1] : s[0], b = ref.channels == 3 ? s[2] : s[0];
        if (px[0] != b || px[1] != g || px[2] != r || px[3] != 255)
            ++differing;
    }
    EXPECT_EQ(differing, 0) << what;
    // Grey and colour: the library wrote the alpha bytes (they start as
    // 0x11 here), so the image's own opaque pass was left out; CMYK rows
    // leave them to that pass.
    EXPECT_EQ(d.image->pixelsOpaque, libraryAlpha) << what;
}

class JpegTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ppm = dir.write("in.ppm", pnmBytes(testPicture()));
    }
    // cjpeg's output for the options, read back.
    std::string cjpeg(const std::string& options, const std::string& name)
    {
        const std::string out = dir / name;
        EXPECT_EQ(std::system(("cjpeg " + options + " -outfile " + out + " " + ppm).c_str()), 0);
        return readFile(out);
    }
    Pnm djpeg(const std::string& file)
    {
        const std::string path = dir.write("djpeg.jpg", file);
        Pnm pnm;
        EXPECT_TRUE(parsePnm(capture("djpeg -pnm " + path + " 2>/dev/null"), pnm));
        return pnm;
    }

    ghtest::ScratchDir dir;
    std::string ppm;
};

TEST_F(JpegTools, DecodesLikeDjpeg)
{
    struct Case {
        const char* options;
        PixelFormat format;
    } cases[] = {
        {"-quality 90", 24},
        {"-quality 80 -sample 2x2", 24},
        {"-quality 85 -progressive", 24},
        {"-quality 70 -grayscale", 208},
        {"-quality 75 -restart 1", 24},
        {"-quality 75 -sample 2x1 -restart 1B", 24},
        {"-quality 60 -grayscale -progressive", 208},
        {"-rgb -quality 90", 24},
    };
    for (const Case& c : cases) {
        const std::string file = cjpeg(c.options, "case.jpg");
        const Decoded d = decode(file, kFormatJPG);
        expectEqualToDjpeg(d, djpeg(file), c.options);
        EXPECT_EQ(d.image->pixelFormat, c.format) << c.options;
    }
}

// A file cut off in its scan reads, after the library's warning, as if it
// ended there, the same way djpeg reads it; cut in its header it is an error.
TEST_F(JpegTools, TruncatedFiles)
{
    for (const char* options : {"-quality 90", "-quality 90 -progressive"}) {
        const std::string whole = cjpeg(options, "whole.jpg");
        // Halfway into the last scan (a progressive file's last refinement).
        const size_t scan = whole.rfind("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        const std::string cut = whole.substr(0, scan + (whole.size() - scan) / 2);
        expectEqualToDjpeg(decode(cut, kFormatJPG), djpeg(cut), options);
        EXPECT_EQ(decode(whole.substr(0, 100), kFormatJPG).openCode, kResultCodecFailed) << options;
    }
    EXPECT_EQ(decode("", kFormatJPG).openCode, kResultCodecFailed);
    EXPECT_EQ(decode("not a jpeg at all", kFormatJPG).openCode, kResultCodecFailed);
}

// The file with its frame header made to say width x height.
std::string withFrameSize(std::string file, int width, int height)
{
    for (size_t at = 2; at + 9 < file.size();) {
        const uint8_t marker = uint8_t(file[at + 1]);
        if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC9 && marker <= 0xCB)) {
            file[at + 5] = char(height >> 8);
            file[at + 6] = char(height);
            file[at + 7] = char(width >> 8);
            file[at + 8] = char(width);
            return file;
        }
        at += 2 + (size_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]));
    }
    return std::string();
}

// Huffman codes take at least a bit for each 8 x 8 block: a file whose coded
// data cannot hold that for its size is refused before anything is allocated
// for it. Arithmetic coding can take less, and a uniform picture in Huffman
// codes still has its bits.
TEST_F(JpegTools, CodedDataMustHoldTheDeclaredBlocks)
{
    for (const char* options : {"-quality 90", "-quality 90 -progressive", "-grayscale -optimize"}) {
        const std::string huge = withFrameSize(cjpeg(options, "small.jpg"), 16384, 16384);
        ASSERT_FALSE(huge.empty()) << options;
        EXPECT_EQ(decode(huge, kFormatJPG).openCode, kResultBadHeader) << options;
    }
    Pnm grey;
    grey.width = grey.height = 2048;
    grey.channels = 1;
    grey.samples.assign(size_t(2048) * 2048, 128);
    const std::string uniform = dir.write("uniform.pgm", pnmBytes(grey));
    const int64_t blocks = 2048 / 8 * 2048 / 8;
    for (const char* options : {"-optimize", "-arithmetic", "-optimize -progressive"}) {
        const std::string out = dir / "uniform.jpg";
        ASSERT_EQ(std::system(("cjpeg " + std::string(options) + " -outfile " + out + " " + uniform).c_str()), 0);
        const std::string file = readFile(out);
        if (std::string(options) == "-arithmetic") {
            EXPECT_LT(int64_t(file.size()) * 8, blocks);
        }
        expectEqualToDjpeg(decode(file, kFormatJPG), djpeg(file), options);
    }
}

// The JFIF densities: unit 1 as they are, unit 2 converted to dots per inch
// and rounded, anything else 0.
TEST_F(JpegTools, Resolution)
{
    const std::string file = cjpeg("-quality 75", "res.jpg");
    ASSERT_EQ(file.compare(6, 5, std::string("JFIF\0", 5)), 0);
    struct Case {
        uint8_t unit;
        uint16_t x, y;
        uint32_t dpiX, dpiY;
    } cases[] = {
        {2, 28, 28, 71, 71}, {1, 300, 150, 300, 150}, {0, 1, 1, 0, 0}, {2, 118, 40, 300, 102}, {3, 72, 72, 0, 0},
    };
    for (const Case& c : cases) {
        std::string patched = file;
        patched[13] = char(c.unit);
        patched[14] = char(c.x >> 8);
        patched[15] = char(c.x);
        patched[16] = char(c.y >> 8);
        patched[17] = char(c.y);
        const Decoded d = decode(patched, kFormatJPG);
        ASSERT_EQ(d.openCode, kResultOk);
        EXPECT_EQ(d.image->xResolution, c.dpiX) << int(c.unit) << " " << c.x;
        EXPECT_EQ(d.image->yResolution, c.dpiY) << int(c.unit) << " " << c.y;
    }
}

// CMYK: red c * k / 255, green m * k / 255, blue y * k / 255 of the stored
// samples. PIL writes the file (Adobe-inverted, as most CMYK JPEGs are) and
// gives the samples back; the script undoes PIL's inversion so that it works
// on the samples as stored, which are what the library hands us.
TEST_F(JpegTools, CmykAgainstPil)
{
    const std::string jpg = dir / "cmyk.jpg";
    const std::string script =
        "import sys, numpy as np\n"
        "from PIL import Image\n"
        "h, w = 19, 33\n"
        "y, x = np.mgrid[0:h, 0:w]\n"
        "a = np.stack([x * 7 % 256, y * 13 % 256, (x * y) % 256, 255 - x * 5], -1).astype(np.uint8)\n"
        "Image.fromarray(a, 'CMYK').save(sys.argv[1], quality=95)\n"
        "im = Image.open(sys.argv[1])\n"
        "inverted = str(im.tile[0][3]).find('CMYK;I') >= 0\n"
        "s = np.asarray(im).astype(np.int64)\n"
        "if inverted:\n"
        "    s = 255 - s\n"
        "rgb = np.stack([s[..., 0] * s[..., 3] // 255, s[..., 1] * s[..., 3] // 255,\n"
        "                s[..., 2] * s[..., 3] // 255], -1).astype(np.uint8)\n"
        "sys.stdout.buffer.write(b'P6\\n%d %d\\n255\\n' % (w, h) + rgb.tobytes())\n";
    const std::string scriptPath = dir.write("cmyk.py", script);
    int status = -1;
    Pnm ref;
    ASSERT_TRUE(parsePnm(capture("/usr/bin/python3 " + scriptPath + " " + jpg, &status), ref));
    ASSERT_EQ(status, 0);
    const Decoded d = decode(readFile(jpg), kFormatJPG);
    EXPECT_EQ(d.image->pixelFormat, 400);
    expectEqualToDjpeg(d, ref, "cmyk", false);
}

TEST_F(JpegTools, WriterSettings)
{
    const Pnm picture = testPicture();
    Bytes pixels = toBgra(picture);
    std::string file = save(dir, kFormatJPG, pixels, picture.width, picture.height);
    ASSERT_FALSE(file.empty());
    const std::string path = dir.write("written.jpg", file);
    EXPECT_EQ(capture("identify-im6.q16 -format '%Q %[jpeg:sampling-factor] %[interlace]' " + path),
              "75 1x1,1x1,1x1 None");
    // A JFIF header right after SOI: version, unit 1 (dots per inch), 72 x 72.
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(file.substr(0, 11), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11));
    EXPECT_EQ(file.substr(13, 5), std::string("\x01\x00\x48\x00\x48", 5));
    // djpeg reads what we write as we read it.
    expectEqualToDjpeg(decode(file, kFormatJPG), djpeg(file), "written");

    file = save(dir, kFormatJPG, pixels, picture.width, picture.height, 90, true);
    const std::string progressive = dir.write("progressive.jpg", file);
    EXPECT_EQ(capture("identify-im6.q16 -format '%Q %[jpeg:sampling-factor] %[interlace]' " + progressive),
              "90 1x1,1x1,1x1 JPEG");
    expectEqualToDjpeg(decode(file, kFormatJPG), djpeg(file), "progressive");
}

// A tiny Exif block: length, "Exif\0\0", an Intel TIFF header and an IFD0
// with one ASCII entry (Make, tag 0x10F) whose text lies after the directory.
std::string exifBlock()
{
    std::string tiff("II\x2A\x00\x08\x00\x00\x00", 8);
    tiff += std::string("\x01\x00", 2);                                          // one entry
    tiff += std::string("\x0F\x01\x02\x00\x06\x00\x00\x00\x1A\x00\x00\x00", 12);  // Make, 6 chars at 26
    tiff += std::string("\x00\x00\x00\x00", 4);                                  // no next IFD
    tiff += std::string("Kamer\0", 6);
    std::string block = std::string("Exif\0\0", 6) + tiff;
    const size_t length = block.size() + 2;
    return std::string(1, char(length >> 8)) + std::string(1, char(length)) + block;
}

TEST_F(JpegTools, ExifBlockReplacesJfif)
{
    const Pnm picture = testPicture();
    Bytes pixels = toBgra(picture);
    const std::string block = exifBlock();
    ExifTags tags;
    tags.rawBlock = new uint8_t[block.size()];
    std::memcpy(tags.rawBlock, block.data(), block.size());
    const std::string file = save(dir, kFormatJPG, pixels, picture.width, picture.height, -1, false, &tags);
    ASSERT_FALSE(file.empty());
    // SOI, then APP1 with the block's own length field and bytes, and no JFIF.
    EXPECT_EQ(file.substr(0, 4), "\xFF\xD8\xFF\xE1");
    EXPECT_EQ(file.substr(4, block.size()), block);
    EXPECT_EQ(file.find("\xFF\xE0"), std::string::npos);
    const std::string path = dir.write("exif.jpg", file);
    EXPECT_EQ(capture("exiftool -s3 -Make " + path), "Kamer\n");
    EXPECT_EQ(tags.mainTags.count(0xA002) ? tags.mainTags.at(0xA002)->value : GString(), GString("45"));
    EXPECT_EQ(tags.mainTags.count(0xA003) ? tags.mainTags.at(0xA003)->value : GString(), GString("29"));

    // HoldExif false: the JFIF header again, no APP1.
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(kFormatJPG);
    image->encodeParams()->setBool("HoldExif", false);
    GLayerDesc layer;
    layer.width = picture.width;
    layer.height = picture.height;
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    image->addLayer(layer);
    image->exifTags = &tags;
    const std::string plain = dir / "plain.jpg";
    ASSERT_EQ(image->save(plain.c_str()), kResultOk);
    image->exifTags = nullptr;
    const std::string bytes = readFile(plain);
    EXPECT_EQ(bytes.substr(0, 4), "\xFF\xD8\xFF\xE0");
    EXPECT_EQ(bytes.find("Exif"), std::string::npos);

    // Opening reads the tags when asked, and only then keeps them.
    Decoded withTags = decode(file, kFormatJPG, true);
    ASSERT_EQ(withTags.openCode, kResultOk);
    ASSERT_NE(withTags.image->exifTags, nullptr);
    EXPECT_NE(withTags.image->exifTags->rawBlock, nullptr);
    delete withTags.image->exifTags;
    withTags.image->exifTags = nullptr;
    EXPECT_EQ(decode(file, kFormatJPG, false).image->exifTags, nullptr);
}

// The KVB file is the JPEG the writer makes at quality 95, scrambled: the
// script recovers the key from the two files by inverting the formula at
// every position and checks that it repeats with period 28.
TEST_F(JpegTools, KvbIsTheScrambledJpeg)
{
    const Pnm picture = testPicture(97, 61);
    Bytes pixels = toBgra(picture);
    const std::string kvb = save(dir, kFormatKVB, pixels, picture.width, picture.height);
    const std::string jpg = save(dir, kFormatJPG, pixels, picture.width, picture.height, 95);
    ASSERT_FALSE(kvb.empty());
    ASSERT_EQ(kvb.size(), jpg.size());
    ASSERT_GT(kvb.size(), 8192u);  // more than two pieces of the stream managers
    const std::string kvbPath = dir.write("a.kvb", kvb);
    const std::string jpgPath = dir.write("a.jpg", jpg);
    const std::string script = dir.write(
        "key.py",
        "import sys\n"
        "s = open(sys.argv[1], 'rb').read()\n"
        "x = open(sys.argv[2], 'rb').read()\n"
        "k = [(~(s[p] ^ (((p * p) % 2**32) >> 8 & 0xFF)) ^ x[p]) & 0xFF for p in range(len(s))]\n"
        "key = bytes(k[:28])\n"
        "assert all(k[p] == key[p % 28] for p in range(len(k))), 'no key of 28'\n"
        "assert all(32 <= c < 127 for c in key), 'not printable'\n"
        "sys.stdout.write(key.decode('ascii'))\n");
    int status = -1;
    const std::string key = capture("/usr/bin/python3 " + script + " " + kvbPath + " " + jpgPath, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(key.size(), 28u);

    // Read back: the same pixels as the JPEG; each opened as the other fails
    // in the library.
    const Decoded a = decode(kvb, kFormatKVB);
    const Decoded b = decode(jpg, kFormatJPG);
    ASSERT_EQ(a.readCode, kResultOk);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(decode(kvb, kFormatJPG).openCode, kResultCodecFailed);
    EXPECT_EQ(decode(jpg, kFormatKVB).openCode, kResultCodecFailed);
}

TEST(JpegLoader, SaveRefusesOtherLayouts)
{
    ghtest::ScratchDir dir;
    Bytes pixels(16 * 4, 0);
    for (GImageFormat format : {kFormatJPG, kFormatKVB}) {
        std::unique_ptr<GImage> image(pool().newImage());
        image->setFormat(format);
        GLayerDesc layer;
        layer.width = 4;
        layer.height = 4;
        layer.pixels = pixels.data();
        layer.pixelFormat = 24;
        image->addLayer(layer);
        EXPECT_EQ(image->save((dir / "a").c_str()), kResultPixelFormat);
        image->layers[0].pixelFormat = 32;
        image->addLayer(image->layers[0]);
        EXPECT_EQ(image->save((dir / "a").c_str()), kResultLayerCount);
    }
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
}

// A stream that takes at most `limit` bytes in all, and can report a failed
// flush.
class ShortStream : public GStream {
public:
    ShortStream(int limit, bool failFlush) : GStream(AccessWrite), m_limit(limit), m_failFlush(failFlush) {}
    bool seek(int32_t, int) override { return false; }
    int32_t tell() override { return m_written; }
    int read(void*, int) override { return 0; }
    int write(const void*, int n) override
    {
        const int take = n < m_limit - m_written ? n : m_limit - m_written;
        m_written += take;
        return take;
    }
    bool truncate(int32_t) override { return false; }
    bool failed() override { return m_flushed && m_failFlush; }
    bool eof() override { return false; }
    bool flush() override
    {
        m_flushed = true;
        return !m_failFlush;
    }

private:
    int m_limit;
    bool m_failFlush;
    int m_written = 0;
    bool m_flushed = false;
};

TEST(JpegLoader, WriteErrorsAreLibraryErrors)
{
    const Pnm picture = testPicture(120, 80);
    Bytes pixels = toBgra(picture);
    struct Case {
        int limit;
        bool failFlush;
        uint8_t expected;
    } cases[] = {
        {1 << 30, false, kResultOk},
        {5000, false, kResultCodecFailed},   // a full piece written short
        {4096, false, kResultCodecFailed},   // the last piece not taken at all
        {4097, false, kResultCodecFailed},   // the last piece taken in part
        {1 << 30, true, kResultCodecFailed}, // the stream fails at the end
    };
    for (GImageFormat format : {kFormatJPG, kFormatKVB})
        for (const Case& c : cases) {
            std::unique_ptr<GImage> image(pool().newImage());
            image->setFormat(format);
            GLayerDesc layer;
            layer.width = picture.width;
            layer.height = picture.height;
            layer.pixels = pixels.data();
            layer.pixelFormat = 32;
            image->addLayer(layer);
            ShortStream out(c.limit, c.failFlush);
            auto* loader = dynamic_cast<GStreamImageLoader*>(image->loader());
            ASSERT_NE(loader, nullptr);
            EXPECT_EQ(loader->save(out, *image), c.expected) << c.limit << " " << c.failFlush;
        }
}

class CountingProgress : public GProgressListener {
public:
    void begin(uint32_t t) override { total = t; }
    void step(uint32_t d) override
    {
        ordered = ordered && d >= last && d < total;
        last = d;
        ++steps;
    }
    void end() override { ended = true; }
    uint32_t total = 0, last = 0;
    int steps = 0;
    bool ordered = true, ended = false;
};

TEST(JpegLoader, ReadPixelsChecksTheLayerAndReportsProgress)
{
    ghtest::ScratchDir dir;
    const Pnm picture = testPicture(40, 70);
    Bytes pixels = toBgra(picture);
    const std::string file = save(dir, kFormatJPG, pixels, picture.width, picture.height);
    ASSERT_FALSE(file.empty());

    std::unique_ptr<GImage> image(pool().newImage());
    std::string copy = file;
    GMemStream in(copy.data(), int(copy.size()), GStream::AccessRead);
    ASSERT_EQ(image->openStream(in, kFormatJPG, nullptr), kResultOk);
    ASSERT_EQ(image->layers.count(), 1);
    auto* loader = dynamic_cast<GStreamImageLoader*>(image->loader());
    Bytes out(size_t(40 * 70 * 4));
    image->layers[0].pixels = out.data();
    GMemStream again(copy.data(), int(copy.size()), GStream::AccessRead);
    EXPECT_EQ(loader->readPixels(again, *image), kResultPixelFormat);
    image->layers[0].pixelFormat = 32;
    image->layers[0].height = 69;  // no longer the file's size
    again.seek(0, GStream::OriginBegin);
    EXPECT_EQ(loader->readPixels(again, *image), kResultBadHeader);
    image->layers[0].height = 70;
    CountingProgress progress;
    image->progress = &progress;
    again.seek(0, GStream::OriginBegin);
    EXPECT_EQ(image->readPixelsFromStream(again), kResultOk);
    EXPECT_EQ(progress.total, 70u);
    EXPECT_GT(progress.steps, 0);
    EXPECT_TRUE(progress.ordered);
    EXPECT_TRUE(progress.ended);

    // The preview of the 40 x 70 picture fills the box's height.
    GPreviewRequest request;
    Bytes box(16 * 16 * 4, 0);
    request.boxWidth = 16;
    request.boxHeight = 16;
    request.pixels = box.data();
    again.seek(0, GStream::OriginBegin);
    EXPECT_EQ(image->openStream(again, kFormatJPG, &request), kResultOk);
    EXPECT_EQ(request.previewWidth, 40 * 16 / 70);
    EXPECT_EQ(request.previewHeight, 16);
}

}  // namespace
