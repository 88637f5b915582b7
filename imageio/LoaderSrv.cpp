/*
 * Turns image files into pictures and back, using format loaders from a pool. Loading takes two
 * passes: the first reads the header into layer descriptors, a picture is built from their sizes
 * and the descriptors are pointed at its pixels, and the second decodes straight into them. Saving
 * points descriptors at the layers of an existing picture, or of an adapted copy when the format
 * cannot hold it and the user agrees. A host supplies dialogs, settings and usage counts, with a
 * default one standing in. Selection masks have a small file format of their own.
 */
#include "LoaderSrv.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "ExifTags.h"
#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GParamSet.h"
#include "GResString.h"
#include "GStream.h"
#include "JPX.h"
#include "GSystem.h"
#include "Layer.h"
#include "PictureKinds.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PlatFileInfo.h"
#include "PlatMessage.h"
#include "PlatSystem.h"
#include "Selection.h"

using namespace loadersrv;

namespace {

// The mask header stores each side in 16 bits.
constexpr int kMaxMaskSide = 65535;
// Interpolation 2 (cubic) for the icon shrink.
constexpr int kIconInterpolation = 2;
constexpr int kIconMaxSide = 255;

// Points a descriptor at a layer's current pixels.
void attachPixels(GLayerDesc& desc, GH::Layer& layer)
{
    // The descriptor borrows the layer's buffer and does not copy it, so the layer has to live as
    // long as the descriptor is used.
    desc.pixelFormat = 32;
    desc.pixels = layer.image()->pixels();
}

GString caption()
{
    return GString("Glimmerhaus");
}

// The size of the background that a Photo CD "Resolution" choice decodes to.
GSize pcdSize(int resolution)
{
    static const GSize sizes[] = {{192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}};
    // A choice outside 1 to 5 falls back to 3, which is 768 x 512. Choices count from 1 and the
    // table from 0.
    if (resolution < 1 || resolution > 5)
        resolution = 3;
    return sizes[resolution - 1];
}

}  // namespace

LoaderHost::~LoaderHost() = default;

int LoaderHost::showOptionsDialog(const char*, GParamSet&, int)
{
    // Answers 1, which the callers take as accepted, so without a real host the parameters go
    // through unchanged.
    return 1;
}

void LoaderHost::incrementUsage(const GString&) {}

GString LoaderHost::programFolder() const
{
    GFileName folder(plat::executableFolder().c_str());
    // The separator at the end lets callers append a relative path directly.
    folder.appendSeparator();
    return folder;
}

LoaderSrv::LoaderSrv() : m_pool(new GImageLoaderPool()), m_host(&m_defaultHost) {}

LoaderSrv::LoaderSrv(GImageLoaderPool* pool, LoaderHost* host)
    : m_pool(pool), m_host(host ? host : &m_defaultHost)
{
}

LoaderSrv::~LoaderSrv() = default;

// One object per descriptor after the background, on top of the list, each
// descriptor then pointed at its object's pixels. Throws GExNoMemory.
bool LoaderSrv::addObjects(GImage& image, GH::Picture& picture)
{
    // Starts at 1 because descriptor 0 is the background, which the picture already has.
    for (int i = 1; i < image.layers.count(); ++i) {
        GLayerDesc& desc = image.layers[i];
        std::unique_ptr<GH::Object> object(
            new GH::Object(GPoint(desc.x, desc.y), GSize(desc.width, desc.height), &picture));
        object->setName(desc.name);
        object->setVisible(desc.visible);
        object->setTransparency(desc.transparency);
        object->setMixOp(desc.mixOp);
        // The plain pointer is kept because release empties object, and the pixels are attached
        // after the insertion.
        GH::Object* raw = object.get();
        if (!picture.insertLayer(object.release(), picture.layerCount()))
            return false;
        attachPixels(desc, *raw);
    }
    return true;
}

