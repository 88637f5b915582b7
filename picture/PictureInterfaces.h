#pragma once
// What the picture document holds of the folders above the picture model.
// Each is a small abstract declaration that its own folder implements when
// it lands: the picture owns these objects and deletes them through the
// virtual destructor, and knows nothing more of them than is said here.

#include <cstdint>

#include "GColor.h"
#include "GContainers.h"
#include "GGeometry.h"
#include "GString.h"

class Deformation;
struct RenderRequest;

namespace GH {
class Picture;
class ModalSession;
// An action on a picture (Action.h); the picture hands actions to its
// listener after they ran.
class PictureAction;
}  // namespace GH

// The diagnostic console of the shell: one line appended to its memo.
class DiagnosticConsole {
public:
    virtual ~DiagnosticConsole() = default;
    virtual void writeLine(const GString& line) = 0;
};
// Installs the console (not owned; null for none) and returns the previous
// one. Without a console the lines go nowhere.
DiagnosticConsole* setDiagnosticConsole(DiagnosticConsole* console);
void writeConsoleLine(const GString& line);

// The EXIF data of a loaded picture: the image-files folder's ExifTags
// derives from it, so the picture can own and delete the tags without
// knowing that folder.
class PictureExifData {
public:
    virtual ~PictureExifData() = default;
};

// The edit sidecar of a picture: the image-files folder's JPX derives from
// it, so the picture can own and delete its sidecar without knowing that
// folder.
class PictureSidecar {
public:
    virtual ~PictureSidecar() = default;
};

// The renderer the picture window draws through (the shell). Every picture
// makes one through the factory the shell installs; none until then.
class PictureView {
public:
    virtual ~PictureView() = default;
    // The picture scaled into the request's box (the browsers' thumbnails);
    // a view that cannot draw leaves the canvas alone.
    virtual void renderThumbnail(const RenderRequest&) {}
};
using PictureViewFactory = PictureView* (*)(GH::Picture* picture);
// Installs the factory (null for none) and returns the previous one.
PictureViewFactory setPictureViewFactory(PictureViewFactory factory);

// The current paint colour of the settings (the first colour), which the
// brush and the paint effect lay; the shell implements it.
class PaintColorSource {
public:
    virtual ~PaintColorSource() = default;
    virtual GColor paintColor() const = 0;
};
// Installs the source (not owned; null for none) and returns the previous
// one. Without a source the paint colour is opaque black.
PaintColorSource* setPaintColorSource(PaintColorSource* source);
GColor currentPaintColor();

// Whether the session service's stack holds an effect session; the shell
// implements it.
class EffectSessionQuery {
public:
    virtual ~EffectSessionQuery() = default;
    virtual bool isEffectSessionOpen() const = 0;
};
// Installs the query (not owned; null for none) and returns the previous
// one. Without a query no effect session is open.
EffectSessionQuery* setEffectSessionQuery(EffectSessionQuery* query);
bool isEffectSessionOpen();

// The mask-file reader of the loader service: reads the file into the
// picture's selection; the image-files folder implements it.
class SelectionLoader {
public:
    virtual ~SelectionLoader() = default;
    virtual bool loadSelection(const GString& fileName, GH::Picture* picture) = 0;
};
// Installs the loader (not owned; null for none) and returns the previous
// one. Without a loader no selection loads.
SelectionLoader* setSelectionLoader(SelectionLoader* loader);
SelectionLoader* selectionLoader();

// The liquid-colour (warp) dialog of a layer: apply renders the finished
// warp into its layer. The effect library implements it.
class TWarpForm {
public:
    virtual ~TWarpForm() = default;
    virtual void apply() = 0;
};

// The overlay of the deformation tool over the object being deformed; the
// tools folder implements it.
class DeformationOvOb {
public:
    virtual ~DeformationOvOb() = default;
    // The quad as the overlay shows it now.
    virtual const Deformation& deformation() const = 0;
    // The rotation reference point: a snap position index and a free
    // position.
    virtual void setRefPoint(uint8_t snap, const P2D& point) = 0;
};

namespace GH {

// A modal session on the picture's stack (Session.h).
class ModalSession;

}  // namespace GH

using ModalSessionVector = GPtrOwnerVector<GH::ModalSession>;
