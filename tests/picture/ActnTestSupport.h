#pragma once
// What the action tests share: a text layer and text lists of their own, a
// deformation overlay, the picture record helpers, the fixture picture
// (background, three objects, the second deformed, a selection, the default
// session begun) and a test base that installs the text doubles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "ActnFamily.h"
#include "ActnLayerList.h"
#include "Deformation.h"
#include "EffectDoubles.h"
#include "GFileStream.h"
#include "GParamSet.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "Session.h"
#include "TestStreams.h"
#include "TextLayer.h"

// The test's own node of a text list: one character code.
struct TextTag {
    TextTag* next = nullptr;
    uint8_t code = 0;
};

namespace actntest {

using namespace GH;

constexpr int W = 40, H = 30;

// Deep copies that fail on a node of code 0xFF; counts live nodes.
class TagListsDouble : public TextTagLists {
public:
    TextTag* copy(const TextTag* list) override
    {
        TextTag* head = nullptr;
        TextTag** tail = &head;
        for (const TextTag* t = list; t; t = t->next) {
            if (t->code == 0xFF) {
                free(head);
                return nullptr;
            }
            *tail = new TextTag{nullptr, t->code};
            ++alive;
            tail = &(*tail)->next;
        }
        return head;
    }
    void free(TextTag* list) override
    {
        while (list) {
            TextTag* next = list->next;
            delete list;
            --alive;
            list = next;
        }
    }
    int alive = 0;
};

inline TagListsDouble* g_tagLists = nullptr;

inline TextTag* makeTags(const std::string& text)
{
    TextTag* head = nullptr;
    for (auto it = text.rbegin(); it != text.rend(); ++it)
        head = new TextTag{head, uint8_t(*it)};
    return head;
}

inline void deleteTags(TextTag* list)
{
    while (list) {
        TextTag* next = list->next;
        delete list;
        list = next;
    }
}

// A text layer whose pixels show its text (every pixel the sum of the
// codes); its record is the code count and codes, then the layer record.
class TextLayerDouble : public TextLayer {
public:
    TextLayerDouble() = default;
    TextLayerDouble(const GPoint& position, const GSize& size, Picture* picture, const std::string& text)
        : TextLayer(position, size, picture)
    {
        TextTag* tags = makeTags(text);
        setTags(tags);
        deleteTags(tags);
    }
    TextLayerDouble(const TextLayerDouble& other) : TextLayer(other) { m_tags = copyTextTags(other.m_tags); }
    ~TextLayerDouble() override { freeTextTags(m_tags); }
    Layer* clone() const override { return new TextLayerDouble(*this); }
    void setTags(const TextTag* tags) override
    {
        freeTextTags(m_tags);
        m_tags = copyTextTags(tags);
        uint32_t sum = 0;
        for (const TextTag* t = m_tags; t; t = t->next)
            sum += t->code;
        PixMapARGB32& image = *this->image();
        for (int64_t i = 0; i < int64_t(image.width()) * image.height(); ++i)
            image.argb()[i] = 0xFF000000u | sum;
    }
    bool write(GStream& stream) const override
    {
        const std::string t = text();
        const uint8_t n = uint8_t(t.size());
        return stream.write(&n, 1) == 1 && stream.write(t.data(), n) == n && Layer::write(stream);
    }
    bool read(GStream& stream) override
    {
        uint8_t n = 0;
        std::string t(255, '\0');
        if (stream.read(&n, 1) != 1 || stream.read(&t[0], n) != n || !Layer::read(stream))
            return false;
        t.resize(n);
        TextTag* tags = makeTags(t);
        freeTextTags(m_tags);
        m_tags = copyTextTags(tags);
        deleteTags(tags);
        return true;
    }
    std::string text() const
    {
        std::string t;
        for (const TextTag* x = m_tags; x; x = x->next)
            t += char(x->code);
        return t;
    }

private:
    TextTag* m_tags = nullptr;
};

struct OverlayDouble : public DeformationOvOb {
    const Deformation& deformation() const override { return quad; }
    void setRefPoint(uint8_t s, const P2D& p) override
    {
        snap = s;
        point = p;
    }
    Deformation quad;
    uint8_t snap = 0;
    P2D point;
};

inline std::vector<uint8_t> record(const Picture& p)
{
    ByteSink sink;
    EXPECT_TRUE(p.write(sink));
    return sink.bytes;
}

inline std::unique_ptr<Picture> fromRecord(std::vector<uint8_t> bytes)
{
    std::unique_ptr<Picture> p(new Picture(GSize(1, 1)));
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    EXPECT_TRUE(p->read(in));
    return p;
}

// Sizes, places, pixels, selection and active layer equal; corners within
// 1e-6.
inline void expectSamePicture(const Picture& a, const Picture& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    ASSERT_EQ(a.layerCount(), b.layerCount()) << what;
    EXPECT_EQ(a.activeLayerIndex(), b.activeLayerIndex()) << what;
    EXPECT_EQ(0, std::memcmp(a.selection()->pixels(), b.selection()->pixels(), size_t(W) * H)) << what;
    for (int i = 0; i < a.layerCount(); ++i) {
        const Layer& x = *a.layer(i);
        const Layer& y = *b.layer(i);
        ASSERT_EQ(x.rect(), y.rect()) << what << " layer " << i;
        EXPECT_EQ(0, std::memcmp(x.image()->argb(), y.image()->argb(), size_t(x.width()) * x.height() * 4))
            << what << " layer " << i;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(x.deformation().corner(c).x, y.deformation().corner(c).x, 1e-6) << what;
            EXPECT_NEAR(x.deformation().corner(c).y, y.deformation().corner(c).y, 1e-6) << what;
        }
    }
}

