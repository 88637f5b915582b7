// ghtool batch-record, batch-target, batch-apply and batch-script: the batch
// converter's steps made, sized, applied to pictures, and kept in scripts.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BatchActions.h"
#include "BatchScript.h"
#include "Core.h"
#include "EffectParamTable.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "GException.h"
#include "GModule.h"
#include "GStream.h"
#include "GhTool.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatFile.h"

namespace ghtool {
namespace {

// A number in decimal or, with 0x, hexadecimal, within the 32 bits.
bool parseWord(const std::string& text, uint32_t& value)
{
    // Without this test strtoll would stop at once on the terminating zero, and an empty text
    // would pass as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    const bool negative = text[0] == '-';
    // Base 0 takes the base from the prefix: "0x1F" is 31, and a leading zero means octal, so
    // "010" is 8. A number too large for long long comes back clamped and fails the range test
    // below.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFLL || v < INT32_MIN || (negative && text.size() == 1))
        return false;
    // Negative numbers are kept as their two's complement word: "-1" becomes 0xFFFFFFFF and "-90"
    // becomes 0xFFFFFFA6.
    value = uint32_t(v);
    return true;
}

// Splits off "--data DIR" and "--fail-after N"; the rest stays in order.
struct CommonOptions {
    // The folder for the effect service; empty selects the program's own folder in makeService.
    std::string data;
    // -1 means the option was not given; 0 is a real value, so saveFrom tests for >= 0.
    long long failAfter = -1;
    std::vector<std::string> rest;
};

// The options may stand anywhere among the words. Only a bad --fail-after number makes this return
// false; unknown options are passed on in rest for the command to judge.
bool splitOptions(const Args& args, CommonOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that is the last word has no value to take and stays in rest as an ordinary
        // word.
        if ((args[i] == "--data" || args[i] == "--fail-after") && i + 1 < args.size()) {
            if (args[i] == "--data")
                o.data = args[++i];
            else if (!parseInt(args[++i], o.failAfter) || o.failAfter < 0)
                return false;
        } else {
            o.rest.push_back(args[i]);
        }
    }
    return true;
}

// Builds the effect service on the given folder, or on the one the program's module lies in, with
// the effect class table from fx.
std::unique_ptr<GH::EffectSrv> makeService(const std::string& data)
{
    GFileName folder = data.empty() ? getModuleFileName().getPath() : GFileName(data.c_str());
    // The service gets its folder with a closing slash, whether or not the caller typed one.
    if (folder.right(1) != "/")
        folder += "/";
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    return std::make_unique<GH::EffectSrv>(folder, rows, count);
}

// On a read failure the record keeps its old content and error tells why. The bytes are taken as
// they are; the callers check the kind where it matters.
bool readRecord(const std::string& path, BatchActionRecord& record, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error))
        return false;
    record = BatchActionRecord(std::move(bytes));
    return true;
}

// The common description of a record, used by batch-record and by the list that batch-script
// prints.
std::string recordLine(const BatchActionRecord& r)
{
    // "0x", eight hexadecimal digits and the closing zero take 11 bytes, so 16 are enough.
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", r.idWord());
    return "size=" + std::to_string(r.size()) + " kind=" + std::to_string(r.kind()) + " id=" + id +
           " count=" + std::to_string(r.count());
}

// --- batch-record -----------------------------------------------------------------

struct NamedField {
    // The name as typed before the '=' on the command line, paired with the place in the record
    // that setField writes.
    const char* name;
    int offset;
};

// Fields that scale and page-size records share; the two tables after this one hold what only one
// of those kinds has.
const NamedField kSizeFields[] = {{"width", BatchField::widthPx},     {"height", BatchField::heightPx},
                                  {"wpct", BatchField::widthPct},     {"hpct", BatchField::heightPct},
                                  {"percent", BatchField::percentMode}, {"keep", BatchField::keepAspect}};
const NamedField kScaleFields[] = {
    {"interp", BatchField::interpolation}, {"noenlarge", BatchField::noEnlarge}, {"noshrink", BatchField::noShrink}};
const NamedField kPageFields[] = {{"placement", BatchField::placement}, {"paper", BatchField::paper}};

