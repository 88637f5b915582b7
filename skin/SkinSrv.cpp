/*
 * Loads every skin of the program, keeps them in the service's slots and lends some of them out
 * through the entries of gcEnv(). Built-in skins come from a descriptor and an image resource held
 * in memory; the others from a descriptor file that names its image file. Those entries are plain
 * functions without an object argument, so they reach the service through g_service. The
 * constructor loads everything before it fills a slot or an entry, and the destructor clears the
 * entries before it deletes the skins.
 */
#include "SkinSrv.h"

#include <cstring>
#include <memory>
#include <vector>

#include "GDebug.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "GFormSkin.h"
#include "GModule.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "GcEnv.h"
#include "PlatResource.h"

namespace {

// The service that the functions below answer for: the one constructed last, or null once that one
// is destroyed.
SkinSrv* g_service = nullptr;

// An entry that is absent, has no data or is empty counts as missing, so callers may use data and
// size unchecked.
const plat::ResourceEntry& rawResource(const char* name)
{
    const plat::ResourceEntry* entry = plat::findResource(getAppInstance(), plat::ResourceKind::RawData, name);
    if (!entry || !entry->data || entry->size == 0)
        throw ExSkinResourceMissing(name);
    return *entry;
}

// Skin is the class to build: GSkin, or GFormSkin for the main and picture windows. Both names
// must exist as raw data, otherwise this throws before any skin is made.
template <typename Skin>
std::unique_ptr<Skin> builtInSkin(const char* skinResource, const char* imageResource, LoaderSrv& loader)
{
    // Declared outside the block because the skin is built from it further down, while the text
    // copy is dropped at the block's end.
    std::unique_ptr<GSkinDescriptor> descriptor;
    {
        // The resource's bytes carry no terminator: the parser gets a copy
        // one byte longer.
        const plat::ResourceEntry& text = rawResource(skinResource);
        std::vector<char> buffer(text.size + 1, '\0');
        std::memcpy(buffer.data(), text.data, text.size);
        try {
            descriptor = std::make_unique<GSkinDescriptor>(buffer.data());
        } catch (const ExPathAccessXmlDoc&) {
            // Replaces the parser's exception with a derived one that carries the resource name,
            // so handlers for the base type still match.
            throw ExSkinDescriptor(skinResource);
        }
    }
    const plat::ResourceEntry& image = rawResource(imageResource);
    // The stream takes its length as int; a size of 0x80000000 would no longer fit and come out
    // negative in the cast below.
    if (image.size > 0x7FFFFFFF)
        throw ExSkinResourceMissing(imageResource);
    // The stream wants a non-const pointer, hence the cast; it is opened for reading only, as the
    // resource data is const.
    GMemStream stream(const_cast<uint8_t*>(image.data), int(image.size), GStream::AccessRead);
    return std::make_unique<Skin>(*descriptor, stream, loader);
}

GSkin* envControlsSkin()
{
    // Null while no service exists, so callers must be ready for a missing skin.
    return g_service ? g_service->controlsSkin : nullptr;
}

GSkin* envTutorSkin()
{
    return g_service ? g_service->tutorSkin : nullptr;
}

GSkin* envSkinByName(const GString& name)
{
    return g_service ? g_service->getSkinByName(name) : nullptr;
}

}  // namespace

std::unique_ptr<GSkin> loadFileSkin(const GString& path, LoaderSrv& loader)
{
    std::unique_ptr<GSkinDescriptor> descriptor;
    try {
        descriptor = std::make_unique<GSkinDescriptor>(path);
    } catch (const ExPathAccessXmlDoc&) {
        throw ExSkinDescriptor(path.c_str());
    }
    // The image name is appended to the folder part as it stands, with no separator put in
    // between.
    const GString imagePath = GFileName(path).getPath() + descriptor->getString("General:SkinImage", "");
    std::unique_ptr<GFileStream> image;
    try {
        // Only the opening is inside the try block: what the skin's constructor throws while
        // reading the image passes through unchanged.
        image = std::make_unique<GFileStream>(imagePath, GFileStream::OpenExisting, GStream::AccessRead);
    } catch (const GExFileStreamError&) {
        throw ExSkinImage(imagePath.c_str(), path.c_str());
    }
    return std::make_unique<GSkin>(*descriptor, *image, loader);
}

