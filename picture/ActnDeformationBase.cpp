/*
 * Backs up, bakes and restores the deformation bases around an action that has already painted.
 * prepare writes the records to a backup stream; toggle then either bakes the layers or reads the
 * records back, depending on m_state. Both walk the wrapped action's layersChanges with the same
 * pixelsChanged test, and the stream holds no layer index, so the two loops must stay in step.
 * wrapDeformationBaseBackup runs the whole sequence and swaps the wrapper in for the caller's
 * action.
 */
#include "ActnDeformationBase.h"

#include <memory>
#include <new>

#include "Deformation.h"
#include "GException.h"
#include "GFileStream.h"
#include "GStream.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"

namespace {

DiagnosticConsole* g_console = nullptr;

void writeSize(const ClipRect& rect)
{
    GString line;
    // Prints extents, not corners: left 10, top 20, right 110, bottom 70 gives "(100, 50)".
    line.format("(%d, %d)", int(rect.right - rect.left), int(rect.bottom - rect.top));
    writeConsoleLine(line);
}

}  // namespace

// Returns the console set before, so a caller can put it back later; null turns the output off.
DiagnosticConsole* setDiagnosticConsole(DiagnosticConsole* console)
{
    DiagnosticConsole* old = g_console;
    g_console = console;
    return old;
}

void writeConsoleLine(const GString& line)
{
    if (g_console)
        g_console->writeLine(line);
}

namespace GH {

ActnBackupDeformationBase::~ActnBackupDeformationBase()
{
    delete m_backup;
}

bool ActnBackupDeformationBase::prepare()
{
    if (!m_wrappedAction)
        return false;
    // A repeated prepare starts from a new stream instead of appending to the old records.
    delete m_backup;
    m_backup = newActionBackupStream();
    if (!m_backup || !m_backup->good())
        return false;
    for (const auto& entry : m_wrappedAction->layersChanges()) {
        if (!entry.second.pixelsChanged)
            continue;
        Layer* layer = m_picture->layer(entry.first);
        if (!layer)
            return false;
        // A layer without a base still gets its byte, which keeps the records aligned with the
        // layers when toggle reads them.
        const PixMapARGB32* base = layer->deformationBase();
        const uint8_t hasBase = base ? 1 : 0;
        if (m_backup->write(&hasBase, 1) != 1)
            return false;
        if (base && (!base->write(*m_backup) || !layer->deformation().write(*m_backup)))
            return false;
    }
    return true;
}

bool ActnBackupDeformationBase::toggle()
{
    // prepare leaves the stream behind the last record, so reading has to start again from the
    // beginning.
    if (!m_wrappedAction || !m_backup || !m_backup->seek(0, GStream::OriginBegin))
        return false;
    for (const auto& entry : m_wrappedAction->layersChanges()) {
        if (!entry.second.pixelsChanged)
            continue;
        Layer* layer = m_picture->layer(entry.first);
        if (!layer)
            return false;
        if (m_state == 0) {
            layer->setDeformationBase(nullptr);
            writeSize(layer->rect());
            // The quad is changed on a copy and handed back through setDeformation, after the base
            // is gone.
            Deformation plain = layer->deformation();
            plain.setRect(layer->rect());
            layer->setDeformation(plain);
            continue;
        }
        uint8_t hasBase = 0;
        if (m_backup->read(&hasBase, 1) != 1)
            return false;
        // Such a record is the single byte, so the stream already stands at the next layer's
        // record.
        if (hasBase != 1)
            continue;
        try {
            // The 1 by 1 map is only an object to read into. The unique_ptr frees it if either
            // read fails or throws, and lets go only once both have succeeded.
            std::unique_ptr<PixMapARGB32> base(new PixMapARGB32(GSize(1, 1)));
            Deformation deformation = layer->deformation();
            if (!base->read(*m_backup) || !deformation.read(*m_backup))
                return false;
            layer->setDeformationBase(base.release());
            layer->setDeformation(deformation);
            writeSize(deformation.boundingRect());
        } catch (const GExNoMemory&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Flipped only after the loop has dealt with every flagged layer; the early returns leave the
    // state as it was.
    m_state = m_state ? 0 : 1;
    return true;
}

GString ActnBackupDeformationBaseWrapper::name() const
{
    return m_wrappedAction ? m_wrappedAction->name() : GString();
}

bool ActnBackupDeformationBaseWrapper::buildOps()
{
    // Adds only the backup step. The wrapped action joins later through addWrapped, behind it.
    return addAction(new ActnBackupDeformationBase(m_picture, m_wrappedAction));
}

bool wrapDeformationBaseBackup(Picture* picture, PictureAction*& action)
{
    // Nothing to wrap counts as success, and the caller keeps the action it passed.
    if (!action || !action->layersChanges().anyPixelsChanged())
        return true;
    std::unique_ptr<ActnBackupDeformationBaseWrapper> wrapper;
    try {
        wrapper.reset(new ActnBackupDeformationBaseWrapper(picture, action));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The order matters: prepare must save the bases before toggle drops them, and the wrapped
    // action, already executed, joins last so that this toggle does not reach it.
    if (!wrapper->prepare() || !wrapper->toggle() || !wrapper->addWrapped())
        return false;
    action = wrapper.release();
    return true;
}

}  // namespace GH