// Gives the offset of a named field for a record of this kind, or -1 when the kind has no such
// field. Flip records have none, and effect records are set by mix, transparency and pN instead.
int fieldOffset(uint32_t kind, const std::string& name)
{
    if (kind == batchKindRotate)
        return name == "angle" ? BatchField::angle : -1;
    if (kind != batchKindScale && kind != batchKindPageSize)
        return -1;
    for (const NamedField& f : kSizeFields)
        if (name == f.name)
            return f.offset;
    if (kind == batchKindScale) {
        for (const NamedField& f : kScaleFields)
            if (name == f.name)
                return f.offset;
    } else {
        for (const NamedField& f : kPageFields)
            if (name == f.name)
                return f.offset;
    }
    return -1;
}

// Sets parameter record n (from 1) of an effect record: an integer's or a
// flag's value, a text's text.
bool setEffectField(BatchActionRecord& r, int n, const std::string& value, std::string& error)
{
    // The parameter records differ in length, so the nth can only be found by walking from the
    // header over those before it.
    std::size_t at = BatchActionRecord::kHeaderSize;
    for (int i = 1; i <= int(r.count()); ++i) {
        // Each parameter record begins with its type, which decides both where its value lies and
        // how long it is.
        const uint32_t type = r.field(int(at));
        if (i == n) {
            if (type == EffectParamTable::Text) {
                // A text that fills the whole field is refused too, so that at least one zero byte
                // is left to end it.
                if (value.size() >= std::size_t(EffectParamTable::kTextFieldSize))
                    return error = "text of p" + std::to_string(n) + " is too long", false;
                // The whole field is cleared first; otherwise the tail of a longer earlier text
                // would remain behind a shorter new one.
                std::memset(r.data() + at + 4, 0, EffectParamTable::kTextFieldSize);
                std::memcpy(r.data() + at + 4, value.data(), value.size());
                return true;
            }
            uint32_t v = 0;
            if (!parseWord(value, v))
                return error = "p" + std::to_string(n) + "=" + value + " is not a number", false;
            // An integer's value lies 12 bytes into its record, a flag's directly after the type.
            r.setField(int(at) + (type == EffectParamTable::Integer ? 12 : 4), v);
            return true;
        }
        // Steps over 80 bytes for an integer, 72 for a flag and 324 for a text. After an integer
        // and a flag, p3 therefore starts 152 bytes past the header.
        at += type == EffectParamTable::Integer ? 80 : type == EffectParamTable::Boolean ? 72 : 324;
    }
    // Also reached for n below 1, which matches no record. The comma expression sets the message
    // and then returns false.
    return error = "the effect has no parameter p" + std::to_string(n), false;
}

