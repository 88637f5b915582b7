#pragma once
// A multi-line text that wraps its words to the width it is given and tells
// its layout how tall it must be for a width. It measures in the native
// window's font at 10 points, and so lives on the host window from birth:
// it can measure before it is put into a container.

#include <cstdint>

#include "GContainers.h"
#include "GcComponent.h"

struct TextSegment {
    enum Kind : uint8_t { Word = 0, Break = 1 };
    uint8_t kind = Word;
    GString text;  // empty for a break
    int32_t width = 0;
    int32_t height = 0;
};

class TextSegmentVector : public GPtrOwnerVector<TextSegment> {
public:
    TextSegmentVector() : GPtrOwnerVector<TextSegment>(true) {}
};

// Where the wrapping put one word.
struct TextPlace {
    const TextSegment* segment;
    int x;
    int y;
};

class GcTextBlock : public GcComponent {
public:
    explicit GcTextBlock(GcContainer* owner);
    ~GcTextBlock() override = default;

    // Rebuilds the segments, stores the text and asks for a new layout.
    void setText(const GString& text) override;
    bool canLoadFromXml(const TiXmlElement*) override { return true; }
    bool hasHeightForWidth() override { return true; }
    int widthForHeight(int) override { return 230; }
    int heightForWidth(int width) override;
    void paintBackground(TCanvas* canvas) override;

    const TextSegmentVector& getSegments() const { return m_segments; }
    // The width of one blank in the block's font.
    int spaceWidth();
    // The words at their wrapped places for the width, and the height of
    // the whole text; painting and the height query share it.
    int wrap(int width, std::vector<TextPlace>* places);

private:
    TCanvas* measuringCanvas();

    TextSegmentVector m_segments;
};
