/*
 * Builds small pictures in memory, edits them and checks layers, hit tests, flattening and the
 * stored forms. Layer 0 is the background and stays at the bottom; objects lie above it in list
 * order, a higher index being further up. recordOf, which turns a whole picture into bytes, is the
 * main yardstick: two pictures with equal records count as equal, and a refused read must leave
 * the record as it was. Objects made with new and inserted are destroyed along with the picture.
 */
#include "Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GByteOrder.h"
#include "GFileStream.h"
#include "GStream.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "TestStreams.h"

using GH::Layer;
using GH::Object;
using GH::Picture;

namespace {

class CountActive : public GH::CbOnPictureChanged {
public:
    explicit CountActive(int& n) : m_n(n) {}
    void invoke(Picture*) override { ++m_n; }
    bool equals(const GFunctorBase1_void<Picture*>* o) const override { return o == this; }

private:
    int& m_n;
};

// Records the picture's size while a layer is destroyed.
class SizeOnDestroy : public GH::CbLayer {
public:
    SizeOnDestroy(Picture* p, GSize& seen) : m_p(p), m_seen(seen) {}
    void invoke(Layer*) override { m_seen = m_p->size(); }
    bool equals(const GFunctorBase1_void<Layer*>* o) const override { return o == this; }

private:
    Picture* m_p;
    GSize& m_seen;
};

// argb carries its own alpha, so 0x00445566 gives a fully transparent object. Without a name the
// object keeps the one its constructor picked for picture p. Position -1 puts it on top of the
// list.
Object* addObject(Picture& p, const GPoint& at, const GSize& size, uint32_t argb, const char* name = nullptr)
{
    auto* o = new Object(at, size, &p);
    o->image()->fill(GColor());
    o->image()->fill([&] {
        GColor c;
        c.setARGB(argb);
        return c;
    }());
    if (name)
        o->setName(name);
    p.insertLayer(o, -1);
    return o;
}

std::vector<uint8_t> recordOf(const Picture& p)
{
    ByteSink sink;
    EXPECT_TRUE(p.write(sink));
    return sink.bytes;
}

bool readInto(Picture& p, std::vector<uint8_t> bytes)
{
    UnsizedMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    return p.read(in);
}

std::vector<std::string> names(const Picture& p)
{
    std::vector<std::string> n;
    for (int i = 0; i < p.layerCount(); ++i)
        n.push_back(p.layer(i)->name().c_str());
    return n;
}

}  // namespace

TEST(Picture, ConstructionAndIndices)
{
    Picture p(GSize(20, 10));
    EXPECT_EQ(p.layerCount(), 1);
    EXPECT_EQ(p.background()->name(), "Hintergrund");
    EXPECT_EQ(p.size(), GSize(20, 10));
    EXPECT_EQ(p.selection()->size(), GSize(20, 10));
    EXPECT_FALSE(p.hasSelection());
    EXPECT_EQ(p.resolutionX(), 72.0);
    EXPECT_EQ(p.layer(0), p.background());
    EXPECT_EQ(p.objectLayer(0), nullptr);
    EXPECT_EQ(p.layer(1), nullptr);
    // Null is answered with 0, the background's index, while a layer that is not in the list gives
    // -1. So 0 alone doesn't prove that a layer was passed.
    EXPECT_EQ(p.indexOf(nullptr), 0);
    Object stray(GPoint(), GSize(1, 1), nullptr);
    EXPECT_EQ(p.indexOf(&stray), -1);
    EXPECT_EQ(p.background()->index(), 0);
    EXPECT_EQ(p.kind(), 0);
}

TEST(Picture, SizeIsOneByOneWhileDestroying)
{
    GSize seen;
    auto* p = new Picture(GSize(30, 20));
    // The picture destroys its object during delete p, and the listener then asks for the size. It
    // must get 1 x 1 and not the 30 x 20 the picture had.
    addObject(*p, GPoint(1, 1), GSize(2, 2), 0xFF00FF00)->addDestroyListener(new SizeOnDestroy(p, seen));
    delete p;
    EXPECT_EQ(seen, GSize(1, 1));
}

