// Every effect the factory makes, on the test picture: defaults on the whole
// picture, defaults through a rectangle and the mask into a target that
// starts as another picture, and preset 0 where the effect has one. Each
// result's SHA-256 (of the target's bytes, blue, green, red, alpha a pixel)
// is compared with its row of golden.txt:
//
//     ID CASE RESULT SHA256        (RESULT 1 when apply answered true)
//
// On a mismatch the result is written into the build folder as
// fx-ID-CASE.pam. GH_FX_GOLDEN=print prints the rows instead of comparing;
// rows are recorded only once the effect's independent check passes, and
// never edited by hand. An effect without rows fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EffectSrv.h"
#include "FxAttach.h"
#include "FxPictures.h"
#include "FxTable.h"
#include "Sha256.h"

namespace {

using namespace fxtest;

std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> rows;
    std::ifstream in(GH_SOURCE_DIR "/tests/fx/golden.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string id, name, result, sha;
        if (fields >> id >> name >> result >> sha)
            rows[id + " " + name] = result + " " + sha;
    }
    return rows;
}

void writePam(const std::string& path, const PixMapARGB32& map)
{
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << map.width() << "\nHEIGHT " << map.height()
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const uint8_t* p = map.pixels();
    for (int64_t i = 0; i < int64_t(map.width()) * map.height(); ++i) {
        const char px[4] = {char(p[4 * i + 2]), char(p[4 * i + 1]), char(p[4 * i]), char(p[4 * i + 3])};
        out.write(px, 4);
    }
}

TEST(FxGolden, EveryEffectMatchesItsRows)
{
    const bool print = [] {
        const char* v = std::getenv("GH_FX_GOLDEN");
        return v && std::string(v) == "print";
    }();
    const std::map<std::string, std::string> golden = readGolden();
    std::size_t count = 0;
    const GH::EffectClass* classes = fx::effectClasses(count);
    GH::EffectSrv srv("/", classes, count);
    CloneSource cloneSource(*otherPicture());
    auto src = picture();
    auto m = mask();
    const std::vector<int> ids = madeIds(srv);

    for (int id : ids) {
        std::unique_ptr<GH::Effect> probe(srv.createEffect(EffectId(id), -1));
        // Preset 0 counts where it gives parameters other than the defaults.
        bool hasPreset = false;
        {
            std::unique_ptr<GH::Effect> preset(srv.createEffect(EffectId(id), 0));
            GParamSet a, b;
            probe->exportParams(a);
            preset->exportParams(b);
            hasPreset = !a.equals(b);
        }
        struct Case {
            const char* name;
            int preset;
            bool masked;
        };
        std::vector<Case> cases = {{"whole", -1, false}, {"masked", -1, true}};
        if (hasPreset)
            cases.push_back({"preset0", 0, false});
        for (const Case& c : cases) {
            std::unique_ptr<GH::Effect> effect(srv.createEffect(EffectId(id), c.preset));
            cloneSource.attach(*effect);
            attachPainterlyMaps(*effect);
            auto target = c.masked ? otherPicture() : picture();
            const ClipRect rect = c.masked ? ClipRect(3, 2, 19, 14) : ClipRect(0, 0, kW, kH);
            const bool ok = effect->apply(rect, *target, *src, c.masked ? m.get() : nullptr);
            effect->endProgress();
            const std::string sha = sha256Hex(target->pixels(), size_t(kW) * kH * 4);
            const std::string key = std::to_string(id) + " " + c.name;
            const std::string row = std::string(ok ? "1" : "0") + " " + sha;
            if (print) {
                std::printf("%s %s\n", key.c_str(), row.c_str());
                continue;
            }
            const auto it = golden.find(key);
            if (it == golden.end()) {
                ADD_FAILURE() << "effect " << id << " has no golden row '" << c.name << "'";
            } else if (it->second != row) {
                const std::string out = "fx-" + std::to_string(id) + "-" + c.name + ".pam";
                writePam(out, *target);
                ADD_FAILURE() << key << ": " << row << ", golden " << it->second << " (result in " << out << ")";
            }
        }
    }
    EXPECT_GE(ids.size(), 9u);
}

TEST(FxGolden, Sha256OfKnownTexts)
{
    EXPECT_EQ(sha256Hex(reinterpret_cast<const uint8_t*>("abc"), 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string two(130, 'q');
    EXPECT_EQ(sha256Hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
              "3b45cff2b712d205a6143dabfd26396593a4a3193c01054f21e596e3af96d5a6");
}

}  // namespace