SkinSrv::SkinSrv(const GString& programFolder, LoaderSrv& loader)
    : m_skinFolder(programFolder + "skins/gm/classic/")
{
    // Every skin is held by its owner until all have loaded: a throw on the
    // way frees the ones made before it.
    auto controls = builtInSkin<GSkin>("SKIN_CONTROLS", "JPG_CONTROLS", loader);
    auto picWin = builtInSkin<GFormSkin>("SKIN_PICWIN", "JPG_PICWIN", loader);
    auto main = builtInSkin<GFormSkin>("SKIN_MAIN", "JPG_MAIN", loader);
    auto icons = loadFileSkin(m_skinFolder + "Icons.skin", loader);
    auto mainTb = loadFileSkin(m_skinFolder + "MainTb.skin", loader);
    auto mainTbButtons = loadFileSkin(m_skinFolder + "MainTbButtons.skin", loader);
    auto toolParamsTb = loadFileSkin(m_skinFolder + "ToolParamsTb.skin", loader);
    auto toolsTb = loadFileSkin(m_skinFolder + "ToolsTb.skin", loader);
    auto toolsTbButtons = loadFileSkin(m_skinFolder + "ToolsTbButtons.skin", loader);
    auto browser = loadFileSkin(m_skinFolder + "Browser.skin", loader);
    auto tutor = builtInSkin<GSkin>("SKIN_TUTOR", "JPG_TUTOR", loader);
    auto promoBackground = loadFileSkin(m_skinFolder + "PromoDlgBackground.skin", loader);
    auto promoIcons = loadFileSkin(m_skinFolder + "PromoDlgIcons.skin", loader);

    // Nothing can throw between these releases, so ownership moves to the raw slots as a whole;
    // from here on the destructor is responsible for the skins.
    controlsSkin = controls.release();
    mainSkin = main.release();
    picWinSkin = picWin.release();
    // A second name for the same object, not a second skin; giving it a skin of its own would also
    // need a delete in the destructor.
    dialogSkin = picWinSkin;
    iconsSkin = icons.release();
    tutorSkin = tutor.release();
    browserSkin = browser.release();
    mainTbSkin = mainTb.release();
    mainTbButtonsSkin = mainTbButtons.release();
    toolParamsTbSkin = toolParamsTb.release();
    toolsTbSkin = toolsTb.release();
    toolsTbButtonsSkin = toolsTbButtons.release();
    promoDlgBackgroundSkin = promoBackground.release();
    promoDlgIconsSkin = promoIcons.release();

    // Published last, so a lookup through gcEnv() never meets a half-filled service.
    g_service = this;
    GcEnv& env = gcEnv();
    env.controlsSkin = envControlsSkin;
    env.tutorSkin = envTutorSkin;
    env.skinByName = envSkinByName;
}

SkinSrv::~SkinSrv()
{
    // If a newer service has taken over, the entries belong to it and stay in place when this one
    // goes.
    if (g_service == this) {
        g_service = nullptr;
        GcEnv& env = gcEnv();
        env.controlsSkin = nullptr;
        env.tutorSkin = nullptr;
        env.skinByName = nullptr;
    }
    // Slot 3 is slot 2 and is not deleted by itself.
    delete controlsSkin;
    delete mainSkin;
    delete picWinSkin;
    delete browserSkin;
    delete iconsSkin;
    delete tutorSkin;
    delete mainTbSkin;
    delete mainTbButtonsSkin;
    delete toolsTbSkin;
    delete toolParamsTbSkin;
    delete toolsTbButtonsSkin;
    delete promoDlgBackgroundSkin;
    delete promoDlgIconsSkin;
}

GSkin* SkinSrv::getSkinByName(const GString& name) const
{
    if (name == "SkinTutor")
        return tutorSkin;
    GH_DEBUG_MESSAGE("[SkinSrv] Unknown skin: " + name);
    return nullptr;
}