TEST(Picture, UniqueLayerName)
{
    // The number comes from the last matching layer in list order, plus one, and not from the
    // highest: 5 then 2 gives 3, 2 then 5 gives 6. A match is the base, a space and a number and
    // nothing more, so "Objekt Objekt 9" and "Mein Objekt 7" don't count.
    struct Case {
        std::vector<const char*> layerNames;
        const char* want;
    } cases[] = {
        {{}, "Objekt 1"},
        {{"Objekt 5", "Objekt 2"}, "Objekt 3"},
        {{"Objekt 2", "Objekt 5"}, "Objekt 6"},
        {{"Objekt x"}, "Objekt 1"},
        {{"Objekt 4", "Objekt Objekt 9"}, "Objekt 5"},
        {{"Mein Objekt 7"}, "Objekt 1"},
    };
    for (const Case& c : cases) {
        Picture p(GSize(4, 4));
        for (const char* n : c.layerNames)
            addObject(p, GPoint(), GSize(1, 1), 0, n);
        EXPECT_EQ(p.uniqueLayerName("Objekt"), c.want) << c.layerNames.size();
        // The object constructor names by the same rule.
        Object o(GPoint(), GSize(1, 1), &p);
        EXPECT_EQ(o.name(), c.want);
    }
}

TEST(Picture, LayerListEdits)
{
    Picture p(GSize(8, 8));
    addObject(p, GPoint(), GSize(1, 1), 0, "A");
    addObject(p, GPoint(), GSize(1, 1), 0, "B");
    EXPECT_EQ(names(p), (std::vector<std::string>{"Hintergrund", "A", "B"}));
    auto* c = new Object(GPoint(), GSize(1, 1), nullptr);
    c->setName("C");
    ASSERT_TRUE(p.insertLayer(c, p.layerCount()));
    EXPECT_EQ(c->picture(), &p);
    auto* d = new Object(GPoint(), GSize(1, 1), nullptr);
    d->setName("D");
    ASSERT_TRUE(p.insertLayer(d, 99));
    auto* e = new Object(GPoint(), GSize(1, 1), nullptr);
    e->setName("E");
    ASSERT_TRUE(p.insertLayer(e, 0));  // never under the background
    EXPECT_EQ(names(p), (std::vector<std::string>{"Hintergrund", "E", "A", "B", "C", "D"}));
    EXPECT_FALSE(p.insertLayer(nullptr, 1));

    EXPECT_FALSE(p.removeLayer(0, true));
    EXPECT_FALSE(p.removeLayer(p.background(), true));
    EXPECT_FALSE(p.moveLayerInList(0, 2));
    EXPECT_FALSE(p.moveLayerInList(2, 0));
    // There are six layers, 0 to 5, so 6 is out of range. Moving is strict here where inserting is
    // lenient.
    EXPECT_FALSE(p.moveLayerInList(1, 6));
    ASSERT_TRUE(p.removeLayer(1, true));
    ASSERT_TRUE(p.removeLayer(d, true));
    // [background, A, B, C]: 1 to 3 gives [background, B, C, A].
    ASSERT_TRUE(p.moveLayerInList(1, 3));
    EXPECT_EQ(names(p), (std::vector<std::string>{"Hintergrund", "B", "C", "A"}));
    EXPECT_EQ(p.background(), p.layer(0));
}

TEST(Picture, ActiveLayer)
{
    Picture p(GSize(8, 8));
    int notes = 0;
    p.setOnPictureChanged(new CountActive(notes));
    Object* a = addObject(p, GPoint(), GSize(1, 1), 0);
    // Layer 0 is as good as no active layer, so nothing changes and no note is sent. The same
    // holds for the second call with 1 below.
    EXPECT_TRUE(p.setActiveLayer(0));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(p.setActiveLayer(1));
    EXPECT_EQ(p.activeLayer(), a);
    EXPECT_EQ(p.activeLayerIndex(), 1);
    EXPECT_TRUE(p.setActiveLayer(1));
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(p.setActiveLayer(2));
    EXPECT_FALSE(p.setActiveLayer(-1));
    // Removing the active layer clears the active one and sends a note, the second in this test.
    ASSERT_TRUE(p.removeLayer(1, true));
    EXPECT_EQ(p.activeLayer(), nullptr);
    EXPECT_EQ(p.activeLayerOrBackground(), p.background());
    EXPECT_EQ(notes, 2);
}