// Makes the default record of the kind in the first word, applies the FIELD=VALUE words in order,
// so a later one overrides an earlier, and writes the bytes to the file in the last word.
int cmdBatchRecord(const Args& args)
{
    CommonOptions o;
    if (!splitOptions(args, o) || o.rest.size() < 2)
        return usage("batch-record");
    const std::string& kindName = o.rest.front();
    BatchActionRecord r;
    std::unique_ptr<GH::EffectSrv> srv;
    // A name shorter than the prefix simply does not match and goes on to the plain kinds.
    if (kindName.compare(0, 7, "effect:") == 0) {
        uint32_t id = 0;
        if (!parseWord(kindName.substr(7), id) || id > 255)
            return usage("batch-record");
        srv = makeService(o.data);
        std::unique_ptr<::Effect> made(srv->createEffect(EffectId(id), -1));
        // The cast gives null when no effect was made or it is of another class; both end in the
        // same message as an effect without a table.
        GH::Effect* effect = dynamic_cast<GH::Effect*>(made.get());
        const EffectParamTable* table = effect ? effect->paramTable() : nullptr;
        if (!table)
            return fail("effect " + std::to_string(id) + " has no parameter table");
        r = BatchActionRecord::fromParamTable(table->data(), table->size());
    } else {
        // names and kinds are read by the same index, so their order must agree, and the loop's 5
        // must follow when a kind is added.
        const char* names[] = {"scale", "pagesize", "rotate", "flipv", "fliph"};
        const BatchActionKind kinds[] = {batchKindScale, batchKindPageSize, batchKindRotate, batchKindFlipVertical,
                                         batchKindFlipHorizontal};
        for (int i = 0; i < 5; ++i)
            if (kindName == names[i])
                r = BatchActionRecord::makeDefault(kinds[i]);
        // The record is still empty when no name matched.
        if (r.empty())
            return usage("batch-record");
    }
    std::string error;
    // Leaves out the kind at the front and the output file at the end: in "scale width=100
    // out.bin" only index 1 is a field.
    for (std::size_t i = 1; i + 1 < o.rest.size(); ++i) {
        const std::string& pair = o.rest[i];
        // The first '=' separates name and value, so a text may contain more of them: "p2=a=b"
        // sets p2 to "a=b".
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos)
            return usage("batch-record");
        const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
        uint32_t v = 0;
        // These two belong to the effect record as a whole and are single bytes, hence the limit
        // of 255 and setters of their own.
        if (r.kind() == batchKindEffect && (name == "mix" || name == "transparency")) {
            if (!parseWord(value, v) || v > 255)
                return fail(name + "=" + value + " is not a byte");
            name == "mix" ? r.setMixMode(uint8_t(v)) : r.setTransparency(uint8_t(v));
        } else if (r.kind() == batchKindEffect && name.size() > 1 && name[0] == 'p') {
            // The number after the 'p', counted from 1. setEffectField fills error whenever it
            // fails, so an empty error below means that the number itself could not be read.
            long long n = 0;
            if (!parseInt(name.substr(1), n) || !setEffectField(r, int(n), value, error))
                return fail(error.empty() ? "no field " + name : error);
        } else {
            // An effect record reaches this with any other name and gets -1, so the name is
            // refused.
            const int offset = fieldOffset(r.kind(), name);
            if (offset < 0)
                return fail("a " + kindName + " record has no field " + name);
            if (!parseWord(value, v))
                return fail(name + "=" + value + " is not a number");
            r.setField(offset, v);
        }
    }
    // The file is written only once all fields are set; a bad pair ends the command before the
    // output is touched.
    if (!writeWholeFile(o.rest.back(), r.bytes(), error))
        return fail(error);
    std::printf("%s editable=%d\n", recordLine(r).c_str(), r.isEditable() ? 1 : 0);
    return 0;
}

// --- batch-target -----------------------------------------------------------------

int cmdBatchTarget(const Args& args)
{
    // Table mode computes many sizes in one run, one line of input for each, without record files.
    if (args.size() == 1 && args[0] == "--table") {
        std::string text;
        while (std::getline(std::cin, text)) {
            std::istringstream in(text);
            // The columns by index: 0 the kind, 1 and 2 the picture's size, 3 to 8 the size
            // fields, 9 and 10 noenlarge and noshrink.
            long long v[11];
            int n = 0;
            while (n < 11 && (in >> v[n]))
                ++n;
            // Blank lines are skipped, and so are lines that do not begin with a number, such as a
            // heading.
            if (n == 0)
                continue;
            // The first line with too few numbers or another kind ends the run; the results of the
            // lines before it are already printed.
            if (n != 11 || (v[0] != 2 && v[0] != 3))
                return fail("line '" + text + "' is not KIND W H WPX HPX WPCT HPCT PERCENT KEEP NOENLARGE NOSHRINK");
            BatchActionRecord r = BatchActionRecord::makeDefault(BatchActionKind(v[0]));
            // The order must be that of columns 3 to 8, since the loop pairs offsets[i] with v[3 +
            // i].
            const int offsets[] = {BatchField::widthPx,     BatchField::heightPx,   BatchField::widthPct,
                                   BatchField::heightPct,   BatchField::percentMode, BatchField::keepAspect};
            for (int i = 0; i < 6; ++i)
                r.setField(offsets[i], uint32_t(v[3 + i]));
            // Only kind 2 takes the two limits. A line of kind 3 must still have both columns to
            // reach the count of 11, but their values are not used.
            if (v[0] == 2) {
                r.setField(BatchField::noEnlarge, uint32_t(v[9]));
                r.setField(BatchField::noShrink, uint32_t(v[10]));
            }
            const GSize s = batchTargetSize(r, int(v[1]), int(v[2]));
            std::printf("target=%dx%d\n", s.width, s.height);
        }
        return 0;
    }
    GSize size;
    if (args.size() != 2 || !parseSize(args[0], size))
        return usage("batch-target");
    BatchActionRecord r;
    std::string error;
    if (!readRecord(args[1], r, error))
        return fail(error);
    // Records of other kinds have no width and height fields from which a target size could be
    // worked out.
    if (r.kind() != batchKindScale && r.kind() != batchKindPageSize)
        return fail(args[1] + " is neither a scale nor a page-size record");
    const GSize s = batchTargetSize(r, size.width, size.height);
    std::printf("target=%dx%d\n", s.width, s.height);
    return 0;
}

