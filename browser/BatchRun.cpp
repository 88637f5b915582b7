/*
 * Turns a job's list of input files into converted files, one per call, so that the caller keeps
 * control between pictures. start() must come first: it makes the destination folder, moves the
 * process's current directory there and sets the counters. Each step() then passes one input
 * through load, flatten, actions and save, and the call after the last input closes the run
 * through finish(). A file that fails is logged and left out of the success count but does not
 * stop the run. finish() may also be called early to cancel; it puts the current directory back.
 */
#include "BatchRun.h"

// The picture model's headers before the effect framework's (see
// BatchActions.cpp).
#include "Picture.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "BatchActions.h"
#include "GResString.h"
#include "LoaderSrv.h"
#include "PictureKinds.h"
#include "PlatFile.h"

namespace {

constexpr int kTextNoMemory = 50381;

// Only the first "%s" is replaced, and the inserted value is not searched again, so a path that
// itself contains "%s" stays intact. A pattern without the mark comes back unchanged.
GString replacePercentS(const GString& pattern, const GString& value)
{
    const int at = pattern.find("%s");
    if (at < 0)
        return pattern;
    return pattern.left(at) + value + GString(pattern.c_str() + at + 2);
}

}  // namespace

GString batchOutputName(const GString& inputPath, const GString& extension)
{
    GString name = GFileName(inputPath).getName(true);
    const int dot = name.rfind(".");
    // The test is > 0, not >= 0, so a name such as ".jpg" keeps its text and becomes ".jpg.png".
    // With extension "png", "a.b.jpg" is cut to "a.b" and gives "a.b.png".
    if (dot > 0)
        name = name.left(dot);
    // "a..jpg" is cut to "a.", which already ends in a dot, so no second one is added and the
    // result is "a.png".
    if (name.right(1) != ".")
        name += ".";
    return name + extension;
}

BatchRun::BatchRun(const BatchJob& job, BatchRunView& view, LoaderSrv& loader, GImageFormat format,
                   ::EffectSrv* effects)
    : m_job(job), m_view(view), m_loader(loader), m_format(format), m_effects(effects)
{
}

bool BatchRun::start()
{
    // Taken before any early return, because finish() restores this folder on the failing paths
    // too.
    m_savedFolder = getCurrentDir();
    const GString text = m_job.destinationText();
    if (text.isEmpty()) {
        m_view.addLogLine("Fehler: Kein Zielverzeichnis gewählt!");
        finish();
        return false;
    }
    if (!dirExists(text) && !plat::createDirectory(text.c_str())) {
        m_view.addLogLine(replacePercentS("Kann Verzeichnis %s nicht erstellen!", text));
        finish();
        return false;
    }
    setCurrentDir(text);
    m_destination = GFileName(text);
    m_destination.appendSeparator();
    m_total = m_job.inputCount();
    m_next = 0;
    m_converted = 0;
    return true;
}

bool BatchRun::step()
{
    if (m_finished)
        return false;
    // The end is noticed one call late: with 3 inputs, calls 1 to 3 return true and the fourth
    // finishes the run.
    if (m_next >= m_total) {
        finish();
        return false;
    }
    convertFile(m_next);
    // Advances whatever convertFile() answered; otherwise an unreadable file would be tried again
    // for ever.
    ++m_next;
    return true;
}

bool BatchRun::namesInput(const GString& path) const
{
    std::error_code ec;
    for (int i = 0; i < m_job.inputCount(); ++i) {
        const GString line = m_job.inputLine(i);
        // equivalent() compares the files themselves, so another spelling of the same path also
        // matches. The overload with an error code answers false instead of throwing when a path
        // cannot be resolved.
        if (!line.isEmpty() && std::filesystem::equivalent(path.c_str(), line.c_str(), ec))
            return true;
    }
    return false;
}

bool BatchRun::convertFile(int index)
{
    m_view.addLogLine("Konvertieren Bild Nr. " + GString(std::to_string(index + 1).c_str()));
    const GString name = m_job.inputLine(index);
    if (name.isEmpty())
        return false;
    m_view.addLogLine("   Lesen: '" + name + "'");
    if (!fileExists(name)) {
        m_view.addLogLine("   " + replacePercentS("Datei %s nicht gefunden!", name));
        return false;
    }
    m_view.setStepText("Lesen...");
    GH::Picture* loaded = nullptr;
    if (m_loader.loadPicture(name, &loaded, pickind::Plain, readExif, false, nullptr) != loadersrv::kOk ||
        !loaded) {
        // The loader may have set the pointer although it reported an error, so the picture is
        // deleted here; deleting null does nothing.
        delete loaded;
        m_view.addLogLine("   Unbekanntes Format: ' " + name + "' !");
        m_view.setStepText(GString());
        return false;
    }
    std::unique_ptr<GH::Picture> picture(loaded);
    // Done before the actions run, so for a format without layers they work on the single
    // flattened picture.
    if (!m_loader.supportsLayers(m_format) && picture->layerCount() > 1)
        picture->flatten();
    const BatchActionList& actions = m_job.actions();
    if (actions.count() > 0)
        m_view.addLogLine("   Bild verarbeiten...");
    for (int i = 0; i < actions.count(); ++i) {
        const BatchActionRecord& r = actions.record(i);
        // Only kinds 2 to 6 have a caption here; an effect step reports its name through the
        // callback handed to batchApplyRecord().
        if (r.kind() >= batchKindScale && r.kind() <= batchKindFlipHorizontal)
            m_view.setStepText(batchActionCaption(r.kind()) + "...");
        if (!batchApplyRecord(*picture, r, [this](const GString& t) { m_view.setStepText(t); }, m_effects)) {
            // A step that ran out of memory leaves a half-done picture:
            // it is neither written nor counted.
            m_view.addLogLine("   " + LoadRStr(kTextNoMemory));
            m_view.setStepText(GString());
            return false;
        }
    }
    const GString output = m_destination + batchOutputName(name, m_loader.defaultExtension(m_format));
    bool write = true;
    // Replacing one of the run's own input files is asked also without the
    // warning, so that no picture is lost to a name taken twice.
    if ((m_job.warnBeforeOverwrite() || namesInput(output)) && fileExists(output))
        write = m_view.askOverwrite(output + " ist bereits vorhanden.\n Vorhandene Datei ersetzen?");
    bool written = false;
    if (write) {
        m_view.addLogLine("   Schreiben: '" + output + "'");
        m_view.setStepText("Schreiben...");
        written = m_loader.savePicture(output, picture.get(), m_format, nullptr) == loadersrv::kOk;
        if (!written)
            m_view.addLogLine("   Fehler beim Schreiben von '" + output + "'");
    }
    picture.reset();
    m_view.setStepText(GString());
    if (written)
        ++m_converted;
    return written;
}

void BatchRun::finish()
{
    // Makes a second call harmless: the summary, the folder change and the usage count happen once
    // per run.
    if (m_finished)
        return;
    m_finished = true;
    // m_next tells the two endings apart. Cancelling after 2 of 5 files logs the aborted text,
    // while cancelling after the fifth file, before the closing step(), still logs the completed
    // one.
    m_view.addLogLine(m_next == m_total ? "Konvertierung beendet!" : "Konvertierung abgebrochen!");
    m_view.addLogLine(GString(std::to_string(m_converted).c_str()) +
                      (m_converted == 1 ? " Bild erfolgreich konvertiert." : " Bilder erfolgreich konvertiert."));
    if (!m_savedFolder.isEmpty())
        setCurrentDir(m_savedFolder);
    m_view.countRun();
}