TEST(Picture, HitTests)
{
    Picture p(GSize(20, 20));
    EXPECT_EQ(p.layerAt(GPoint(1, 1)), nullptr);
    Object* low = addObject(p, GPoint(0, 0), GSize(10, 10), 0xFF112233);
    Object* top = addObject(p, GPoint(5, 5), GSize(10, 10), 0x00445566);
    // The rectangle is in the object's own coordinates: 5 to 10 there is 10 to 15 in the picture.
    // So (12, 12) meets an opaque pixel of top, while (6, 6), its own (1, 1), is transparent.
    top->image()->fillRect(ClipRect(5, 5, 10, 10), GColor(1, 2, 3, 255));
    // Over a transparent pixel of the top object: the object below.
    EXPECT_EQ(p.layerAt(GPoint(6, 6)), low);
    EXPECT_EQ(p.layerIndexAt(GPoint(6, 6)), 1);
    EXPECT_EQ(p.layerAt(GPoint(12, 12)), top);
    EXPECT_EQ(p.layerAt(GPoint(17, 2)), nullptr);
    p.setActiveLayer(2);
    EXPECT_EQ(p.layerAt(GPoint(17, 2)), nullptr);
    // With the background visible a miss answers null even with an active layer. Only once the
    // background is hidden does the active layer stand in for the miss.
    p.background()->setVisible(false);
    EXPECT_EQ(p.layerAt(GPoint(17, 2)), top);
    p.background()->setVisible(true);
    low->setVisible(false);
    EXPECT_EQ(p.layerAt(GPoint(6, 6)), nullptr);
    low->setVisible(true);

    // Unlike layerAt this goes by rectangle, so top is listed in spite of its transparent pixel
    // here; the topmost comes first and the background last.
    const GH::LayerVector at = p.layersAt(GPoint(6, 6));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], top);
    EXPECT_EQ(at[2], p.background());

    p.background()->fill(GColor(9, 9, 9, 255));
    EXPECT_EQ(p.colorAt(GPoint(12, 12), false).getARGB(), 0xFF010203u);
    EXPECT_EQ(p.colorAt(GPoint(12, 12), true).getARGB(), 0xFF090909u);
    EXPECT_EQ(p.colorAt(GPoint(2, 2), false).getARGB(), 0xFF112233u);
    EXPECT_EQ(p.averageColor(ClipRect(10, 10, 12, 12), false).getARGB(), 0xFF010203u);
}

TEST(Picture, FlattenBlendsVisibleObjectsAndDropsHiddenOnes)
{
    Picture p(GSize(4, 1));
    p.background()->fill(GColor(0, 0, 0, 255));
    addObject(p, GPoint(1, 0), GSize(1, 1), 0xFFFF0000);
    addObject(p, GPoint(2, 0), GSize(1, 1), 0xFF00FF00)->setVisible(false);
    Object* half = addObject(p, GPoint(3, 0), GSize(1, 1), 0xFF0000FF);
    // Half transparent blue over black should give about 127; the range leaves room for the
    // rounding of the mix.
    half->setTransparency(50);
    p.setActiveLayer(1);
    ASSERT_TRUE(p.flatten());
    EXPECT_EQ(p.layerCount(), 1);
    EXPECT_EQ(p.activeLayer(), nullptr);
    const uint32_t* px = p.background()->image()->argb();
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[1], 0xFFFF0000u);
    EXPECT_EQ(px[2], 0xFF000000u);
    EXPECT_EQ(px[3] & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GT(px[3] & 0xFF, 100u);
    EXPECT_LT(px[3] & 0xFF, 150u);
}

