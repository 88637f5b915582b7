// The status dialog of a batch run: its controls, the run driven by its
// timer ticks into the log and the progress bar, Abbrechen between two
// files, the finished state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Picture.h"

#include "BatchStatusDlg.h"
#include "GColor.h"
#include "GcButton.h"
#include "LoaderSrv.h"
#include "PixMapARGB32.h"
#include "PlatFile.h"
#include "ScratchDir.h"
#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclStdCtrls.h"
#include "VclTimer.h"

namespace {

using Job = BatchJobData;

// Copies the memo's lines into plain strings, so that a whole log can be compared with an expected
// vector.
std::vector<std::string> logLines(TBatchStatusDialog& d)
{
    std::vector<std::string> lines;
    for (int i = 0; i < d.Log->GetLines()->GetCount(); ++i)
        lines.push_back(d.Log->GetLines()->Get(i).c_str());
    return lines;
}

// Three small pictures and a destination below the scratch folder.
struct Files {
    // The checks in here are EXPECT ones because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    Files()
    {
        Application->Initialize();
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            GH::Picture p{GSize(5, 3)};
            p.background()->image()->fill(GColor(10, 20, 30, 255));
            EXPECT_EQ(loader.savePicture((dir / name).c_str(), &p, kFormatPNG, nullptr), loadersrv::kOk);
            job.inputs.push_back(dir / name);
        }
        // The folder is just named here, not made; the run has to create it before it can write
        // the converted files.
        job.destination = dir / "out";
    }

    // Members are destroyed in reverse order, so the scratch folder goes after the loader and the
    // job that refer to files in it.
    ghtest::ScratchDir dir;
    LoaderSrv loader;
    Job job;
    int runs = 0;
};

TEST(BatchRun, DialogTimerConvertsOneFilePerTickUntilTheSummary)
{
    Files f;
    ghtest::ScratchDir& dir = f.dir;
    LoaderSrv& loader = f.loader;
    Job& job = f.job;
    // The callback below holds runs by reference. f is declared before d, so the counter outlives
    // the dialog that calls it.
    int& runs = f.runs;
    TBatchStatusDialog d(nullptr, kFormatBMP, loader, nullptr);
    EXPECT_EQ(d.getClientWidth(), 377);
    EXPECT_EQ(d.getClientHeight(), 288);
    EXPECT_EQ(d.getTitleCloseButton(), nullptr);
    EXPECT_FALSE(d.Timer->GetEnabled());
    EXPECT_EQ(d.Timer->GetInterval(), 100u);
    EXPECT_EQ(d.Log->GetLeft(), 8);
    EXPECT_EQ(d.Log->GetHeight(), 177);
    EXPECT_EQ(d.Progress->GetTop(), 208);
    // The job and the callback must be set before FormShow, which reads the job, sizes the
    // progress bar and starts the timer.
    d.batchDialog = &job;
    d.onCountRun = [&runs] { ++runs; };
    const std::string cwd = plat::currentDir();
    d.FormShow(nullptr);
    EXPECT_FALSE(d.OKBtn->isEnabled());
    EXPECT_TRUE(d.CancelBtn->isEnabled());
    EXPECT_TRUE(d.Timer->GetEnabled());
    EXPECT_EQ(d.Progress->GetMax(), 3);
    int ticks = 0;
    // Calling tick directly spares the 100 ms waits. Three calls return true, one for each
    // picture, and the fourth returns false and ends the loop.
    while (d.tick())
        ++ticks;
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(d.Progress->GetPosition(), 3);
    const std::vector<std::string> log = logLines(d);
    // Eleven lines are nine about the three pictures and their run, then the two closing lines at
    // indices 9 and 10.
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[2], "   Schreiben: '" + dir / "out/a.bmp" + "'");
    EXPECT_EQ(log[9], "Konvertierung beendet!");
    EXPECT_EQ(log[10], "3 Bilder erfolgreich konvertiert.");
    EXPECT_TRUE(d.OKBtn->isEnabled());
    EXPECT_FALSE(d.CancelBtn->isEnabled());
    EXPECT_FALSE(d.Timer->GetEnabled());
    // The callback counts runs, not files: three pictures still make 1.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(plat::currentDir(), cwd);
    EXPECT_TRUE(fileExists((dir / "out/c.bmp").c_str()));
    d.OKBtn->press();
    EXPECT_EQ(d.GetModalResult(), mrOk);
}

TEST(BatchRun, DialogAbbrechenEndsTheRunBetweenFilesAndStaysOpen)
{
    Files f;
    ghtest::ScratchDir& dir = f.dir;
    LoaderSrv& loader = f.loader;
    Job& job = f.job;
    int& runs = f.runs;
    TBatchStatusDialog d(nullptr, kFormatPNG, loader, nullptr);
    d.batchDialog = &job;
    d.onCountRun = [&runs] { ++runs; };
    const std::string cwd = plat::currentDir();
    d.FormShow(nullptr);
    ASSERT_TRUE(d.tick());
    // The button asks for the end of the run and leaves the modal result at 0, so the dialog stays
    // open. The next tick sees the request and returns false before b.png is converted.
    d.CancelBtn->press();
    EXPECT_EQ(d.GetModalResult(), 0);
    EXPECT_FALSE(d.tick());
    const std::vector<std::string> log = logLines(d);
    ASSERT_GE(log.size(), 2u);
    // Counting from the end keeps these checks independent of how many lines the first picture
    // logged.
    EXPECT_EQ(log[log.size() - 2], "Konvertierung abgebrochen!");
    EXPECT_EQ(log.back(), "1 Bild erfolgreich konvertiert.");
    EXPECT_FALSE(fileExists((dir / "out/b.png").c_str()));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(plat::currentDir(), cwd);
    EXPECT_TRUE(d.OKBtn->isEnabled());
    EXPECT_FALSE(d.CancelBtn->isEnabled());
}

TEST(BatchRun, DialogWithAnEmptyDestinationFinishesAtOnce)
{
    Files f;
    LoaderSrv& loader = f.loader;
    Job& job = f.job;
    int& runs = f.runs;
    job.destination.clear();
    TBatchStatusDialog d(nullptr, kFormatPNG, loader, nullptr);
    d.batchDialog = &job;
    d.onCountRun = [&runs] { ++runs; };
    d.FormShow(nullptr);
    // FormShow has already finished the run here: no tick is needed, the timer is off and the log
    // is complete.
    EXPECT_FALSE(d.Timer->GetEnabled());
    // The error does not replace the closing lines. Zero takes the plural "Bilder", and the run
    // still counts as one for the callback.
    const std::vector<std::string> expected = {"Fehler: Kein Zielverzeichnis gewählt!", "Konvertierung beendet!",
                                               "0 Bilder erfolgreich konvertiert."};
    EXPECT_EQ(logLines(d), expected);
    EXPECT_TRUE(d.OKBtn->isEnabled());
    EXPECT_EQ(runs, 1);
}

}  // namespace
