/*
 * Builds the pictures made for other programs and carries the answers back to them. A layout
 * picture copies the source's name, format and background, and answers from the base destructor by
 * setting the named event stored in it. A template picture answers while it is alive: it packs its
 * reply byte by byte into a fixed-size block and sends it to the stored caller window.
 */
#include "PictureKinds.h"

#include <cstring>
#include <memory>

#include "GByteOrder.h"
#include "GResString.h"
#include "Layer.h"
#include "MainWindowLink.h"
#include "PlatCopyData.h"
#include "PlatNamedObjects.h"

namespace GH {
namespace {

constexpr int kDVDLayoutTitleId = 50340;  // "DVD-Layout"

// The file name, cut to 259 bytes, zero-filled to the end of the field.
void putFileNameField(uint8_t* field, const GString& name)
{
    // The payload arrives as an uninitialised stack array, so clearing the whole field first
    // supplies the ending zero and keeps stale stack bytes out of the reply.
    std::memset(field, 0, TemplateEditorPicture::kFileNameFieldSize);
    const int n = name.length() < TemplateEditorPicture::kFileNameFieldSize - 1
                      ? name.length()
                      : TemplateEditorPicture::kFileNameFieldSize - 1;
    if (n > 0)
        std::memcpy(field, name.c_str(), size_t(n));
}

void sendReply(HWND caller, uint32_t kind, const uint8_t* payload, int size)
{
    // The structure only points at the payload, which lives on the stack of the calling method, so
    // it is valid only during this call.
    COPYDATASTRUCT data{kind, DWORD(size), payload};
    plat::sendCopyData(caller, mainWindowHandle(), data);
}

}  // namespace

DVDLayoutPicture::DVDLayoutPicture(const GSize& size) : Picture(size) {}

DVDLayoutPicture::DVDLayoutPicture(const Picture& source) : Picture(source.size())
{
    setFileName(source.fileName());
    setFormat(source.format());
    background()->copyImageFrom(*source.background());
}

DVDLayoutPicture::~DVDLayoutPicture()
{
    if (m_eventName.length() == 0)
        return;
    plat::NamedEvent event;
    // The event is opened, not created: if the name no longer exists, nothing is set.
    if (event.open(std::string(m_eventName.c_str(), size_t(m_eventName.length())))) {
        event.set();
        event.close();
    }
}

GString DVDLayoutPicture::title() const
{
    return LoadRStr(kDVDLayoutTitleId);
}

DVDLayoutAlphaPicture::DVDLayoutAlphaPicture(const Picture& source) : DVDLayoutPicture(source) {}

DVDLayoutBackgroundPicture::DVDLayoutBackgroundPicture(const Picture& source, const Picture& second)
    : DVDLayoutPicture(source)
{
    m_foreground = second.background()->clone();
}

DVDLayoutBackgroundPicture::~DVDLayoutBackgroundPicture()
{
    delete m_foreground;
    m_foreground = nullptr;
}

void TemplateEditorPicture::sendRectangle(const ClipRect& rect) const
{
    uint8_t payload[kRectangleReplySize];
    gbytes::putLE32(payload + 0, uint32_t(rect.left));
    gbytes::putLE32(payload + 4, uint32_t(rect.top));
    gbytes::putLE32(payload + 8, uint32_t(rect.right));
    gbytes::putLE32(payload + 12, uint32_t(rect.bottom));
    // The four coordinates fill bytes 0 to 15, the name field bytes 16 to 275.
    putFileNameField(payload + 16, fileName());
    sendReply(m_caller, kRectangleReply, payload, kRectangleReplySize);
}

void TemplateEditorPicture::sendFileName() const
{
    uint8_t payload[kFileNameFieldSize];
    putFileNameField(payload, fileName());
    sendReply(m_caller, kFileNameReply, payload, kFileNameFieldSize);
}

}  // namespace GH