// --- batch-apply ------------------------------------------------------------------

bool endsWith(const std::string& s, const char* tail)
{
    // The length is compared first, because s.size() - n would wrap around for a name shorter than
    // the tail.
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The words are IN, OUT and then the records. All steps work on the one picture in memory, each on
// the result of the step before, and OUT is written after the last.
int runBatchApply(const Args& args)
{
    CommonOptions o;
    if (!splitOptions(args, o) || o.rest.size() < 2)
        return usage("batch-apply");
    std::string error;
    // The 1x1 picture only gives loadPicture something to fill; if IN is an image instead, it is
    // replaced by one of the image's size.
    auto picture = std::make_unique<GH::Picture>(GSize(1, 1));
    if (!loadPicture(o.rest[0], *picture, error)) {
        std::unique_ptr<PixMapARGB32> image = loadPixMap(o.rest[0], error);
        if (!image)
            return fail(o.rest[0] + " is neither a picture record nor an image: " + error);
        picture = std::make_unique<GH::Picture>(image->size());
        // The pixels are copied into the background, so the loaded image can go at the end of this
        // block.
        picture->background()->image()->copyFrom(*image);
    }
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    for (std::size_t i = 2; i < o.rest.size(); ++i) {
        // Each record is read just before it is applied. An unreadable one ends the command after
        // the earlier steps have run and been printed, but before OUT is written.
        BatchActionRecord r;
        if (!readRecord(o.rest[i], r, error))
            return fail(error);
        GString label;
        // The callback keeps the last text reported, and the label stays empty if none is. A step
        // that returns false is printed as result=0 and the loop goes on.
        const bool ok = batchApplyRecord(*picture, r, [&](const GString& t) { label = t; }, srv.get());
        // The records start at word 2, so the first step is printed as step 0.
        std::printf("step %zu kind=%u result=%d size=%dx%d label=\"%s\"\n", i - 2, r.kind(), ok ? 1 : 0,
                    picture->width(), picture->height(), label.c_str());
    }
    const std::string& out = o.rest[1];
    // The ending of OUT, compared with its case, chooses the format. An image file gets the
    // background's pixels alone; any other name gets the whole picture as a record.
    if (endsWith(out, ".ppm") || endsWith(out, ".pam"))
        return savePixMap(out, *picture->background()->image(), error) ? 0 : fail(error);
    return saveRecord(out, [&](GStream& s) { return picture->write(s); }, error) ? 0 : fail(error);
}

// Turns running out of memory while loading, applying or saving into an ordinary failure message
// and exit code.
int cmdBatchApply(const Args& args)
{
    try {
        return runBatchApply(args);
    } catch (const GExNoMemory&) {
        return fail("out of memory for the picture");
    }
}

// --- batch-script -----------------------------------------------------------------

GString programTitle()
{
    // A core made just for this call; the title is returned as a string of its own before the core
    // is destroyed.
    Core core;
    return core.getProgramTitle(false, false);
}

void printList(const BatchActionList& list)
{
    for (int i = 0; i < list.count(); ++i)
        std::printf("record %d %s line=\"%s\"\n", i, recordLine(list.record(i)).c_str(), list.line(i).c_str());
    // This is the count of the whole list, not of the file loaded last.
    std::printf("loaded=%d selected=%d\n", list.count(), list.selected());
}

// Prints the program's own message for a failed load. Both callers go on after a failure, so the
// list printed next shows what the load left in it.
bool loadInto(BatchActionList& list, const std::string& path, ::EffectSrv* srv)
{
    const BatchActionList::LoadResult result = list.loadScript(path.c_str(), srv);
    if (result != BatchActionList::LoadResult::Loaded)
        std::printf("error \"%s\"\n", batchLoadErrorText(result, programTitle()).c_str());
    return result == BatchActionList::LoadResult::Loaded;
}

// Returns whether the script was saved, which the save and copy verbs turn into their exit code.
bool saveFrom(const BatchActionList& list, const std::string& path, ::EffectSrv* srv, long long failAfter)
{
    GString written;
    bool ok = false;
    {
        // The block ends the simulated write failure right after the save, before the result is
        // printed. Without --fail-after the pointer stays null and the save runs normally.
        std::unique_ptr<plat::ScopedWriteFailure> failing;
        if (failAfter >= 0)
            failing = std::make_unique<plat::ScopedWriteFailure>(failAfter);
        // The name printed below is the one that saveScript hands back in written, not the path
        // given to it.
        ok = list.saveScript(path.c_str(), srv, &written);
    }
    if (ok)
        std::printf("saved %s\n", written.c_str());
    else
        std::printf("error \"%s\"\n", batchSaveErrorText().c_str());
    return ok;
}

// The first word chooses load, save or copy. All three work through one action list, and the
// effect service made here is passed to each load and save.
int cmdBatchScript(const Args& args)
{
    CommonOptions o;
    if (!splitOptions(args, o) || o.rest.size() < 2)
        return usage("batch-script");
    std::unique_ptr<GH::EffectSrv> srv = makeService(o.data);
    BatchActionList list;
    std::string error;
    const std::string& verb = o.rest[0];
    if (verb == "load") {
        // splitOptions does not know --out and leaves it in rest, so it is picked out here, from
        // any place among the files.
        std::string outDir;
        std::vector<std::string> files;
        for (std::size_t i = 1; i < o.rest.size(); ++i) {
            if (o.rest[i] == "--out" && i + 1 < o.rest.size())
                outDir = o.rest[++i];
            else
                files.push_back(o.rest[i]);
        }
        if (files.empty())
            return usage("batch-script");
        // The same list takes every file in turn and is printed after each, so the effect of a
        // further load on a filled list can be seen.
        for (const std::string& f : files) {
            loadInto(list, f, srv.get());
            printList(list);
        }
        // Runs after all loads and numbers the files by place in the list: record-0.bin,
        // record-1.bin and so on. Without --out the condition is false from the start.
        for (int i = 0; !outDir.empty() && i < list.count(); ++i)
            if (!writeWholeFile(outDir + "/record-" + std::to_string(i) + ".bin", list.record(i).bytes(), error))
                return fail(error);
        return 0;
    }
    if (verb == "save") {
        // Word 1 is the script to write, so the records begin at 2. With none given, an empty list
        // is saved.
        for (std::size_t i = 2; i < o.rest.size(); ++i) {
            BatchActionRecord r;
            if (!readRecord(o.rest[i], r, error))
                return fail(error);
            // A record file holds no text for the list line, so the caption is taken from the
            // record's kind.
            list.append(r, batchActionCaption(r.kind()));
        }
        return saveFrom(list, o.rest[1], srv.get(), o.failAfter) ? 0 : 1;
    }
    if (verb == "copy" && o.rest.size() == 3) {
        loadInto(list, o.rest[1], srv.get());
        printList(list);
        // The exit code is that of the save alone; an error in loading is printed only.
        return saveFrom(list, o.rest[2], srv.get(), o.failAfter) ? 0 : 1;
    }
    return usage("batch-script");
}

// Each row gives the command's name, its arguments, its help text and its function. The names are
// the ones the functions above pass to usage, so a renamed command needs both changed.
const Command kCommands[] = {
    {"batch-record", "KIND [FIELD=VALUE...] [--data DIR] OUT.bin",
     "a default batch step of KIND (scale, pagesize, rotate, flipv, fliph, effect:ID) with fields set by name "
     "(width height wpct hpct percent keep interp noenlarge noshrink placement paper angle; effects: mix "
     "transparency pN, the Nth parameter's value or text), written as its bytes",
     cmdBatchRecord},
    {"batch-target", "WxH RECORD.bin | --table",
     "the target size of a scale or page-size step for a picture of WxH; --table reads lines KIND W H WPX HPX "
     "WPCT HPCT PERCENT KEEP NOENLARGE NOSHRINK from standard input",
     cmdBatchTarget},
    {"batch-apply", "IN OUT RECORD.bin... [--data DIR]",
     "the steps applied in order to the picture record or image IN; OUT a picture record, or .ppm/.pam the "
     "background's image",
     cmdBatchApply},
    {"batch-script", "load FILE... [--out DIR] | save FILE RECORD.bin... | copy IN OUT [--fail-after N] [--data DIR]",
     "batch scripts loaded into one action list (the list printed after each), saved from records, or loaded and "
     "saved again",
     cmdBatchScript},
};

GHTOOL_COMMANDS(kCommands);

}  // namespace
}  // namespace ghtool
