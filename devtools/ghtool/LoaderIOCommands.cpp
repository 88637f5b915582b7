// ghtool decode and encode: pictures read and written through the loader
// service, so each format loader can be checked against independent tools.
// The other side of every round trip is ghtool's own PPM/PGM/PAM code, never
// a loader under test. Questions and option dialogs of the service are
// printed to stderr as "asked: TEXT" (a dialog by its class name) and
// answered as --answer says.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ExifTags.h"
#include "GException.h"
#include "GImage.h"
#include "GImageLoaderPool.h"
#include "GParamSet.h"
#include "GhTool.h"
#include "ImageCommands.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PictureFiles.h"
#include "PictureKinds.h"
#include "PixMapARGB32.h"
#include "PixelIO.h"
#include "PlatFile.h"
#include "PlatMessage.h"

namespace ghtool {
namespace {

// Takes a picture file through the loader service to a PPM or PAM, or builds a layered picture
// from such files and has the service save it. Both commands sort their arguments first. They then
// put an AnsweringSink and an AnsweringHost in place, so that questions raised inside the service
// are printed and answered from one Answer value instead of waiting for a user. Parameter text
// gets its type from the format's own default set through typeParams. Failures of the service go
// through serviceFailed, which prints the numeric result.
enum class Answer { Yes, No, Cancel };

// Only the exact lower-case words match. On any other text the function returns false and leaves
// answer untouched.
bool parseAnswer(const std::string& text, Answer& answer)
{
    if (text == "yes")
        answer = Answer::Yes;
    else if (text == "no")
        answer = Answer::No;
    else if (text == "cancel")
        answer = Answer::Cancel;
    else
        return false;
    return true;
}

// A line feed is written as a backslash and an n, so a question of several lines still makes one
// line of output that a script can match.
void printAsked(const std::string& text)
{
    std::string line = "asked: ";
    for (char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(stderr, "%s\n", line.c_str());
    // Pushes the line out before the answer is acted on, so it stands ahead of anything the
    // service prints afterwards.
    std::fflush(stderr);
}

// The service's questions, answered as the command line says; its plain
// message boxes go to stderr as one line each.
class AnsweringSink : public plat::MessageSink {
public:
    // Installing this sink returns the one it replaces, which the destructor puts back. Sinks must
    // therefore end in the reverse order of their creation, as local variables do.
    explicit AnsweringSink(Answer answer) : m_answer(answer), m_previous(plat::setMessageSink(this)) {}
    ~AnsweringSink() override { plat::setMessageSink(m_previous); }
    // A copy would restore the previous sink in its own destructor while the original is still
    // meant to be active.
    AnsweringSink(const AnsweringSink&) = delete;
    AnsweringSink& operator=(const AnsweringSink&) = delete;

    void show(const plat::Message& message) override
    {
        std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    }
    // The offered buttons are ignored and the reply depends on m_answer alone.
    plat::MessageAnswer ask(const plat::Message& message, plat::MessageButtons) override
    {
        printAsked(message.text);
        switch (m_answer) {
        case Answer::Yes: return plat::MessageAnswer::Yes;
        case Answer::No: return plat::MessageAnswer::No;
        default: return plat::MessageAnswer::Cancel;
        }
    }

private:
    Answer m_answer;
    plat::MessageSink* m_previous;
};

// Option dialogs: OK without a change on yes, cancelled otherwise.
class AnsweringHost : public LoaderHost {
public:
    explicit AnsweringHost(Answer answer) : m_answer(answer) {}
    // The result 1 stands for OK and 2 for cancelled, so an answer of no gives 2 just like cancel.
    // The parameter set is not written to, which is why OK means the values the dialog was given.
    int showOptionsDialog(const char* dialogClass, GParamSet&, int) override
    {
        printAsked(dialogClass);
        return m_answer == Answer::Yes ? 1 : 2;
    }

private:
    Answer m_answer;
};

// NAME=VALUE arguments typed by the parameter of that name in defaults:
// Bool 0/1, Int and UInt decimal, Float and Double as numbers, String as
// given. False with a reason for an unknown name or a value that does not fit.
bool typeParams(const GParamSet* defaults, const std::vector<std::string>& assignments, GParamSet& out,
                std::string& error)
{
    for (const std::string& assignment : assignments) {
        // The first equals sign splits the text, so a value may hold further ones: A=b=c gives the
        // name A and the value b=c. An empty name is refused here, while an empty value is left to
        // the type check below.
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "--param '" + assignment + "' is not NAME=VALUE";
            return false;
        }
        const GString name(assignment.substr(0, eq).c_str());
        const std::string value = assignment.substr(eq + 1);
        // Without a default set there is nothing to take a type from, so every name is then
        // reported as unknown.
        const GParam* param = defaults ? defaults->param(name) : nullptr;
        if (!param) {
            error = "--param: the format has no parameter " + assignment.substr(0, eq);
            return false;
        }
        long long v = 0;
        double d = 0;
        bool ok = true;
        switch (param->type()) {
        case GParamType::Bool:
            ok = value == "0" || value == "1";
            if (ok)
                out.setBool(name, value == "1");
            break;
        case GParamType::Int:
            // Only digits and minus signs get as far as parseInt, whatever else it may accept. The
            // range test keeps the cast to int lossless: 2147483647 passes and 2147483648 is
            // refused.
            ok = value.find_first_not_of("-0123456789") == std::string::npos && parseInt(value, v) &&
                 v >= INT32_MIN && v <= INT32_MAX;
            if (ok)
                out.setInt(name, int(v));
            break;
        case GParamType::UInt: {
            // No minus sign is let through here, and 4294967295 is the largest value that fits.
            ok = value.find_first_not_of("0123456789") == std::string::npos && parseInt(value, v) && v >= 0 &&
                 v <= UINT32_MAX;
            // This conversion also runs for a refused value, but u is read only when ok holds.
            const unsigned u = unsigned(v);
            if (ok)
                out.setUIntArray(name, &u, 1);
            break;
        }
        case GParamType::Float:
            ok = parseDouble(value, d);
            if (ok)
                out.setFloat(name, float(d));
            break;
        case GParamType::Double:
            ok = parseDouble(value, d);
            if (ok)
                out.setDoubleArray(name, &d, 1);
            break;
        case GParamType::String:
            out.setString(name, value.c_str());
            break;
        // A parameter of a type without a case above cannot be given on the command line.
        default:
            ok = false;
            break;
        }
        if (!ok) {
            // The first value that does not fit ends the loop. Assignments before it are already
            // in out, so a caller must not use the set after false; both callers here give up at
            // that point.
            error = "--param " + assignment + ": the value does not fit the parameter's type " +
                    param->typeName().c_str();
            return false;
        }
    }
    return true;
}

// The service's own reason when it has one, else its result.
int serviceFailed(const char* command, const std::string& path, int result, const LoaderSrv& service)
{
    // With a reason the message reads "decode a.png: the loader service failed: REASON, result=3";
    // without one the colon and the reason drop out and the result follows directly.
    const std::string reason = service.lastError().isEmpty() ? "" : std::string(": ") + service.lastError().c_str();
    return fail(std::string(command) + " " + path + ": the loader service failed" + reason +
                ", result=" + std::to_string(result));
}

// Works in stages: sort the arguments, probe the file for parameter types, load it, flatten on
// request, write one layer. Mistakes in the command line end in usage, while failures from the
// load onwards end in fail.
int cmdDecode(const Args& args)
{
    std::vector<std::string> plain;
    std::vector<std::string> params;
    Answer answer = Answer::Yes;
    long long layerIndex = 0;
    bool flatten = false;
    bool layerGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches none of the value branches and
        // falls through to the test for leading dashes, which refuses it.
        const bool hasValue = i + 1 < args.size();
        if (a == "--layer" && hasValue) {
            if (!parseInt(args[++i], layerIndex) || layerIndex < 0)
                return usage("decode");
            // Kept apart from the index, because --layer 0 equals the default and must still clash
            // with --flatten.
            layerGiven = true;
        } else if (a == "--flatten") {
            flatten = true;
        } else if (a == "--param" && hasValue) {
            params.push_back(args[++i]);
        } else if (a == "--answer" && hasValue) {
            if (!parseAnswer(args[++i], answer))
                return usage("decode");
        } else if (a == "--memory-limit" && hasValue) {
            long long mib = 0;
            if (!parseInt(args[++i], mib) || mib < 1)
                return usage("decode");
            // The shift by 20 turns MiB into bytes, so 512 becomes 536870912. The limit is set
            // during parsing and thus before the service exists.
            setPictureMemoryLimit(int64_t(mib) << 20);
        } else if (a.compare(0, 2, "--") == 0) {
            return usage("decode");
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 2 || (flatten && layerGiven))
        return usage("decode");
    const std::string& in = plain[0];

    // Sink and host are declared before the service, so they are destroyed after it. The service
    // holds the host's address and may still raise messages while it is taken down.
    AnsweringSink sink(answer);
    AnsweringHost host(answer);
    LoaderSrv service(new GImageLoaderPool(), &host);

    // The parameter types come from the loader that opens the file.
    GParamSet decodeParams;
    // Opening the file costs an extra pass, so it is done only when there are parameters to type.
    if (!params.empty()) {
        GImage probe(service.pool());
        const uint8_t code = probe.open(in.c_str(), nullptr);
        // The tags are freed here and the pointer cleared, so the probe does not carry a dangling
        // pointer for the rest of its life.
        delete probe.exifTags;
        probe.exifTags = nullptr;
        // If the probe cannot open the file, decodeParams stays empty and the load below is left
        // to produce the result that gets reported.
        if (code == kResultOk) {
            std::string error;
            if (!typeParams(probe.decodeParams(), params, decodeParams, error)) {
                fail("decode: " + error);
                return usage("decode");
            }
        }
    }

    GH::Picture* loaded = nullptr;
    int result = 0;
    try {
        result = service.loadPicture(in.c_str(), &loaded, pickind::Plain, false, false, &decodeParams);
    } catch (const std::exception& e) {
        return fail(std::string("decode: ") + e.what());
    }
    // The result is tested before loaded is touched, so the picture is used only after a load that
    // returned 0.
    if (result != 0)
        return serviceFailed("decode", in, result, service);
    // From here the picture is freed on every return. It is declared after the service and so goes
    // first.
    std::unique_ptr<GH::Picture> picture(loaded);
    std::string error;
    try {
        if (flatten && !picture->flatten())
            return fail("decode: the picture could not be flattened");
    } catch (const GExNoMemory&) {
        return fail("decode: out of memory while flattening");
    }
    // The layer count is known only after loading and flattening. With three layers the indexes 0
    // to 2 pass and 3 fails. The test also makes the cast to int below lossless.
    if (layerIndex >= picture->layerCount())
        return fail("decode: the picture has no layer " + std::to_string(layerIndex) + " (it has " +
                    std::to_string(picture->layerCount()) + ")");
    const PixMapARGB32* image = picture->layer(int(layerIndex))->image();
    return savePixMap(plain[1], *image, error) ? 0 : fail("decode: " + error);
}

// Checks everything the command line alone can get wrong, namely options, format, resolution and
// parameter types, before it reads an image. The picture is then built, given its layer options
// and saved.
int cmdEncode(const Args& args)
{
    std::vector<std::string> plain;
    std::vector<std::string> objects;
    std::vector<LayerOption> options;
    std::vector<std::string> params;
    Answer answer = Answer::Yes;
    std::string formatText;
    std::string resolutionText;
    // A value of -1 means that no write failure was asked for. 0 is a valid request and lets no
    // byte through.
    long long failAfter = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool one = i + 1 < args.size();
        const bool two = i + 2 < args.size();
        if (a == "--format" && one) {
            formatText = args[++i];
        } else if (a == "--object" && one) {
            objects.push_back(args[++i]);
        } else if ((a == "--name" || a == "--mix" || a == "--transparency") && two) {
            // The option's own name is stored with its two values, so applyOption can tell the
            // kinds apart later. --hidden has one value and leaves the third field empty.
            options.push_back({a, args[i + 1], args[i + 2]});
            i += 2;
        } else if (a == "--hidden" && one) {
            options.push_back({a, args[++i], ""});
        } else if (a == "--resolution" && one) {
            resolutionText = args[++i];
        } else if (a == "--param" && one) {
            params.push_back(args[++i]);
        } else if (a == "--answer" && one) {
            if (!parseAnswer(args[++i], answer))
                return usage("encode");
        } else if (a == "--fail-after" && one) {
            if (!parseInt(args[++i], failAfter) || failAfter < 0)
                return usage("encode");
        } else if (a.compare(0, 2, "--") == 0) {
            return usage("encode");
        } else {
            plain.push_back(a);
        }
    }
    int format = 0;
    if (plain.size() != 2 || formatText.empty())
        return usage("encode");
    if (!parseImageFormat(formatText, format)) {
        fail("encode: unknown format " + formatText);
        return usage("encode");
    }
    // These values stand when --resolution is absent.
    double resolution[2] = {72.0, 72.0};
    if (!resolutionText.empty() && !parseDoubles(resolutionText, resolution, 2)) {
        fail("encode: --resolution must be X,Y");
        return usage("encode");
    }

