/*
 * Lays out and paints a skinned tool bar, sets up two flow panels, and runs a panel whose header
 * folds its content away. The bar's measuring, layout and painting each ask for the direction and
 * the piece sizes themselves, so their sums must agree. Painting finds the divider places from the
 * children's positions and thus relies on the layout having run. In the snap panel a click on the
 * header calls open or close, which shows or hides the content and invalidates the header, and the
 * header then reads the panel's state to choose its picture.
 */
#include "GcToolBar.h"

#include "FlowLayout.h"
#include "GCanvas.h"
#include "GSkin.h"
#include "GcEnv.h"
#include "VclGraphics.h"

// --- GcToolBar -------------------------------------------------------------------

GcToolBar::GcToolBar(GcContainer* owner, GSkin* skin) : GcContainer(owner, nullptr), m_skin(skin) {}

GcToolBar::~GcToolBar() = default;

bool GcToolBar::isVertical() const
{
    // Without a parent the bar counts as horizontal.
    const GcContainer* parent = getParent();
    if (!parent)
        return false;
    const BorderLayoutRegion region = parent->getLayoutRegion();
    return region == brWest || region == brEast;
}

GSize GcToolBar::pieceSize(const char* name) const
{
    const GBitmap* piece = m_skin ? m_skin->getSnippet(name) : nullptr;
    return piece ? piece->getSize() : GSize(0, 0);
}

GSize GcToolBar::getPreferredSize()
{
    const GcComponentVector& children = getChildren();
    const int n = int(children.size());
    if (!isVertical()) {
        // The 2 here and the 2 added at the return are the gaps between the end pieces and the
        // children. With ends of 5, three children 20 wide and a divider of 2 the sum is 5 + 5 + 2
        // + 60 + 4 + 2 = 78. doLayout then puts the children at 7, 29 and 51, and the last ends at
        // 71, 2 before the right end at 73.
        int width = pieceSize("LeftEnd").width + pieceSize("RightEnd").width + 2;
        for (GcComponent* child : children)
            width += child->getWidth();
        // Without this test an empty bar would lose the width of one divider.
        if (n >= 1)
            width += (n - 1) * pieceSize("HorzDivider").width;
        return GSize(width + 2, m_skin ? m_skin->getIntValue("Height") : 0);
    }
    int height = pieceSize("TopEnd").height + pieceSize("BottomEnd").height + 4;
    for (GcComponent* child : children)
        height += child->getHeight();
    if (n >= 1)
        height += (n - 1) * pieceSize("VertDivider").height;
    return GSize(m_skin ? m_skin->getIntValue("Width") : 0, height);
}

void GcToolBar::doLayout()
{
    if (!isVertical()) {
        const int barHeight = m_skin ? m_skin->getIntValue("Height") : 0;
        const int divider = pieceSize("HorzDivider").width;
        int x = pieceSize("LeftEnd").width + 2;
        for (GcComponent* child : getChildren()) {
            // Centred across the bar; a child of 24 in a bar of 20 gets the top -2 and sticks out
            // on both sides.
            child->setPosition(x, (barHeight - child->getHeight()) / 2);
            // The divider's width is left free whatever the child's tag says; kNoDivider only
            // keeps the picture out of the gap.
            x += child->getWidth() + divider;
        }
        return;
    }
    // A vertical bar does not centre: the children share one left offset from the skin.
    const int left = m_skin ? m_skin->getIntValue("ButtonOffsetX") : 0;
    const int divider = pieceSize("VertDivider").height;
    int y = pieceSize("TopEnd").height + 2;
    for (GcComponent* child : getChildren()) {
        child->setPosition(left, y);
        y += child->getHeight() + divider;
    }
}

void GcToolBar::paint(GCanvas& canvas)
{
    if (!m_skin)
        return;
    const int width = getWidth(), height = getHeight();
    auto draw = [&](const GBitmap* piece, int x, int y) {
        if (piece)
            canvas.drawBitmap(GPoint(x, y), *piece);
    };
    const GcComponentVector& children = getChildren();
    if (!isVertical()) {
        const GBitmap* gradient = m_skin->getSnippet("HorzGradient");
        // The strip is drawn at every pixel along the whole bar, so the end pieces and dividers
        // have to come after it or it would cover them.
        for (int i = 0; i < width; ++i)
            draw(gradient, i, 0);
        draw(m_skin->getSnippet("LeftEnd"), 0, 0);
        const GBitmap* divider = m_skin->getSnippet("HorzDivider");
        const int dividerWidth = pieceSize("HorzDivider").width;
        // The divider goes into the gap in front of its child: for a child at 29 and a divider 2
        // wide that is 27, where the child before it ends.
        for (std::size_t i = 1; i < children.size(); ++i)
            if (!(children[i]->tag & kNoDivider))
                draw(divider, children[i]->getLeft() - dividerWidth, 0);
        draw(m_skin->getSnippet("RightEnd"), width - pieceSize("RightEnd").width, 0);
        return;
    }
    const GBitmap* gradient = m_skin->getSnippet("VertGradient");
    for (int i = 0; i < height; ++i)
        draw(gradient, 0, i);
    draw(m_skin->getSnippet("TopEnd"), 0, 0);
    // A vertical bar has no use for the no-divider bit.
    const GBitmap* divider = m_skin->getSnippet("VertDivider");
    const int dividerHeight = pieceSize("VertDivider").height;
    for (std::size_t i = 1; i < children.size(); ++i)
        draw(divider, 0, children[i]->getTop() - dividerHeight);
    draw(m_skin->getSnippet("BottomEnd"), 0, height - pieceSize("BottomEnd").height);
}

