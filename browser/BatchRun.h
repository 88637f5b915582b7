#pragma once
// The batch run's work without its window: the input files of a job loaded
// one at a time, the action list applied, the result saved in the output
// format into the destination folder. The status dialog drives it from its
// timer and shows what it reports through its view.

#include <cstdint>
#include <string>
#include <vector>

#include "BatchScript.h"
#include "GFileName.h"
#include "GString.h"
#include "GImageFormat.h"

class EffectSrv;
class LoaderSrv;
namespace GH {
class Picture;
}

// What the run reads of the batch dialog.
class BatchJob {
public:
    virtual ~BatchJob() = default;
    virtual int inputCount() const = 0;
    virtual GString inputLine(int index) const = 0;
    virtual const BatchActionList& actions() const = 0;
    virtual GString destinationText() const = 0;
    virtual bool warnBeforeOverwrite() const = 0;
};

// A job held as plain values: the stand-in batch dialog, tools and tests.
struct BatchJobData : BatchJob {
    std::vector<std::string> inputs;
    BatchActionList list;
    std::string destination;
    bool warn = false;
    int inputCount() const override { return int(inputs.size()); }
    GString inputLine(int index) const override { return inputs[std::size_t(index)].c_str(); }
    const BatchActionList& actions() const override { return list; }
    GString destinationText() const override { return destination.c_str(); }
    bool warnBeforeOverwrite() const override { return warn; }
};

// Where the run reports.
class BatchRunView {
public:
    virtual ~BatchRunView() = default;
    virtual void addLogLine(const GString& text) = 0;
    virtual void setStepText(const GString& text) = 0;
    // The overwrite question (Yes and No, warning icon); true for Yes.
    virtual bool askOverwrite(const GString& text) = 0;
    // The usage counter "BatchRuns".
    virtual void countRun() = 0;
};

// The output file name of an input path: its file name cut before its last
// dot when that dot is after the first character, a dot, the extension.
GString batchOutputName(const GString& inputPath, const GString& extension);

class BatchRun {
public:
    BatchRun(const BatchJob& job, BatchRunView& view, LoaderSrv& loader, GImageFormat format, ::EffectSrv* effects);

    // Prepares the destination; false when the run finished at once (no
    // destination, or one that cannot be made).
    bool start();
    // Converts the next file; false (and finished) when there was none.
    bool step();
    // The summary, the saved folder made current again, the counter.
    void finish();

    // One input file; true when it was written.
    bool convertFile(int index);

    int total() const { return m_total; }
    int next() const { return m_next; }
    int converted() const { return m_converted; }
    bool finished() const { return m_finished; }
    const GString& savedFolder() const { return m_savedFolder; }
    const GFileName& destination() const { return m_destination; }

    // Whether the loader reads EXIF data (the program's setting).
    bool readExif = true;

private:
    // Whether the path is the file of one of the job's input lines.
    bool namesInput(const GString& path) const;

    const BatchJob& m_job;
    BatchRunView& m_view;
    LoaderSrv& m_loader;
    GImageFormat m_format;
    ::EffectSrv* m_effects;
    int m_total = 0;
    int m_next = 0;
    int m_converted = 0;
    bool m_finished = false;
    GString m_savedFolder;
    GFileName m_destination;
};