    AnsweringSink sink(answer);
    AnsweringHost host(answer);
    LoaderSrv service(new GImageLoaderPool(), &host);
    GParamSet encodeParams;
    std::string error;
    // The service knows the encode set from the format alone, so no file has to be opened to find
    // the types, unlike in cmdDecode.
    if (!params.empty() && !typeParams(service.encodeParams(GImageFormat(format)), params, encodeParams, error)) {
        fail("encode: " + error);
        return usage("encode");
    }

    std::unique_ptr<PixMapARGB32> background = loadPixMap(plain[0], error);
    if (!background)
        return fail("encode: " + error);
    int result = 0;
    try {
        GH::Picture picture(background->size());
        picture.background()->image()->copyFrom(*background);
        for (const std::string& entry : objects) {
            const std::size_t at = entry.rfind('@');
            GPoint position;
            if (at == std::string::npos || !parsePoint(entry.substr(at + 1), position))
                return fail("encode: object '" + entry + "' is not FILE@X,Y");
            std::unique_ptr<PixMapARGB32> pixels = loadPixMap(entry.substr(0, at), error);
            if (!pixels)
                return fail("encode: " + error);
            // An object takes its size from its own image, not from the background. Objects are
            // inserted in command-line order, which gives them the layer numbers 1, 2 and so on.
            auto* object = new GH::Object(position, pixels->size(), &picture);
            object->image()->copyFrom(*pixels);
            if (!picture.insertLayer(object, -1))
                return fail("encode: the object " + entry + " could not be added");
        }
        // Options name layers by number, so they are applied once all objects are in. An option
        // may therefore stand before the --object it refers to.
        for (const LayerOption& o : options)
            if (!applyOption(picture, o, error))
                return fail("encode: " + error);
        picture.setResolution(resolution[0], resolution[1]);
        // Makes the background active, whatever the insertions and options have left as the active
        // layer.
        picture.setActiveLayer(0);

        // Armed directly before the save, so only writes of the save itself use up the allowance.
        if (failAfter >= 0)
            plat::setWriteFailure(failAfter);
        result = service.savePicture(plain[1].c_str(), &picture, GImageFormat(format), &encodeParams);
        plat::setWriteFailure(-1);
    } catch (const GExNoMemory&) {
        // An exception skips the reset after the save, so it is repeated here. Otherwise later
        // file writes in this process would still fail.
        plat::setWriteFailure(-1);
        return fail("encode: out of memory");
    }
    return result == 0 ? 0 : serviceFailed("encode", plain[1], result, service);
}

const Command kCommands[] = {
    {"decode", "IN OUT [--layer N | --flatten] [--param NAME=VALUE]... [--answer yes|no|cancel] [--memory-limit MIB]",
     "the loader service's plain picture of IN (no EXIF, no progress); layer N (default 0) at its own size or "
     "the flattened picture as PPM (OUT ends in .ppm) or PAM with alpha; --param typed by the decode set; "
     "questions and dialogs printed as 'asked: TEXT' and answered as --answer says (default yes); a failed "
     "load exits 1 with result=R",
     cmdDecode},
    {"encode",
     "IN OUT --format X [--object FILE@X,Y]... [--name I TEXT] [--mix I CODE] [--transparency I PERCENT] "
     "[--hidden I] [--resolution X,Y] [--param NAME=VALUE]... [--answer yes|no|cancel] [--fail-after N]",
     "a picture of IN (PPM, PGM or PAM) with one object per --object (layers 1, 2, ...), the layer options, "
     "resolution 72 unless given, saved by the loader service in format X (tag or id); --param typed by the "
     "encode set; --fail-after N lets N bytes of file writes pass and fails the rest; a failed save exits 1 "
     "with result=R",
     cmdEncode},
};

}  // namespace

GHTOOL_COMMANDS(kCommands);

}  // namespace ghtool
