#pragma once
// Pictures opened on behalf of other programs. Each answers its own kind so
// that the main window and the tools treat it apart, and carries what it
// needs to report back: a DVD-layout program waits on a named event that the
// picture sets when it is destroyed (its window closed); a template editor
// gets the rectangles the user picks and the file name as WM_COPYDATA replies.
//
// The replies (little-endian):
//   reply 1, dwData 1, 276 bytes: left, top, right, bottom (i32 each), then
//            the file-name field
//   reply 4, dwData 4, 260 bytes: the file-name field alone
// The file-name field is 260 bytes: at most 259 bytes of the name, a zero,
// and zeros to the end.

#include <cstdint>

#include "GGeometry.h"
#include "GString.h"
#include "Picture.h"
#include "PlatWinTypes.h"

namespace pickind {
constexpr PictureKind Plain = 0;
constexpr PictureKind DVDLayoutAlpha = 1;
constexpr PictureKind DVDLayoutBackground = 2;
constexpr PictureKind GcEditor = 3;
constexpr PictureKind TemplateEditor = 4;
}  // namespace pickind

namespace GH {

// Never made by itself (kind 0): the shared part of the two layout pictures.
class DVDLayoutPicture : public Picture {
public:
    // Throws GExNoMemory.
    explicit DVDLayoutPicture(const GSize& size);
    // Sets the event of the stored name when one exists, saved or not.
    ~DVDLayoutPicture() override;

    // "DVD-Layout" (string 50340), whatever the file name.
    GString title() const override;

    const GString& eventName() const { return m_eventName; }
    void setEventName(const GString& name) { m_eventName = name; }

protected:
    // The source's size, file name, format and background image; the source
    // stays the caller's.
    explicit DVDLayoutPicture(const Picture& source);

private:
    GString m_eventName;
};

class DVDLayoutAlphaPicture : public DVDLayoutPicture {
public:
    // Throws GExNoMemory.
    explicit DVDLayoutAlphaPicture(const Picture& source);
    PictureKind kind() const override { return pickind::DVDLayoutAlpha; }
};

class DVDLayoutBackgroundPicture : public DVDLayoutPicture {
public:
    // As the alpha picture of source; the foreground is a clone of second's
    // background. Throws GExNoMemory.
    DVDLayoutBackgroundPicture(const Picture& source, const Picture& second);
    // The foreground goes before the event is set.
    ~DVDLayoutBackgroundPicture() override;
    PictureKind kind() const override { return pickind::DVDLayoutBackground; }

    // Kept beside the layer list, not one of the picture's layers; the frame
    // renderer draws it over the picture.
    Layer* foreground() const { return m_foreground; }

private:
    Layer* m_foreground = nullptr;
};

class GcEditorPicture : public Picture {
public:
    explicit GcEditorPicture(const GSize& size) : Picture(size) {}
    PictureKind kind() const override { return pickind::GcEditor; }
};

class TemplateEditorPicture : public Picture {
public:
    static constexpr uint32_t kRectangleReply = 1;
    static constexpr uint32_t kFileNameReply = 4;
    static constexpr int kFileNameFieldSize = 260;
    static constexpr int kRectangleReplySize = 16 + kFileNameFieldSize;

    explicit TemplateEditorPicture(const GSize& size) : Picture(size) {}
    PictureKind kind() const override { return pickind::TemplateEditor; }

    HWND callerWindow() const { return m_caller; }
    void setCallerWindow(HWND window) { m_caller = window; }

    // Reply 1 with the rectangle (the caller clips it to the picture).
    void sendRectangle(const ClipRect& rect) const;
    // Reply 4, when the picture's window closes.
    void sendFileName() const;

private:
    HWND m_caller = 0;
};

}  // namespace GH