TEST(Picture, RecordRoundTripAndRefusals)
{
    Picture p(GSize(6, 5));
    p.background()->fill(GColor(7, 8, 9, 255));
    Object* a = addObject(p, GPoint(2, 1), GSize(3, 2), 0x80102030, "A");
    Deformation d = a->deformation();
    d.setCorner(2, P2D(6, 4));
    ASSERT_TRUE(a->applyDeformation(d, false));
    addObject(p, GPoint(-1, -1), GSize(2, 2), 0xFF405060, "B")->setVisible(false);
    p.selection()->selectRectangle(0, ClipRect(1, 1, 3, 3), 0);
    p.setActiveLayer(2);
    p.setModified(true);
    const std::vector<uint8_t> rec = recordOf(p);

    Picture q(GSize(2, 2));
    ASSERT_TRUE(readInto(q, rec));
    EXPECT_EQ(q.layerCount(), 3);
    EXPECT_EQ(q.activeLayerIndex(), 2);
    EXPECT_TRUE(q.isModified());
    EXPECT_EQ(q.size(), GSize(6, 5));
    EXPECT_EQ(q.selection()->bounds(), ClipRect(1, 1, 3, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q.layer(i)->picture(), &q);
    EXPECT_EQ(recordOf(q), rec);

    // Every truncation is refused and leaves the picture as it was.
    Picture keep(GSize(3, 3));
    addObject(keep, GPoint(), GSize(1, 1), 0, "K");
    keep.setActiveLayer(1);
    const std::vector<uint8_t> before = recordOf(keep);
    // keep holds content of its own, so a read that changes anything before it has the whole
    // record would show in the comparison.
    for (size_t n = 0; n < rec.size(); ++n) {
        ASSERT_FALSE(readInto(keep, std::vector<uint8_t>(rec.begin(), rec.begin() + long(n)))) << n;
        ASSERT_EQ(recordOf(keep), before) << n;
    }
    EXPECT_EQ(keep.activeLayer(), keep.layer(1));

    auto patched = [&](size_t off, uint32_t v) {
        std::vector<uint8_t> r = rec;
        gbytes::putLE32(&r[off], v);
        return r;
    };
    EXPECT_FALSE(readInto(keep, patched(0, 0))) << "no layers";
    EXPECT_EQ(recordOf(keep), before);
    // The second layer's type byte: after the header, the selection record
    // and the first layer.
    const size_t selectionLen = 16 + 14 + 6 * 5;
    ByteSink bg;
    ASSERT_TRUE(p.writeLayer(bg, 0));
    std::vector<uint8_t> typeTwo = rec;
    ASSERT_EQ(typeTwo[9 + selectionLen + bg.bytes.size()], 1);
    typeTwo[9 + selectionLen + bg.bytes.size()] = 2;
    EXPECT_FALSE(readInto(keep, typeTwo));
    EXPECT_EQ(recordOf(keep), before);
    // A selection of another size than the background.
    Picture other(GSize(6, 4));
    // 9 + 16 + 14 + 24 keeps the header and the 6 x 4 selection and cuts off the background; p's 6
    // x 5 background goes in its place. Every part is well formed and only the sizes disagree.
    std::vector<uint8_t> mismatch = recordOf(other);
    ByteSink bigBg;
    ASSERT_TRUE(p.writeLayer(bigBg, 0));
    mismatch.resize(9 + 16 + 14 + 24);
    mismatch.insert(mismatch.end(), bigBg.bytes.begin(), bigBg.bytes.end());
    EXPECT_FALSE(readInto(keep, mismatch));

    // These indices are accepted, unlike a layer count of 0. 3 is one past the last of the three
    // layers, and 0 is the background; all of them end as no active layer.
    for (uint32_t active : {0u, 99u, uint32_t(-1), 3u}) {
        Picture r(GSize(1, 1));
        ASSERT_TRUE(readInto(r, patched(4, active))) << active;
        EXPECT_EQ(r.activeLayer(), nullptr) << active;
        EXPECT_EQ(r.activeLayerIndex(), 0) << active;
    }
}

TEST(Picture, SnapshotRestoresPixelsSelectionAndPlacement)
{
    Picture p(GSize(8, 6));
    p.background()->fill(GColor(1, 2, 3, 255));
    Object* o = addObject(p, GPoint(2, 1), GSize(3, 3), 0xFF445566);
    Deformation d = o->deformation();
    d.setCorner(2, P2D(7, 5));
    ASSERT_TRUE(o->applyDeformation(d, true));
    o->setPosition(GPoint(2, 1), false);
    p.selection()->selectRectangle(0, ClipRect(0, 0, 4, 4), 0);
    const std::vector<uint8_t> before = recordOf(p);

    GTmpFileStream snapshot;
    ASSERT_TRUE(p.writeSnapshot(snapshot));
    // A crop of the whole picture, as the picture operations do it.
    ASSERT_TRUE(p.background()->crop(ClipRect(1, 1, 5, 4)));
    ASSERT_TRUE(p.selection()->crop(ClipRect(1, 1, 5, 4)));
    o->setPosition(GPoint(1, 0), true);
    o->setDeformationBase(nullptr);
    ASSERT_TRUE(o->setSize(GSize(1, 1)));

    // Writing left the stream at its end, so it has to go back before the restore.
    ASSERT_TRUE(snapshot.seek(0, GStream::OriginBegin));
    ASSERT_TRUE(p.restoreSnapshot(snapshot));
    EXPECT_EQ(recordOf(p), before);
    // o is still used after the restore, which therefore has to put the old state back into the
    // existing layers instead of making new ones.
    EXPECT_TRUE(o->deformation() == d);
    EXPECT_EQ(o->position(), GPoint(2, 1));
    ASSERT_NE(o->deformationBase(), nullptr);
}

TEST(Picture, CloneCopiesLayersNotListeners)
{
    Picture p(GSize(5, 5));
    int notes = 0;
    p.setOnPictureChanged(new CountActive(notes));
    addObject(p, GPoint(1, 1), GSize(2, 2), 0xFF0000FF, "X");
    p.setActiveLayer(1);
    p.setModified(true);
    p.setFileName("/tmp/bild.jpg");
    std::unique_ptr<Picture> c(p.clone());
    ASSERT_TRUE(c);
    EXPECT_EQ(names(*c), names(p));
    EXPECT_EQ(c->layer(1)->picture(), c.get());
    EXPECT_NE(c->layer(1), p.layer(1));
    EXPECT_EQ(c->activeLayer(), nullptr);
    EXPECT_TRUE(c->isModified());
    EXPECT_EQ(c->title(), "/tmp/bild.jpg");
    c->setActiveLayer(1);
    EXPECT_EQ(notes, 1);
}

TEST(Picture, SelectionAndLayerRects)
{
    Picture p(GSize(6, 4));
    p.selection()->selectRectangle(0, ClipRect(1, 1, 3, 2), 0);
    ASSERT_TRUE(p.takeSelectionSnapshot());
    // The live selection is emptied, so the written bytes can only come from the snapshot that the
    // true argument asks for.
    p.selection()->clear();
    ByteSink out;
    ASSERT_TRUE(p.writeSelectionRect(out, ClipRect(0, 0, 6, 4), true));
    ASSERT_EQ(out.bytes.size(), 16u + 24u);
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(p.readSelectionRect(in, ClipRect(0, 0, 6, 4)));
    EXPECT_EQ(p.selection()->bounds(), ClipRect(1, 1, 3, 2));
    p.dropSelectionSnapshot();
    EXPECT_EQ(p.selection(true), nullptr);
    EXPECT_FALSE(p.writeSelectionRect(out, ClipRect(0, 0, 1, 1), true));

    Object* o = addObject(p, GPoint(10, 20), GSize(3, 2), 0xFF010101);
    // Index 5 is (2, 1) in the object, which is (12, 21) in the picture, since writeLayerRect
    // takes picture coordinates.
    o->image()->argb()[5] = 0xFFABCDEF;
    ByteSink rows;
    ASSERT_TRUE(p.writeLayerRect(rows, 1, ClipRect(12, 21, 13, 22), false, 0));
    ASSERT_EQ(rows.bytes.size(), 4u);
    EXPECT_EQ(gbytes::getLE32(rows.bytes.data()), 0xFFABCDEFu);
    EXPECT_FALSE(p.writeLayerRect(rows, 1, ClipRect(0, 0, 1, 1), false, 0));
    EXPECT_FALSE(p.writeLayerRect(rows, 1, ClipRect(12, 21, 13, 22), false, 1));
    EXPECT_FALSE(p.writeLayerRect(rows, 2, ClipRect(0, 0, 1, 1), false, 0));
}