// What the actions point to, alive until the picture is gone.
struct Env {
    doubles::InstalledServices services;
    doubles::BrushDouble brush{2};
    doubles::GradientPanelDouble panel;
    std::unique_ptr<doubles::WarpFormDouble> warp;
    GPolygon polygon;
    OverlayDouble overlay;
};

// Background, three objects (the second deformed) and a selection,
// modified already so that undo gives back the same record.
inline std::unique_ptr<Picture> fixture()
{
    std::unique_ptr<Picture> p(new Picture(GSize(W, H)));
    uint32_t seed = 28;
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < W * H; ++i)
        p->background()->image()->argb()[i] = next() | 0xFF000000u;
    auto* a = new Object(GPoint(5, 6), GSize(10, 8), p.get());
    for (int i = 0; i < 80; ++i)
        a->image()->argb()[i] = next() | 0xFF000000u;
    p->insertLayer(a, 1);
    auto* b = new Object(GPoint(20, 12), GSize(9, 7), p.get());
    for (int i = 0; i < 63; ++i)
        b->image()->argb()[i] = next() | 0x80000000u;
    p->insertLayer(b, 2);
    Deformation d = b->deformation();
    d.setCorners(0, P2D(20, 12), P2D(31, 13), P2D(29, 22), P2D(21, 20));
    EXPECT_TRUE(p->setLayerDeformationNoUndo(2, d, 1));
    auto* c = new Object(GPoint(12, 15), GSize(8, 6), p.get());
    for (int i = 0; i < 48; ++i)
        c->image()->argb()[i] = next() | 0xFF000000u;
    p->insertLayer(c, 3);
    p->selection()->selectRectangle(0, ClipRect(8, 4, 30, 20), 0);
    p->setModified(true);
    EXPECT_TRUE(p->beginDefaultSession());
    return p;
}

inline Deformation quadOf(const Layer* layer, double x0, double y0, double x1, double y1, double x2, double y2,
                          double x3, double y3)
{
    Deformation d = layer->deformation();
    d.setCorners(0, P2D(x0, y0), P2D(x1, y1), P2D(x2, y2), P2D(x3, y3));
    return d;
}

class ActnTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldFactory = Picture::setTextLayerFactory([]() -> Layer* { return new TextLayerDouble(); });
        m_oldLists = setTextTagLists(&m_lists);
        g_tagLists = &m_lists;
    }
    void TearDown() override
    {
        Picture::setTextLayerFactory(m_oldFactory);
        setTextTagLists(m_oldLists);
        g_tagLists = nullptr;
        EXPECT_EQ(m_lists.alive, 0) << "text lists leaked or freed twice";
    }

    TagListsDouble m_lists;
    ghtest::ScratchDir m_scratch;
    ghtest::ScopedEnv m_env{"TMPDIR", m_scratch.path()};

private:
    Picture::TextLayerFactory m_oldFactory = nullptr;
    TextTagLists* m_oldLists = nullptr;
};

// Attaches an inverting effect to the layer and applies it to the whole layer.
inline void attachInverting(Picture& p, int index)
{
    Layer* layer = p.layer(index);
    ASSERT_TRUE(layer->attachEffect(new doubles::EffectDouble(1, 0), 0));
    layer->applyEffectToWholeLayer();
}

// The attached effects are their caller's: detached and deleted here.
inline void detachEffects(Picture& p)
{
    for (int i = 0; i < p.layerCount(); ++i)
        if (p.layer(i)->effect())
            p.layer(i)->detachEffect(true, false, true);
}

}  // namespace actntest