// --- the flow panels -------------------------------------------------------------

GcToolBarPanel::GcToolBarPanel(GcContainer* owner) : GcPanel(owner, new FlowLayout(false, 0, 0, 0, 0)) {}

GcToolBarPanel::~GcToolBarPanel() = default;

GcToolWinPanel::GcToolWinPanel(GcContainer* owner) : GcPanel(owner, new FlowLayout(true, 0, 0, 0, 0)) {}

GcToolWinPanel::~GcToolWinPanel() = default;

// --- GcSnapPanelHeader -----------------------------------------------------------

GcSnapPanelHeader::GcSnapPanelHeader(GcContainer* owner, GcSnapPanel* panel) : GcComponent(owner), m_panel(panel)
{
    // Buffered first: the buffer takes its size from the resize that follows.
    setDoubleBuffered(true);
    setFixedSize(GSize(283, 27));
    setSize(283, 27);
}

GcSnapPanelHeader::~GcSnapPanelHeader() = default;

// An open panel shows "SnapOpen". A closed one shows it too while the header is held down with the
// pointer over it, as a preview of the click. Dragging off the header with the button down brings
// back "SnapClosed", since the hover test fails.
const char* GcSnapPanelHeader::pieceName() const
{
    if (!m_panel || !m_panel->isClosed())
        return "SnapOpen";
    if (isHovered() && isMouseCaptured())
        return "SnapOpen";
    return isHovered() ? "SnapMouseOver" : "SnapClosed";
}

void GcSnapPanelHeader::paintBackground(TCanvas* canvas)
{
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(TColor(0xF9F2ED));  // (237, 242, 249)
    canvas->FillRect(TRect(0, 0, getWidth(), getHeight()));
    // Both the hook and the skin it returns may be null; the header then shows just its background
    // and text.
    GSkin* skin = gcEnv().tutorSkin ? gcEnv().tutorSkin() : nullptr;
    if (skin) {
        // Spelt out for each state, so that every piece asked for is named.
        const std::string name = pieceName();
        const GBitmap* piece = name == "SnapOpen"        ? skin->getSnippet("SnapOpen")
                               : name == "SnapMouseOver" ? skin->getSnippet("SnapMouseOver")
                                                         : skin->getSnippet("SnapClosed");
        if (piece) {
            const GSize size = piece->getSize();
            const_cast<GBitmap*>(piece)->Draw(canvas, TRect(2, 2, 2 + size.width, 2 + size.height));
        }
    }
    canvas->GetBrush()->SetStyle(bsClear);
    TFont* font = canvas->GetFont();
    font->SetName("Arial");
    font->SetSize(9);
    TFontStyles style;
    style << fsBold;
    font->SetStyle(style);
    font->SetColor(TColor(0x404040));
    const GString text = m_panel ? m_panel->getText() : GString();
    canvas->TextOut(30, 6, AnsiString(text.c_str(), std::size_t(text.length())));
}

void GcSnapPanelHeader::mouseDown(TShiftState, const GPoint&)
{
    // With the mouse captured the release arrives here even when it happens outside the header, so
    // mouseUp can tell a completed click from an abandoned one.
    captureMouse();
    invalidate();
}

void GcSnapPanelHeader::mouseUp(TShiftState, const GPoint& p)
{
    // Released before the repaint is asked for, because pieceName looks at the capture. A release
    // outside the header still needs that repaint, but leaves the panel as it was.
    releaseMouse();
    invalidate();
    if (!m_panel || !getClientRect().contains(p))
        return;
    if (m_panel->isClosed())
        m_panel->open();
    else
        m_panel->close();
}

void GcSnapPanelHeader::mouseEntered()
{
    invalidate();
}

void GcSnapPanelHeader::mouseLeft()
{
    GcComponent::mouseLeft();
    invalidate();
}

// --- GcSnapPanel -----------------------------------------------------------------

GcSnapPanel::GcSnapPanel(GcContainer* owner, GcComponent* content)
    : GcContainer(owner, new FlowLayout(true, 0, 0, 0, 0)), m_header(nullptr), m_content(content)
{
    setSizeFixed(false);
    // Created without an owner and only added as a child, so the destructor deletes it.
    m_header = new GcSnapPanelHeader(nullptr, this);
    add(m_header);
    if (content) {
        add(content);
        setText(content->getText());
    }
    // Has to come last: close needs the header to exist and m_closed to be still false, otherwise
    // it would return at once and leave the content showing.
    close();
}

// The content belongs to its owner, who may delete it first; the base
// detaches it otherwise.
GcSnapPanel::~GcSnapPanel()
{
    delete m_header;
    m_header = nullptr;
}

GcComponent* GcSnapPanel::liveContent() const
{
    // A deleted content has left the children.
    return m_content && getChildren().indexOf(m_content) >= 0 ? m_content : nullptr;
}

void GcSnapPanel::open()
{
    if (!m_closed)
        return;
    // Set before the content is shown, so that code running during show already sees the panel
    // open. The state changes even when there is no content left.
    m_closed = false;
    if (GcComponent* content = liveContent())
        content->show();
    m_header->invalidate();
}

void GcSnapPanel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (GcComponent* content = liveContent())
        content->hide();
    m_header->invalidate();
}
