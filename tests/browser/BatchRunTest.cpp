/*
 * Runs whole batch conversions on files in scratch folders and checks the log, the questions asked
 * and the files left behind. A run is begun with start(), takes one input for each step() and is
 * closed by finish(), which a test calls itself when it breaks off or converts single files. A
 * recording view stands in for the dialog and gives a fixed answer to the overwrite question.
 * Failures of memory and of writing are brought about on purpose, to show that they leave no
 * output file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Layer.h"
#include "Picture.h"

#include "BatchRun.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "BatchTestSupport.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GColor.h"
#include "LoaderSrv.h"
#include "PictureKinds.h"
#include "PixMapARGB32.h"
#include "PlatFile.h"
#include "PlatMemory.h"
#include "ScratchDir.h"

using batchtest::effectRecord;
using batchtest::makeService;

namespace {

using Job = BatchJobData;

// Keeps what the run reports. Every overwrite question gets the same answer, set beforehand, and
// runs shows that a run is counted once however it ends.
struct View : BatchRunView {
    std::vector<std::string> log, asked;
    bool answer = true;
    int runs = 0;
    void addLogLine(const GString& text) override { log.push_back(text.c_str()); }
    void setStepText(const GString&) override {}
    bool askOverwrite(const GString& text) override
    {
        asked.push_back(text.c_str());
        return answer;
    }
    void countRun() override { ++runs; }
};

// Makes a picture of one colour. A failed save leaves only this helper, so the test would go on
// without its input file.
void writePicture(LoaderSrv& loader, const std::string& path, GImageFormat format, int w, int h)
{
    GH::Picture p{GSize(w, h)};
    p.background()->image()->fill(GColor(200, 100, 50, 255));
    ASSERT_EQ(loader.savePicture(path.c_str(), &p, format, nullptr), loadersrv::kOk);
}

// Drives a run to its end as the dialog would. When start() refuses, step() is not called, yet the
// run still logs its closing lines.
void runAll(BatchRun& run)
{
    if (run.start())
        while (run.step()) {
        }
}

}  // namespace

TEST(BatchRun, OutputNames)
{
    // Only the last extension is replaced, so "x.1.jpg" keeps its ".1". A leading dot begins a
    // name, not an extension, and dots left at the end are dropped: "a..b" becomes "a.png", not
    // "a..png".
    const char* cases[][2] = {{"/a/x.1.jpg", "x.1.png"}, {"/a/noext", "noext.png"}, {"/a/.x", ".x.png"},
                              {"a..b", "a.png"},         {"/a/b.", "b.png"},       {"pic.JPG", "pic.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(batchOutputName(c[0], "png"), GString(c[1])) << c[0];
}

TEST(BatchRun, ConvertsAndLogsEveryKindOfInput)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    GH::EffectSrv fx = makeService();
    writePicture(loader, dir / "a.png", kFormatPNG, 6, 4);
    writePicture(loader, dir / "a.jpg", kFormatJPG, 6, 4);
    dir.write("text.png", "not a picture");
    Job job;
    // One input for each way through the loop: a good file, an empty name, a missing file, a file
    // that is no picture, and one whose output name collides with that of the first.
    job.inputs = {dir / "a.png", "", dir / "missing.png", dir / "text.png", dir / "a.jpg"};
    job.destination = dir / "out";
    job.warn = true;
    View view;
    // Refusing makes the fifth input end after reading, so the first result stays and is the only
    // one counted.
    view.answer = false;
    // Remembered because the run must leave the process's current folder as it was.
    const std::string cwd = plat::currentDir();
    BatchRun run(job, view, loader, kFormatJPG, &fx);
    runAll(run);
    const std::string out = dir / "out/a.jpg";
    // The empty name gets its heading but no reading line. The last input has a reading line but
    // none for writing, since the refusal comes in between. The closing line uses the singular for
    // exactly one picture.
    const std::vector<std::string> expected = {
        "Konvertieren Bild Nr. 1",
        "   Lesen: '" + job.inputs[0] + "'",
        "   Schreiben: '" + out + "'",
        "Konvertieren Bild Nr. 2",
        "Konvertieren Bild Nr. 3",
        "   Lesen: '" + job.inputs[2] + "'",
        "   Datei " + job.inputs[2] + " nicht gefunden!",
        "Konvertieren Bild Nr. 4",
        "   Lesen: '" + job.inputs[3] + "'",
        "   Unbekanntes Format: ' " + job.inputs[3] + "' !",
        "Konvertieren Bild Nr. 5",
        "   Lesen: '" + job.inputs[4] + "'",
        "Konvertierung beendet!",
        "1 Bild erfolgreich konvertiert.",
    };
    EXPECT_EQ(view.log, expected);
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0], out + " ist bereits vorhanden.\n Vorhandene Datei ersetzen?");
    EXPECT_EQ(run.converted(), 1);
    EXPECT_EQ(view.runs, 1);
    EXPECT_EQ(plat::currentDir(), cwd);
    EXPECT_TRUE(fileExists(out.c_str()));
}

TEST(BatchRun, DestinationProblemsEndTheRunBeforeTheFirstFile)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    // An empty destination and one whose parent folder is missing as well: the run creates the
    // last folder of a path, but not a whole chain.
    struct Case {
        std::string destination, line;
    } cases[] = {{"", "Fehler: Kein Zielverzeichnis gewählt!"},
                 {dir / "no/such", "Kann Verzeichnis " + (dir / "no/such") + " nicht erstellen!"}};
    for (const Case& c : cases) {
        Job job;
        job.inputs = {dir / "a.png"};
        job.destination = c.destination;
        View view;
        BatchRun run(job, view, loader, kFormatPNG, nullptr);
        runAll(run);
        // No heading for a picture appears, so the input was not touched. The closing lines and
        // the count of the run come nevertheless.
        EXPECT_EQ(view.log, (std::vector<std::string>{c.line, "Konvertierung beendet!",
                                                      "0 Bilder erfolgreich konvertiert."}));
        EXPECT_EQ(view.runs, 1);
    }
}

TEST(BatchRun, CancelAfterOneFileSummarisesTheRun)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    writePicture(loader, dir / "a.png", kFormatPNG, 3, 3);
    Job job;
    job.inputs = {dir / "a.png", dir / "a.png", dir / "a.png"};
    job.destination = dir / "out";
    View view;
    BatchRun run(job, view, loader, kFormatBMP, nullptr);
    // Stepping by hand stops the run after the first of three inputs, as a cancel would.
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step());
    run.finish();
    EXPECT_EQ(view.log[view.log.size() - 2], "Konvertierung abgebrochen!");
    EXPECT_EQ(view.log.back(), "1 Bild erfolgreich konvertiert.");
    // After finish() a further step is refused, although two inputs remain, and the run is not
    // counted again.
    EXPECT_FALSE(run.step());
    EXPECT_EQ(view.runs, 1);
}

TEST(BatchRun, LayersAreFlattenedForFormatsWithoutThemAndEffectsReachEveryLayer)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    GH::EffectSrv fx = makeService();
    {
        // The block ends the source picture after saving; from here on the test knows it only
        // through the file.
        GH::Picture p{GSize(8, 6)};
        p.background()->image()->fill(GColor(10, 20, 30, 255));
        auto* object = new GH::Object(GPoint(2, 2), GSize(3, 2), &p);
        object->image()->fill(GColor(200, 100, 50, 255));
        p.insertLayer(object, -1);
        ASSERT_EQ(loader.savePicture((dir / "l.qvi").c_str(), &p, kFormatQVI, nullptr), loadersrv::kOk);
    }
    std::unique_ptr<GH::Effect> negative(fx.createEffect(0, -1));
    const EffectParamTable* table = negative->paramTable();
    Job job;
    job.inputs = {dir / "l.qvi"};
    // The record is built from the effect's own parameter table, so it is sure to fit that effect.
    job.list.append(BatchActionRecord::fromParamTable(table->data(), table->size()), "Negativ");
    job.destination = dir / "out";
    // The same job runs once into a format that keeps layers and once into one that does not, so
    // the two results differ only by the flattening.
    for (GImageFormat format : {kFormatQVI, kFormatPNG}) {
        View view;
        BatchRun run(job, view, loader, format, &fx);
        runAll(run);
        ASSERT_EQ(run.converted(), 1);
        GH::Picture* back = nullptr;
        const std::string path = dir / ("out/l." + std::string(loader.defaultExtension(format).c_str()));
        ASSERT_EQ(loader.loadPicture(path.c_str(), &back, pickind::Plain, false, false, nullptr), loadersrv::kOk);
        // The loaded picture belongs to the caller, and the pointer frees it also when an ASSERT
        // leaves early.
        std::unique_ptr<GH::Picture> owned(back);
        ASSERT_EQ(back->layerCount(), format == kFormatQVI ? 2 : 1);
        const uint8_t* object = back->layer(back->layerCount() - 1)->image()->pixels();
        // Pixel (2, 2) of the 8-pixel-wide background, the object's top left corner: (2 * 8 + 2) *
        // 4 = 72 bytes in. After flattening, the object's colour is found there.
        const uint8_t* merged = back->background()->image()->pixels() + (2 * 8 + 2) * 4;
        if (format == kFormatQVI) {
            // Byte 2 of a pixel is red, so the object's 200 has to become 55.
            EXPECT_EQ(object[2], 255 - 200);  // the object inverted
        } else {
            EXPECT_EQ(merged[2], 255 - 200);  // the object merged, then inverted
        }
    }
}

namespace {

// Makes the effect, then lets no further allocation succeed: the attach
// runs out of memory.
class ExhaustingSrv : public ::EffectSrv {
public:
    // Holds only a reference, so the real service must outlive this one.
    explicit ExhaustingSrv(GH::EffectSrv& real) : m_real(real) {}
    ::Effect* createEffect(EffectId id, int preset) override
    {
        ::Effect* e = m_real.createEffect(id, preset);
        // Set after the effect exists, so that making it succeeds and the next allocation is the
        // one to fail. The setting outlasts this call, and the test has to take it back itself.
        plat::setAllocationFailure(0);
        return e;
    }

private:
    GH::EffectSrv& m_real;
};

}  // namespace

TEST(BatchRun, AFailedStepAndAFailedSaveWriteNothing)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    GH::EffectSrv fx = makeService();
    writePicture(loader, dir / "a.png", kFormatPNG, 5, 5);
    std::unique_ptr<GH::Effect> negative(fx.createEffect(0, -1));
    const EffectParamTable* table = negative->paramTable();
    Job job;
    job.inputs = {dir / "a.png"};
    job.list.append(BatchActionRecord::fromParamTable(table->data(), table->size()), "Negativ");
    job.destination = dir / "out";
    {
        ExhaustingSrv exhausting(fx);
        View view;
        BatchRun run(job, view, loader, kFormatPNG, &exhausting);
        // Has to come before the failure sets in, since start() prepares the destination folder.
        ASSERT_TRUE(run.start());
        EXPECT_FALSE(run.convertFile(0));
        // Lifts the failure before the checks, whose strings need memory.
        plat::setAllocationFailure(-1);
        EXPECT_EQ(view.log.back(), "   Für die gewünschte Operation steht zu wenig Hauptspeicher zur Verfügung!");
        EXPECT_EQ(run.converted(), 0);
        run.finish();
    }
    // The step failed before saving, so the folder exists but is empty.
    EXPECT_EQ(ghtest::folderListing(dir / "out"), "");
    {
        View view;
        BatchRun run(job, view, loader, kFormatPNG, &fx);
        ASSERT_TRUE(run.start());
        {
            // The inner block limits the failure to this one conversion, so finish() and the
            // listing work normally.
            plat::ScopedWriteFailure failing(10);
            EXPECT_FALSE(run.convertFile(0));
        }
        EXPECT_EQ(view.log.back(), "   Fehler beim Schreiben von '" + (dir / "out/a.png") + "'");
        run.finish();
    }
    // After a failed save no partly written file may remain under the output's name.
    EXPECT_EQ(ghtest::folderListing(dir / "out"), "");
}

TEST(BatchRun, AnInputFileIsReplacedOnlyWhenTheUserSaysSo)
{
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    writePicture(loader, dir / "a.png", kFormatPNG, 5, 5);
    std::ifstream in(dir / "a.png", std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BatchActionRecord flip = BatchActionRecord::makeDefault(batchKindFlipVertical);
    Job job;
    job.inputs = {dir / "a.png"};
    job.list.append(flip, "Vertikal spiegeln");
    // The destination is the input's own folder and the format is the same, so the output path is
    // the input file itself.
    job.destination = dir.path();
    View view;
    view.answer = false;
    BatchRun run(job, view, loader, kFormatPNG, nullptr);
    runAll(run);
    EXPECT_EQ(view.asked.size(), 1u);  // asked although the warning is off
    EXPECT_EQ(run.converted(), 0);
    std::ifstream again(dir / "a.png", std::ios::binary);
    // Compared byte for byte: after the refusal the input must not have been opened for writing or
    // saved again.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}
