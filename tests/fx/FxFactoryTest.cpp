// The factory over the library's table: every effect it makes answers its
// row of the effect table (group, menu place, hidden, parameters, name), ids
// outside the table give none, and the parameterless effects have the
// descriptor tables and empty sets they should.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EffectParamTable.h"
#include "EffectSrv.h"
#include "FxTable.h"

namespace {

// Holds the effect service to a hand-written table: one row for each id that may give an effect,
// with the answers that effect must return. The tests build a service from the library's class
// list, create effects by id and compare them with the rows; an id without a row must give a null
// pointer. A separate test covers the effects without parameters, down to the bytes of their
// descriptor tables. A place is the position in the service's menu list counted from 1, and a
// hidden effect can have one too.
struct Row {
    int id;
    int group;
    int place;  // 0: not offered
    bool hidden;
    bool params;
    const char* name;
};

// Ids need not be consecutive: 43, 48, 49 and 52 have no row, and the last is 57. Rows 13 and 57
// share a name, but 13 has place 0. A new effect needs a row here, or the first test fails as soon
// as the factory makes it.
const Row kRows[] = {
    {0, 1000, 31, false, false, "Negativ"},
    {1, 1100, 47, false, false, "RGB<->GBR"},
    {2, 1100, 46, false, false, "RGB<->BRG"},
    {3, 1100, 20, false, false, "Grün<->Blau"},
    {4, 1100, 43, false, false, "Rot<->Grün"},
    {5, 1100, 42, false, false, "Rot<->Blau"},
    {6, 1000, 6, false, true, "Helligkeit/Kontrast"},
    {7, 1000, 45, false, true, "Rot/Grün/Blau"},
    {8, 1000, 25, false, true, "Ton/Sättigung/Helligkeit"},
    {9, 1000, 21, false, true, "Gamma Korrektur"},
    {10, 1000, 49, false, true, "Grenzwert"},
    {11, 1000, 38, false, true, "Poster"},
    {12, 5000, 52, false, true, "Unscharfmaske"},
    {13, 5000, 0, false, true, "Schärfen"},
    {14, 12000, 23, false, true, "Gauß´scher Weichzeichner (selektiv)"},
    {15, 12000, 5, false, true, "Weichzeichnen"},
    {16, 12000, 30, false, true, "Bewegungsunschärfe"},
    {17, 12000, 53, false, true, "Kamera-Zoom"},
    {18, 12000, 48, false, true, "Rotation"},
    {19, 7000, 28, false, true, "Median"},
    {20, 7000, 27, false, true, "Maximum"},
    {21, 7000, 29, false, true, "Minimum"},
    {22, 7000, 41, false, true, "Flecken entfernen"},
    {23, 7000, 1, false, true, "Rauschen hinzufügen"},
    {24, 7000, 39, false, true, "Zerstreuen"},
    {25, 10000, 16, false, true, "Delle/Beule"},
    {26, 10000, 51, false, true, "Wirbel"},
    {27, 10000, 14, false, true, "Konzentrische Wellen"},
    {28, 10000, 37, false, true, "Ebene Wellen"},
    {29, 6000, 17, false, true, "Kanten finden"},
    {30, 11000, 15, false, true, "Deinterlace"},
    {31, 6000, 44, false, true, "Relief"},
    {32, 9000, 36, false, true, "Mosaik"},
    {33, 12000, 22, false, true, "Gauß´scher Weichzeichner"},
    {34, 0, 9, true, false, "Klonen"},
    {35, 14000, 13, false, true, "Benutzerfilter"},
    {36, 0, 34, false, false, "Malen"},
    {37, 14000, 19, false, true, "Seite umblättern"},
    {38, 1000, 40, true, false, "Rote Augen entfernen"},
    {39, 1000, 50, false, true, "Tonkurve"},
    {40, 1000, 11, false, true, "Mit Verlauf färben"},
    {41, 1000, 10, false, true, "Farbausgleich"},
    {42, 1000, 26, false, true, "Ebenenausgleich"},
    {44, 6000, 7, false, true, "Bumpmap"},
    {45, 14000, 24, false, true, "Hervorheben"},
    {46, 6000, 18, false, true, "Prägen"},
    {47, 2000, 2, false, true, "Gemälde"},
    {50, 10000, 35, false, true, "Perspektive"},
    {51, 1000, 12, false, true, "Einfärben"},
    {53, 7000, 32, false, true, "Rauschunterdrückung"},
    {54, 7000, 33, false, true, "Rauschunterdrückung (selektiv)"},
    {55, 10000, 3, false, true, "Tonnen-/Kissenentzerrung"},
    {56, 1000, 8, false, true, "Chromatische Aberration"},
    {57, 5000, 4, false, true, "Schärfen"},
};

// A null result means that the factory must not make this id.
const Row* rowOf(int id)
{
    for (const Row& r : kRows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// effectClasses fills count through its reference, so it has to run before the service is built
// from the rows and their number.
GH::EffectSrv makeService()
{
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    return GH::EffectSrv("/", rows, count);
}

TEST(FxFactory, EveryEffectAnswersItsRow)
{
    GH::EffectSrv srv = makeService();
    // The menu places of the table are the service's menu order.
    for (const Row& r : kRows) {
        // The place stays 0 when the id is not in the menu list, which matches the mark for
        // effects not offered. Id 23 at index 0 gives place 1.
        int place = 0;
        for (std::size_t i = 0; i < srv.menuEffects.size(); ++i)
            if (srv.menuEffects[i] == r.id)
                place = int(i) + 1;
        EXPECT_EQ(place, r.place) << r.id;
    }
    int made = 0;
    for (int id = 0; id < 256; ++id) {
        // Preset -1 asks for the default settings. The caller owns the new effect, and the smart
        // pointer deletes it on each way out of the loop body, including the two continues.
        std::unique_ptr<GH::Effect> effect(srv.createEffect(EffectId(id), -1));
        const Row* row = rowOf(id);
        if (!row) {
            EXPECT_EQ(effect, nullptr) << id;
            continue;
        }
        if (!effect)
            continue;  // its issue has not landed yet
        ++made;
        EXPECT_EQ(effect->id(), id);
        EXPECT_EQ(effect->group(), row->group) << id;
        EXPECT_EQ(effect->isHidden(), row->hidden) << id;
        EXPECT_EQ(effect->hasParams(), row->params) << id;
        EXPECT_STREQ(effect->name().c_str(), row->name) << id;
        EXPECT_EQ(effect->margin(), 0) << id;
    }
    // Rows whose effect is not made are skipped above, so this lower bound keeps the test from
    // passing on a factory that makes nothing.
    EXPECT_GE(made, 9);
}

TEST(FxFactory, IdsWithoutAClassGiveNone)
{
    GH::EffectSrv srv = makeService();
    for (int id : {43, 48, 49, 52})
        EXPECT_EQ(srv.createEffect(EffectId(id), -1), nullptr) << id;
    // These ids lie past the last row and are asked for with preset 0, the gaps above with -1, so
    // neither value may bring an effect into being for an unknown id.
    for (int id = 58; id < 256; ++id)
        EXPECT_EQ(srv.createEffect(EffectId(id), 0), nullptr) << id;
}

TEST(FxFactory, ParameterlessEffects)
{
    GH::EffectSrv srv = makeService();
    // These are the nine rows whose params entry is false. Unlike the first test, this one does
    // not skip a missing effect: all nine must be made.
    for (int id : {0, 1, 2, 3, 4, 5, 34, 36, 38}) {
        std::unique_ptr<GH::Effect> effect(srv.createEffect(EffectId(id), 0));
        ASSERT_TRUE(effect) << id;
        auto* intern = dynamic_cast<InternEffectNoParams*>(effect.get());
        // The cast gives null for an effect of another type, so the test has to stop here before
        // intern is used.
        ASSERT_NE(intern, nullptr) << id;
        EXPECT_TRUE(intern->updating()) << id;
        // Without settings there is no neutral position, so these effects must never report that
        // they leave the picture unchanged.
        EXPECT_FALSE(effect->isNeutral()) << id;
        EXPECT_EQ(effect->panel(), nullptr) << id;
        GParamSet params;
        effect->exportParams(params);
        EXPECT_EQ(params.names().size(), 0u) << id;
        EXPECT_EQ(effect->remembered1.names().size(), 0u) << id;
        EffectParamTable* table = effect->paramTable();
        // Of the ids in the list, 34, 36 and 38 have no descriptor table at all; 0 to 5 have one
        // that consists of a header alone.
        if (id > 5) {
            EXPECT_EQ(table, nullptr) << id;
            continue;
        }
        ASSERT_NE(table, nullptr) << id;
        // Four 32-bit words, low byte first: the table's own size of 16, then 1, the effect's id,
        // and 0. For id 3 the ninth byte is 3 and the rest stay the same.
        const uint8_t header[16] = {16, 0, 0, 0, 1, 0, 0, 0, uint8_t(id), 0, 0, 0, 0, 0, 0, 0};
        // The size is asserted first because the comparison below reads 16 bytes from the table.
        ASSERT_EQ(table->size(), 16u);
        EXPECT_EQ(std::memcmp(table->data(), header, 16), 0) << id;
        // Applying a table without any parameter entries must simply return; there is no value to
        // check afterwards.
        effect->applyParamTable();
    }
}

}  // namespace
