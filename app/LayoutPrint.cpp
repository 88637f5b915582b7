/*
 * The text is built when the window is shown, not at construction, so files listed in between
 * still appear.
 */
#include "LayoutPrint.h"

#include "Picture.h"

namespace {

StandInLayout printLayout()
{
    StandInLayout layout;
    layout.caption = "Layout-Druck";
    layout.buttons = {{"OkButton", "OK", mrOk}};
    return layout;
}

}  // namespace

TLayoutPrint::TLayoutPrint(TComponent* owner, bool singlePicture, GH::Picture* picture)
    : StandInDialog(owner, printLayout()), m_single(singlePicture), m_picture(picture)
{
    OnShow = TNotifyEvent(this, &TLayoutPrint::FormShow);
}

void TLayoutPrint::FormShow(TObject*)
{
    GString text;
    // The flag without a picture falls back to the file list.
    if (m_single && m_picture) {
        text = m_picture->title();
    } else {
        for (const GString& path : m_files.files()) {
            // The break goes before later paths, so two files give one newline, none trailing.
            if (!text.isEmpty())
                text += "\n";
            text += path;
        }
    }
    textLabel()->SetCaption(text.c_str());
}