bool LoaderSrv::withinMemoryLimit(const GImage& image)
{
    // Counts 4 bytes per pixel for each layer, widened to 64 bits before multiplying: 4000 x 3000
    // gives 48,000,000 bytes.
    int64_t bytes = 0;
    for (const GLayerDesc& layer : image.layers)
        bytes += int64_t(layer.width) * layer.height * 4;
    const int64_t limit = pictureMemoryLimit();
    if (bytes <= limit)
        return true;
    // The need is rounded up and the limit down: 48,000,000 bytes read as 46 MiB. One byte above a
    // limit of whole MiB thus still shows as a larger number.
    m_lastError.format("the picture needs %lld MiB, more than the picture memory limit of %lld MiB",
                       static_cast<long long>((bytes + (1 << 20) - 1) >> 20), static_cast<long long>(limit >> 20));
    return false;
}

GH::Picture* LoaderSrv::buildPicture(GImage& image, PictureKind kind)
{
    // The caller must have made sure that there is a first layer.
    const GSize size(image.layers[0].width, image.layers[0].height);
    switch (kind) {
    case pickind::GcEditor:
        return new GH::GcEditorPicture(size);
    case pickind::TemplateEditor:
        return new GH::TemplateEditorPicture(size);
    default:
        return new GH::Picture(size);
    }
}

