#pragma once
// SkinSrv: the program's registry of skins. Its constructor loads every skin
// once, from the built-in resources ("SKIN_" and "JPG_" plus a name, raw
// data) and from the ".skin" files of the skin folder (the program folder
// followed by "skins/gm/classic/"), and the skins live until the service is
// destroyed. Users read the slots directly.

#include <exception>
#include <memory>
#include <string>

#include "GException.h"
#include "GString.h"
#include "PathAccessXmlDoc.h"

class GFormSkin;
class GSkin;
class LoaderSrv;

// A built-in skin resource the program lacks: the installation is broken and
// the program cannot start.
class ExSkinResourceMissing : public std::exception {
public:
    explicit ExSkinResourceMissing(const char* name) : m_text(std::string("[SkinSrv] Missing resource: ") + name) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A skin descriptor (a skin file or a built-in resource) that does not load
// or parse; names it. Caught as the XML document's own exception.
class ExSkinDescriptor : public ExPathAccessXmlDoc {
public:
    explicit ExSkinDescriptor(const std::string& source)
        : m_text("[SkinSrv] Cannot read the skin descriptor " + source)
    {
    }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// The image of a skin file that does not open; names the image and the skin
// file. Caught as the file stream's own exception.
class ExSkinImage : public GExFileStreamError {
public:
    ExSkinImage(const std::string& image, const std::string& skinFile)
        : m_text("[SkinSrv] Cannot open the skin image " + image + " of " + skinFile)
    {
    }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A skin file of the skin folder with the image its "General:SkinImage"
// names beside it. Throws as the service's constructor does.
std::unique_ptr<GSkin> loadFileSkin(const GString& path, LoaderSrv& loader);

class SkinSrv {
public:
    // programFolder ends with '/'. Throws ExSkinDescriptor (an
    // ExPathAccessXmlDoc) for a descriptor that does not load or parse,
    // ExSkinImage (a GExFileStreamError) for a skin image file that does not
    // open, ExSkinResourceMissing for a missing built-in resource; nothing
    // made before is kept then. While the service lives it
    // fills the skin entries of gcEnv().
    SkinSrv(const GString& programFolder, LoaderSrv& loader);
    SkinSrv(const SkinSrv&) = delete;
    SkinSrv& operator=(const SkinSrv&) = delete;
    ~SkinSrv();

    // "SkinTutor" gives tutorSkin; any other name shows the debug message
    // "[SkinSrv] Unknown skin: NAME" and gives null.
    GSkin* getSkinByName(const GString& name) const;

    const GString& skinFolder() const { return m_skinFolder; }

    // The slots, in the order of their numbers; dialogSkin is picWinSkin.
    GSkin* controlsSkin = nullptr;
    GFormSkin* mainSkin = nullptr;
    GFormSkin* picWinSkin = nullptr;
    GFormSkin* dialogSkin = nullptr;
    GSkin* iconsSkin = nullptr;
    GSkin* tutorSkin = nullptr;
    GSkin* browserSkin = nullptr;
    GSkin* mainTbSkin = nullptr;
    GSkin* mainTbButtonsSkin = nullptr;
    GSkin* toolParamsTbSkin = nullptr;
    GSkin* toolsTbSkin = nullptr;
    GSkin* toolsTbButtonsSkin = nullptr;
    GSkin* promoDlgBackgroundSkin = nullptr;
    GSkin* promoDlgIconsSkin = nullptr;

private:
    GString m_skinFolder;
};