int LoaderSrv::loadPicture(const GString& path, GH::Picture** out, PictureKind kind, bool withExif,
                           bool withProgress, GParamSet* decodeParams)
{
    GTmpWaitCursor waitCursor;
    *out = nullptr;
    m_lastError.clear();
    std::unique_ptr<GImage> image(m_pool->newImage());
    // Until the picture takes them, the tags belong to this call.
    struct ExifGuard {
        // The guard is declared after image, so it is destroyed first and finds the image still
        // alive on each way out.
        GImage& image;
        bool taken = false;
        ~ExifGuard()
        {
            if (!taken)
                delete image.exifTags;
            image.exifTags = nullptr;
        }
    } exifGuard{*image};
    if (withExif)
        image->readExif = m_host->readExifSetting();

    // Reads sizes and settings but no pixels; the layers get their memory further down.
    const uint8_t code = image->open(path, nullptr);
    if (code != kResultOk)
        return code == kResultUnsupportedVariant ? kUnsupported : kFailed;
    // Layer 0 is used without a test from here on.
    if (image->layers.count() < 1)
        return kFailed;

    if (GParamSet* params = image->decodeParams()) {
        params->merge(decodeParams);
        if (image->format() == kFormatPCD) {
            // The dialog works on a copy, so cancelling leaves the loader's own parameters as they
            // were.
            std::unique_ptr<GParamSet> copy(params->clone());
            if (m_host->showOptionsDialog("TLoaderPCDDecOptsDlg", *copy, 0) != 1)
                return kCancelled;
            params->assign(*copy);
            int resolution = 3;
            params->getInt("Resolution", resolution);
            GSize size = pcdSize(resolution);
            // The choices are landscape sizes; a portrait scan decodes its
            // rows at the turned size, so the layer must be turned too.
            if (image->layers[0].height > image->layers[0].width)
                size = GSize(size.height, size.width);
            // The size is changed before the memory check and before the picture is built, because
            // both go by the descriptor.
            image->layers[0].width = size.width;
            image->layers[0].height = size.height;
        }
    }

    // Checked before the picture is allocated, since a header can claim a size far beyond the
    // limit.
    if (!withinMemoryLimit(*image))
        return kFailed;

    std::unique_ptr<GH::Picture> picture;
    try {
        picture.reset(buildPicture(*image, kind));
    } catch (const GExNoMemory&) {
        return kFailed;
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    picture->setExifTags(image->exifTags);
    // From here the guard no longer deletes the tags; it just clears the image's pointer to them.
    exifGuard.taken = true;
    picture->setFileName(path);

    // The pixel pointers have to be in place before readPixels, which decodes into them.
    attachPixels(image->layers[0], *picture->background());
    try {
        if (!addObjects(*image, *picture))
            return kFailed;
    } catch (const GExNoMemory&) {
        return kFailed;
    } catch (const std::bad_alloc&) {
        return kFailed;
    }

    if (withProgress)
        image->progress = &m_progressListener;
    if (image->readPixels(path) != kResultOk)
        return kFailed;

    // The edit sidecar beside the file; the picture keeps it.
    if (m_host->jpxSetting()) {
        // Applied after decoding, since the edits need the pixels. A sidecar that cannot be read
        // is dropped and the load goes on.
        std::unique_ptr<JPX> jpx(new JPX(path));
        if (jpx->read()) {
            jpx->apply(picture.get(), m_host->jpxImportDescriptionSetting());
            picture->setJpx(jpx.release());
        }
    }

    picture->setFormat(image->format());
    // A resolution of 0 means that the file gave none; 72 is used then, for each axis by itself.
    picture->setResolution(image->xResolution ? double(image->xResolution) : 72.0,
                           image->yResolution ? double(image->yResolution) : 72.0);
    picture->setActiveLayer(0);

    const GString folder = m_host->programFolder();
    // A negative result means not found, so files from these two folders of the program itself are
    // left out of the usage count.
    if (path.find(folder + "skins/gm/") < 0 && path.find(folder + "Media/") < 0)
        m_host->incrementUsage(GString("LoadFileFormat") + GFileName(path).getExtension().toUpper());

    // Comes after the setters and the sidecar, so that nothing done while loading counts as an
    // edit.
    picture->setModified(false);
    *out = picture.release();
    return kOk;
}

int LoaderSrv::loadPictureFromStream(GStream& stream, GImageFormat format, GH::Picture** out)
{
    *out = nullptr;
    m_lastError.clear();
    std::unique_ptr<GImage> image(m_pool->newImage());
    // The image may begin in the middle of the stream, so its start is remembered instead of
    // assuming 0.
    const int32_t start = stream.tell();
    // The order matters: the layer count and the memory need mean something only after a
    // successful open.
    if (image->openStream(stream, format, nullptr) != kResultOk || image->layers.count() < 1 ||
        !withinMemoryLimit(*image)) {
        delete image->exifTags;
        image->exifTags = nullptr;
        return kFailed;
    }
    std::unique_ptr<GH::Picture> picture;
    try {
        picture.reset(new GH::Picture(GSize(image->layers[0].width, image->layers[0].height)));
        attachPixels(image->layers[0], *picture->background());
        if (!addObjects(*image, *picture))
            return kFailed;
    } catch (const GExNoMemory&) {
        return kFailed;
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    // Reading the header moved the stream, and the second pass has to begin where the first one
    // did.
    stream.seek(start, GStream::OriginBegin);
    if (image->readPixelsFromStream(stream) != kResultOk)
        return kFailed;
    picture->setFormat(image->format());
    picture->setResolution(image->xResolution ? double(image->xResolution) : 72.0,
                           image->yResolution ? double(image->yResolution) : 72.0);
    picture->setActiveLayer(0);
    // The layers were needed for decoding; the caller gets them merged.
    picture->flatten();
    *out = picture.release();
    return kOk;
}

bool LoaderSrv::readImageInfo(const GString& path, Thumbnail& info, bool withPreview, const GSize* box,
                              unsigned* pixels)
{
    info.clear();
    std::unique_ptr<GImage> image(m_pool->newImage());
    uint8_t code;
    // A preview needs both the flag and a box; without either of them the header alone is read.
    if (withPreview && box) {
        GPreviewRequest request;
        request.boxWidth = box->width;
        request.boxHeight = box->height;
        request.pixels = reinterpret_cast<uint8_t*>(pixels);
        code = image->open(path, &request);
        info.previewWidth = request.previewWidth;
        info.previewHeight = request.previewHeight;
    } else {
        code = image->open(path, nullptr);
    }
    // The tags have no use here and are deleted on success and failure alike, before the first
    // return.
    delete image->exifTags;
    image->exifTags = nullptr;
    if (code != kResultOk || image->layers.count() < 1) {
        // The preview size was copied before the result was known, so a failure sets it back to 0.
        info.previewWidth = info.previewHeight = 0;
        return false;
    }
    info.width = image->layers[0].width;
    info.height = image->layers[0].height;
    info.xResolution = image->xResolution;
    info.yResolution = image->yResolution;
    info.bitsPerPixel = bitsPerPixel(image->pixelFormat);
    info.format = image->format();
    return true;
}

// Describes the picture's layers without copying their pixels, so the picture must outlive the use
// of the returned image. The caller has to delete that image.
GImage* LoaderSrv::makeImage(const GString&, GH::Picture* picture, GImageFormat format, bool backgroundOnly)
{
    GImage* image = m_pool->newImage();
    image->setFormat(format);
    // The cast cuts off a fraction: 299.9 becomes 299.
    image->xResolution = uint32_t(picture->resolutionX());
    image->yResolution = uint32_t(picture->resolutionY());
    const int count = backgroundOnly ? 1 : picture->layerCount();
    for (int i = 0; i < count; ++i) {
        GH::Layer* layer = picture->layer(i);
        GLayerDesc desc;
        desc.width = layer->width();
        desc.height = layer->height();
        desc.name = layer->name();
        desc.visible = layer->isVisible();
        desc.x = layer->position().x;
        desc.y = layer->position().y;
        desc.transparency = layer->transparency();
        desc.mixOp = layer->mixOp();
        attachPixels(desc, *layer);
        image->addLayer(desc);
    }
    return image;
}

// "cannot write NAME: REASON" for a failed save.
static GString saveFailure(const GString& path, int error)
{
    GString text;
    // Error 0 means that the system reported nothing, so the text blames the format's writer
    // instead.
    text.format("cannot write %s: %s", GFileName(path).getName(true).c_str(),
                error ? std::strerror(error) : "the format's writer failed");
    return text;
}

int LoaderSrv::savePicture(const GString& path, GH::Picture* picture, GImageFormat format,
                           GParamSet* encodeParams)
{
    return save(path, picture, format, encodeParams, true);
}

int LoaderSrv::saveCopy(const GString& path, GH::Picture* picture, GImageFormat format, GParamSet* encodeParams)
{
    return save(path, picture, format, encodeParams, false);
}

// Shared by savePicture and saveCopy, which differ in whether success clears the picture's
// modified flag. Limits of the format are settled first, one question for each, and nothing is
// written if one is declined or an adaptation fails.
int LoaderSrv::save(const GString& path, GH::Picture* picture, GImageFormat format, GParamSet* encodeParams,
                    bool ofPicture)
{
    GTmpWaitCursor waitCursor;
    m_lastError.clear();
    if (!picture || !m_pool->hasFormat(format))
        return kFailed;
    std::unique_ptr<GImage> image(makeImage(path, picture, format, false));
    if (GParamSet* params = image->encodeParams())
        params->merge(encodeParams);
    GEncodingLimits limits;
    image->encodingLimits(limits);

    int result = kOk;
    std::unique_ptr<GH::Picture> copy;
    for (int i = 0; i < limits.count() && result == kOk; ++i) {
        const GEncodingLimit& limit = limits[i];
        // A kind without a text of its own leaves this at 0, and the question is then the general
        // one alone.
        int textId = 0;
        switch (limit.kind) {
        case GEncodingLimit::kOneLayer: textId = kTextOneLayer; break;
        case GEncodingLimit::kGreyLevels: textId = kTextGreyLevels; break;
        case GEncodingLimit::kColours: textId = kTextColours; break;
        case GEncodingLimit::kIconSize: textId = kTextIconSize; break;
        default: break;
        }
        GString text;
        if (textId)
            text.format(LoadRStr(textId).c_str(), defaultExtension(format).c_str());
        text += " ";
        text += LoadRStr(kTextContinue);
        if (plat::askMessage(text.c_str(), caption().c_str(), plat::MessageIcon::Warning,
                             plat::MessageButtons::YesNo) != plat::MessageAnswer::Yes) {
            result = kCancelled;
            break;
        }
        // The user has been told and nothing needs changing, so no copy is made for this limit.
        if (limit.warnOnly)
            continue;
        // The copy is made once and collects the adaptations; the user's picture keeps its layers
        // and size.
        if (!copy) {
            copy.reset(picture->clone());
            if (!copy) {
                result = kFailed;
                break;
            }
        }
        bool adapted = false;
        if (limit.kind == GEncodingLimit::kOneLayer) {
            adapted = copy->flatten();
        } else if (limit.kind == GEncodingLimit::kIconSize) {
            const int32_t w = copy->width();
            const int32_t h = copy->height();
            // Scales the longer side to 255: 510 x 255 gives a factor of 0.5 and, with fractions
            // cut off, 255 x 127.
            const double f = double(kIconMaxSide) / double(w > h ? w : h);
            // A picture of 1000 x 1 would shrink to a side of 0: keep one pixel.
            int32_t nw = int32_t(w * f);
            int32_t nh = int32_t(h * f);
            if (nw < 1)
                nw = 1;
            if (nh < 1)
                nh = 1;
            adapted = copy->scale(GSize(nw, nh), kIconInterpolation);
        }
        // A limit on grey levels or colours that is more than a warning has no adaptation above,
        // so it ends the save here.
        if (!adapted) {
            result = kFailed;
            break;
        }
        // The old image still points at layers from before the change, so it is rebuilt from the
        // copy. The new one starts without the caller's parameters, which are merged again.
        image.reset(makeImage(path, copy.get(), format, false));
        if (GParamSet* params = image->encodeParams())
            params->merge(encodeParams);
    }

    if (result == kOk) {
        image->progress = &m_progressListener;
        // The tags are lent for the save, from the original picture even when a copy is written,
        // and taken back before the result is looked at, because the picture keeps them.
        image->exifTags = static_cast<ExifTags*>(picture->exifTags());
        const uint8_t code = image->save(path);
        image->exifTags = nullptr;
        if (code != kResultOk) {
            result = kFailed;
            m_lastError = saveFailure(path, image->saveError);
        } else {
            // Only the picture's own file holds its edits now.
            if (ofPicture)
                picture->setModified(false);
            // The saved pixels already contain the edits. A sidecar left beside the file would be
            // applied to them a second time by loadPicture.
            if (m_host->jpxSetting()) {
                GFileName sidecar(path);
                sidecar.setExtension("jpx");
                if (fileExists(sidecar))
                    std::remove(sidecar.c_str());
            }
            m_host->incrementUsage(GString("SaveFileFormat") + GFileName(path).getExtension().toUpper());
        }
    }
    return result;
}

ImageFormatVector LoaderSrv::formats() const
{
    return m_pool->formats();
}

GString LoaderSrv::formatName(GImageFormat format) const
{
    GString name;
    m_pool->formatName(format, name);
    return name;
}

GString LoaderSrv::extensions(GImageFormat format) const
{
    GString list;
    m_pool->formatExtensions(format, list);
    return list;
}

GString LoaderSrv::defaultExtension(GImageFormat format) const
{
    GString list;
    if (!m_pool->formatExtensions(format, list))
        return list;
    // Takes the part before the first semicolon: a list "jpg;jpeg" has it at 3, and left(3) is
    // "jpg". A list with one entry is returned whole.
    const int semicolon = list.find(";");
    return semicolon < 0 ? list : list.left(semicolon);
}

bool LoaderSrv::canLoad(GImageFormat format) const
{
    // Stays false if the pool does not fill it in, so a format it does not know counts as not
    // loadable.
    bool out = false;
    m_pool->canLoad(format, out);
    return out;
}

bool LoaderSrv::canSave(GImageFormat format) const
{
    bool out = false;
    m_pool->canSave(format, out);
    return out;
}

bool LoaderSrv::hasEncodeOptions(GImageFormat format) const
{
    // BMP is answered here without asking the pool, whatever it holds for that format.
    if (format == kFormatBMP)
        return false;
    bool out = false;
    m_pool->hasEncodeParams(format, out);
    return out;
}

bool LoaderSrv::supportsLayers(GImageFormat format) const
{
    bool out = false;
    m_pool->supportsLayers(format, out);
    return out;
}

GParamSet* LoaderSrv::encodeParams(GImageFormat format) const
{
    return m_pool->encodeParams(format);
}

// Returns whether there was something to edit, not whether it was changed: a cancelled dialog also
// gives true. A format needs both parameters and a dialog name below.
bool LoaderSrv::editEncodeParams(GImageFormat format)
{
    GParamSet* params = m_pool->encodeParams(format);
    if (!params)
        return false;
    const char* dialog = nullptr;
    int flag = 0;
    switch (format) {
    case kFormatGIF: dialog = "TLoaderGIFEncOptsDlg"; break;
    case kFormatJPG: dialog = "TLoaderJPGEncOptsDlg"; break;
    case kFormatPPM: dialog = "TLoaderPNMEncOptsDlg"; break;
    // PGM shares its dialog with PPM, and the flag tells them apart.
    case kFormatPGM: dialog = "TLoaderPNMEncOptsDlg"; flag = 1; break;
    case kFormatPSD: dialog = "TLoaderPSDEncOptsDlg"; break;
    case kFormatTGA: dialog = "TLoaderTGAEncOptsDlg"; break;
    case kFormatTIF: dialog = "TLoaderTIFEncOptsDlg"; break;
    default: return false;
    }
    // Edited as a copy, which is assigned back on acceptance alone.
    std::unique_ptr<GParamSet> copy(params->clone());
    if (m_host->showOptionsDialog(dialog, *copy, flag) == 1)
        params->assign(*copy);
    return true;
}

bool LoaderSrv::loadSelection(const GString& path, GH::Picture* picture)
{
    if (!picture)
        return false;
    GTmpWaitCursor waitCursor;
    bool loaded = false;
    bool unknown = false;
    try {
        GFileStream file(path, GFileStream::OpenExisting, GStream::AccessRead);
        uint8_t header[kMaskHeaderSize];
        if (file.read(header, kMaskHeaderSize) == kMaskHeaderSize) {
            // The sides are stored high byte first: the bytes 01 40 stand for 320.
            const int32_t w = gbytes::getBE16(header + 4);
            const int32_t h = gbytes::getBE16(header + 6);
            if (std::memcmp(header, "PAMF", 4) != 0 || w == 0 || h == 0) {
                unknown = true;
            } else {
                // The header may claim far more than the file holds: look
                // before allocating.
                const int64_t need = int64_t(w) * h;
                // One byte per pixel follows the header, so 320 x 200 needs 64,000 bytes.
                const int64_t left = file.bytesLeft();
                // A negative count does not rule the file out; the number of bytes actually read
                // decides then.
                if (left < 0 || left >= need) {
                    PixChannel channel(GSize(w, h));
                    if (file.read(channel.pixels(), int(need)) == need) {
                        Selection* selection = picture->selection();
                        // The old selection is cleared after the mask has been read in full, so a
                        // short or unreadable file leaves it as it was.
                        selection->clear();
                        selection->copyRect(channel, ClipRect(0, 0, w, h), GPoint(0, 0));
                        // The mask was written directly, so the bounds have to be worked out again
                        // from it.
                        selection->recomputeBounds();
                        loaded = true;
                    }
                }
            }
        }
    } catch (const std::exception&) {
        loaded = false;
    }
    if (unknown)
        plat::showMessage(LoadRStr(kTextMaskUnknown).c_str(), caption().c_str(), plat::MessageIcon::Stop);
    if (!loaded)
        plat::showMessage(LoadRStr(kTextLoadFailed).c_str(), caption().c_str(), plat::MessageIcon::Stop);
    return loaded;
}

bool LoaderSrv::saveSelection(GFileName path, GH::Picture* picture)
{
    if (!picture || !picture->hasSelection())
        return false;
    const int32_t w = picture->width();
    const int32_t h = picture->height();
    // A larger side would lose its upper bits in the 16 bit casts below, and the file would
    // describe another size.
    if (w > kMaxMaskSide || h > kMaxMaskSide)
        return false;
    GTmpWaitCursor waitCursor;
    // path is a copy of the argument, so the caller's name keeps its extension.
    path.setExtension("pam");
    m_lastError.clear();
    try {
        PixChannel channel(GSize(w, h));
        // Gathers the selection into one buffer of w * h bytes, the layout that loadSelection
        // reads back.
        channel.copyRect(*picture->selection(), ClipRect(0, 0, w, h), GPoint(0, 0));
        // The whole file is made first and replaces the old mask only when
        // written out: a full disk or a size limit leaves the old one as it was.
        const int64_t n = int64_t(w) * h;
        // For 100 x 50 this is the header and 5000 bytes.
        std::vector<uint8_t> bytes(std::size_t(kMaskHeaderSize + n));
        std::memcpy(bytes.data(), "PAMF", 4);
        gbytes::putBE16(bytes.data() + 4, uint16_t(w));
        gbytes::putBE16(bytes.data() + 6, uint16_t(h));
        std::memcpy(bytes.data() + kMaskHeaderSize, channel.pixels(), std::size_t(n));
        int error = 0;
        if (plat::replaceFileContent(path.c_str(), bytes.data(), bytes.size(), &error))
            return true;
        m_lastError = saveFailure(path, error);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}
