// The string grid and its in-place editor.

#include "VclGrids.h"

#include <algorithm>

#include "VclFlatDraw_p.h"

namespace {

// Encodes one code point as one to four bytes: the lead byte's high bits give the length and each
// further byte carries six bits. U+20AC, for example, becomes E2 82 AC. The value is not checked
// here.
void appendUtf8(std::string& s, uint32_t cp)
{
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
}

// Drops the last code point (its continuation bytes with it).
void dropLastCodePoint(std::string& s)
{
    // Continuation bytes have the form 10xxxxxx, so they come off first and then the lead byte or
    // ASCII character. From 61 E2 82 AC the bytes AC, 82 and E2 go and 61 stays; an empty string
    // stays empty.
    while (!s.empty() && (uint8_t(s.back()) & 0xC0) == 0x80)
        s.pop_back();
    if (!s.empty())
        s.pop_back();
}

}  // namespace

// --- TInplaceEdit ------------------------------------------------------------
TInplaceEdit::TInplaceEdit(TStringGrid* grid) : TCustomControl(grid), m_grid(grid)
{
    m_controlStyle >> csClickEvents;
    SetColor(clWindow);
    // The grid takes the editor's visibility as its editor mode, so a new editor has to start
    // hidden.
    SetVisible(false);
}

void TInplaceEdit::Paint()
{
    TCanvas* c = GetCanvas();
    const TRect r(0, 0, GetWidth(), GetHeight());
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clWindow);
    c->FillRect(r);
    vcl::DrawCaption(c, this, TRect(2, 0, r.Right - 2, r.Bottom), GetText(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The caret after the text.
    const int x = std::min(r.Right - 2, 2 + c->TextWidth(GetText()));
    c->GetBrush()->SetColor(clWindowText);
    // The caret is a painted bar one pixel wide. Its x is capped two pixels before the right edge,
    // so it stays in view when the text is wider than the cell. Typing and Backspace work at the
    // end of the text, so no caret position is kept.
    c->FillRect(TRect(x, 3, x + 1, r.Bottom - 3));
}

void TInplaceEdit::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    // Claims Enter, Escape and the arrows for KeyDown, which dialog navigation would otherwise
    // take.
    case WM_GETDLGCODE: m.Result = DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS; return;
    case WM_CHAR: {
        // A code point: control characters are keys, handled on key down.
        const uint32_t cp = uint32_t(m.WParam);
        // Backspace, Enter and Escape also arrive as characters below 0x20; without this test they
        // would be added to the text after KeyDown had acted on them. Surrogates and values above
        // 0x10FFFF have no valid UTF-8 form.
        if (cp >= 0x20 && cp != 0x7F && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            std::string s = GetText().std();
            appendUtf8(s, cp);
            SetText(AnsiString(s));
            Invalidate();
        }
        m.Result = 0;
        return;
    }
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TInplaceEdit::KeyDown(WORD& key, TShiftState shift)
{
    // The base class gets the key first and by reference, so the switch works on whatever value it
    // leaves there.
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case VK_RETURN: m_grid->commitEditor(); break;
    case VK_ESCAPE: m_grid->cancelEditor(); break;
    case VK_BACK: {
        std::string s = GetText().std();
        dropLastCodePoint(s);
        SetText(AnsiString(s));
        Invalidate();
        break;
    }
    // Other keys return with their value intact; the handled ones fall through to the zero below,
    // which marks them as used up.
    default: return;
    }
    key = 0;
}

// --- TStringGrid -------------------------------------------------------------
TStringGrid::TStringGrid(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle >> csClickEvents;
    m_options << goFixedVertLine << goFixedHorzLine << goVertLine << goHorzLine << goRangeSelect;
    SetTabStop(true);
    SetColor(clWindow);
    // Five by five cells fit the members' starting values: one fixed row and column, with the
    // current cell and the scroll origin at 1, 1.
    m_colWidths.assign(5, m_defaultColWidth);
    m_rowHeights.assign(5, m_defaultRowHeight);
    m_cells.assign(5, std::vector<AnsiString>(5));
    setBoundsFields(0, 0, 320, 120);
}

void TStringGrid::SetColCount(int n)
{
    // At least one column remains. Added columns get the default width and empty cells, while
    // removed ones lose their text.
    n = std::max(1, n);
    m_colWidths.resize(std::size_t(n), m_defaultColWidth);
    for (auto& row : m_cells)
        row.resize(std::size_t(n));
    // The fixed count must shrink first, because it is the lower bound of the two clamps and may
    // not exceed n - 1. With n = 1 it drops to 0, and the current and left columns become 0 too.
    m_fixedCols = std::min(m_fixedCols, n - 1);
    m_col = std::clamp(m_col, m_fixedCols, n - 1);
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, n - 1);
    Invalidate();
}

void TStringGrid::SetRowCount(int n)
{
    n = std::max(1, n);
    m_rowHeights.resize(std::size_t(n), m_defaultRowHeight);
    // New rows are made as long as the column list, which keeps every row of m_cells at
    // GetColCount() entries.
    m_cells.resize(std::size_t(n), std::vector<AnsiString>(m_colWidths.size()));
    m_fixedRows = std::min(m_fixedRows, n - 1);
    m_row = std::clamp(m_row, m_fixedRows, n - 1);
    m_topRow = std::clamp(m_topRow, m_fixedRows, n - 1);
    Invalidate();
}

void TStringGrid::SetFixedCols(int n)
{
    // The upper bound leaves at least one column that is not fixed, so there is a cell that can be
    // current.
    const int fixed = std::clamp(n, 0, GetColCount() - 1);
    if (fixed == m_fixedCols)
        return;
    m_fixedCols = fixed;
    resetToTopLeft();
}

void TStringGrid::SetFixedRows(int n)
{
    const int fixed = std::clamp(n, 0, GetRowCount() - 1);
    if (fixed == m_fixedRows)
        return;
    m_fixedRows = fixed;
    resetToTopLeft();
}

void TStringGrid::resetToTopLeft()
{
    // The editor must close before m_col and m_row change, since a later commit would write its
    // text into the new current cell. Cancelling drops the text typed so far.
    if (GetEditorMode())
        cancelEditor();
    m_leftCol = m_col = m_fixedCols;
    m_topRow = m_row = m_fixedRows;
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int w)
{
    m_defaultColWidth = std::max(0, w);
    // Overwrites every column, including widths set one by one through SetColWidth.
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = std::max(0, h);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    Invalidate();
}

int TStringGrid::GetColWidth(int col) const
{
    return col >= 0 && col < GetColCount() ? m_colWidths[std::size_t(col)] : 0;
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= GetColCount())
        return;
    // A width of 0 hides the column from painting and from MouseToCell, but CellRect still counts
    // one pixel for its grid line.
    m_colWidths[std::size_t(col)] = std::max(0, width);
    Invalidate();
}

int TStringGrid::GetRowHeight(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rowHeights[std::size_t(row)] : 0;
}

void TStringGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rowHeights[std::size_t(row)] = std::max(0, height);
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions options)
{
    m_options = options;
    // Taking goEditing away closes an open editor through commitEditor, so its text is stored and
    // not lost.
    if (!m_options.Contains(goEditing))
        SetEditorMode(false);
    Invalidate();
}

AnsiString TStringGrid::GetCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
        return AnsiString();
    // The arguments come column first, the storage is row first.
    return m_cells[std::size_t(row)][std::size_t(col)];
}

void TStringGrid::SetCell(int col, int row, const AnsiString& text)
{
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
        return;
    m_cells[std::size_t(row)][std::size_t(col)] = text;
    Invalidate();
}

TRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
        return TRect();
    // Columns between the fixed ones and m_leftCol, and rows likewise above m_topRow, are scrolled
    // away and have no place on screen.
    if ((col >= m_fixedCols && col < m_leftCol) || (row >= m_fixedRows && row < m_topRow))
        return TRect();
    // Fixed columns first, then the scrolled ones from LeftCol.
    int x = 0;
    // Each counted column takes its width plus one pixel for the line, whether or not the options
    // draw it. With widths of 64, one fixed column and m_leftCol = 3, column 3 runs from 65 to
    // 129. The result is not clipped to the control.
    for (int c = 0; c < col; ++c)
        if (c < m_fixedCols || c >= m_leftCol)
            x += m_colWidths[std::size_t(c)] + 1;
    int y = 0;
    for (int r = 0; r < row; ++r)
        if (r < m_fixedRows || r >= m_topRow)
            y += m_rowHeights[std::size_t(r)] + 1;
    return TRect(x, y, x + m_colWidths[std::size_t(col)], y + m_rowHeights[std::size_t(row)]);
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColCount(); ++c) {
            const TRect cr = CellRect(c, r);
            // Right and bottom are included so that a click on a grid line counts for the cell
            // before it: a first column of width 64 takes x from 0 to 64, the next starts at 65.
            // If nothing matches, col and row keep the caller's values.
            if (cr.Width() > 0 && x >= cr.Left && x <= cr.Right && y >= cr.Top && y <= cr.Bottom) {
                col = c;
                row = r;
                return true;
            }
        }
    return false;
}

bool TStringGrid::selectCell(int col, int row)
{
    if (col < m_fixedCols || row < m_fixedRows || col >= GetColCount() || row >= GetRowCount())
        return false;
    // Choosing the current cell again succeeds without asking OnSelectCell and leaves an open
    // editor alone.
    if (col == m_col && row == m_row)
        return true;
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    if (!can)
        return false;
    // Comes after the handler has agreed, so a refusal leaves the editor open, and before m_col
    // and m_row change, because commitEditor stores into the cell they name.
    if (GetEditorMode())
        commitEditor();
    m_col = col;
    m_row = row;
    scrollIntoView();
    Invalidate();
    return true;
}

void TStringGrid::scrollIntoView()
{
    auto fits = [this]() {
        const TRect r = CellRect(m_col, m_row);
        return r.Width() > 0 && r.Right <= GetWidth() && r.Bottom <= GetHeight();
    };
    // Scrolling back is done by making the current cell's row, or below its column, the first
    // scrolled one; until then CellRect gives it an empty rectangle.
    if (m_row < m_topRow)
        m_topRow = m_row;
    if (m_col < m_leftCol)
        m_leftCol = m_col;
    // Scrolls one row at a time until the cell fits or is itself the top row, so a row taller than
    // the control still ends the loop. In a height of 120 with rows of 24, row 4 ends at 124;
    // moving m_topRow from 1 to 2 brings that to 99. The test on Bottom keeps rows still when just
    // the column sticks out.
    while (!fits() && m_topRow < m_row && CellRect(m_col, m_row).Bottom > GetHeight())
        ++m_topRow;
    while (!fits() && m_leftCol < m_col && CellRect(m_col, m_row).Right > GetWidth())
        ++m_leftCol;
}

// The editor is null until it is first needed and afterwards stays around hidden, so both have to
// be tested.
bool TStringGrid::GetEditorMode() const { return m_editor && m_editor->GetVisible(); }

void TStringGrid::SetEditorMode(bool v)
{
    if (v == GetEditorMode())
        return;
    // showEditor may decline because of the options, so the mode can still be false after this.
    if (v)
        showEditor(GetCell(m_col, m_row));
    else
        commitEditor();
}

void TStringGrid::showEditor(const AnsiString& text)
{
    // goRowSelect rules out editing even when goEditing is set.
    if (!m_options.Contains(goEditing) || m_options.Contains(goRowSelect))
        return;
    // One editor serves all cells; it is made on first use and then moved to the current cell.
    if (!m_editor) {
        m_editor = new TInplaceEdit(this);
        m_editor->SetParent(this);
    }
    m_editor->SetBoundsRect(CellRect(m_col, m_row));
    m_editor->SetText(text);
    m_editor->SetVisible(true);
    m_editor->BringToFront();
    // The focus moves to the editor only if the grid has it or is the form's active control, so
    // opening the editor from code does not take it from another control.
    if (Focused() || (GetParentForm() && GetParentForm()->GetActiveControl() == this))
        m_editor->SetFocus();
    m_editor->Invalidate();
}

void TStringGrid::commitEditor()
{
    if (!GetEditorMode())
        return;
    // The text must be stored first; cancelEditor is the shared closing step and never touches the
    // cell.
    SetCell(m_col, m_row, m_editor->GetText());
    cancelEditor();
}

void TStringGrid::cancelEditor()
{
    if (!GetEditorMode())
        return;
    // Read before hiding, since a hidden window can no longer be relied on to hold the focus. It
    // returns to the grid only if the editor had it.
    const bool hadFocus = m_editor->Focused();
    m_editor->SetVisible(false);
    if (hadFocus && CanFocus())
        SetFocus();
    Invalidate();
}

void TStringGrid::typed(uint32_t codePoint)
{
    // The editor starts with this one character, so committing replaces the old text, while Escape
    // still leaves the cell unchanged.
    std::string s;
    appendUtf8(s, codePoint);
    showEditor(AnsiString(s));
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    TCanvas* c = GetCanvas();
    if (m_defaultDrawing) {
        c->GetBrush()->SetStyle(bsSolid);
        // Fixed wins over selected, which wins over the grid's own colour.
        c->GetBrush()->SetColor(state.Contains(gdFixed) ? clBtnFace : state.Contains(gdSelected) ? clHighlight : GetColor());
        c->FillRect(rect);
        c->SetFont(GetFont());
        if (state.Contains(gdSelected) && !state.Contains(gdFixed))
            c->GetFont()->SetColor(clHighlightText);
        // A clear brush keeps the text from painting a background of its own; it goes back to
        // solid afterwards because Paint fills the next grid lines with the same brush.
        c->GetBrush()->SetStyle(bsClear);
        c->TextRect(rect, rect.Left + 2, rect.Top + 2, GetCell(col, row));
        c->GetBrush()->SetStyle(bsSolid);
        if (state.Contains(gdFixed)) {
            TRect e = rect;
            vcl::RaisedEdge(c, e);
        }
    }
    // Runs last, so the handler paints over the default drawing, or does all the drawing of the
    // cell when m_defaultDrawing is off.
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

void TStringGrid::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    const bool focused = Focused();
    for (int row = 0; row < GetRowCount(); ++row)
        for (int col = 0; col < GetColCount(); ++col) {
            const TRect r = CellRect(col, row);
            // Skips cells that are scrolled away, have no width or start beyond the edge; cells
            // cut by the edge are still drawn.
            if (r.Width() <= 0 || r.Left >= GetWidth() || r.Top >= GetHeight())
                continue;
            const bool fixed = col < m_fixedCols || row < m_fixedRows;
            TGridDrawState state;
            if (fixed)
                state << gdFixed;
            const bool current = m_options.Contains(goRowSelect) ? row == m_row : (row == m_row && col == m_col);
            if (!fixed && current) {
                // A focused grid without goDrawFocusSelected shows the current cell by its focus
                // rectangle alone; without the focus, which includes the time the editor holds it,
                // the cell is highlighted instead. Row selection highlights in both cases.
                if (m_options.Contains(goRowSelect) || m_options.Contains(goDrawFocusSelected) || !focused)
                    state << gdSelected;
                if (focused && row == m_row && col == m_col)
                    state << gdFocused;
            }
            // The grid line right of and below the cell.
            const bool vert = fixed ? m_options.Contains(goFixedVertLine) : m_options.Contains(goVertLine);
            const bool horz = fixed ? m_options.Contains(goFixedHorzLine) : m_options.Contains(goHorzLine);
            // The lines fill the one-pixel gap CellRect leaves between cells. They are drawn
            // before the cell, so an OnDrawCell handler can paint over them.
            c->GetBrush()->SetColor(fixed ? cl3DDkShadow : clBtnFace);
            if (vert)
                c->FillRect(TRect(r.Right, r.Top, r.Right + 1, r.Bottom + 1));
            if (horz)
                c->FillRect(TRect(r.Left, r.Bottom, r.Right + 1, r.Bottom + 1));
            DrawCell(col, row, r, state);
            // Drawn after DrawCell, so that neither the fill nor the handler covers it.
            if (state.Contains(gdFocused) && !m_options.Contains(goRowSelect)) {
                c->GetBrush()->SetColor(GetColor());
                c->DrawFocusRect(r);
            }
        }
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    int col = 0, row = 0;
    if (MouseToCell(x, y, col, row))
        selectCell(col, row);
}

void TStringGrid::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    int col = m_col, row = m_row;
    switch (key) {
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_HOME: col = m_fixedCols; break;
    case VK_END: col = GetColCount() - 1; break;
    // Page Up and Page Down go to the first and last row that can be current, not by a screenful.
    case VK_PRIOR: row = m_fixedRows; break;
    case VK_NEXT: row = GetRowCount() - 1; break;
    case VK_F2:
    case VK_RETURN:
        // The key is used up even when the options keep the editor closed.
        SetEditorMode(true);
        key = 0;
        return;
    default: return;
    }
    key = 0;
    // Clamping makes a step past the edge a move to the current cell, which selectCell accepts
    // without an event: Left in column 1 with one fixed column gives 0, then 1 again.
    selectCell(std::clamp(col, m_fixedCols, GetColCount() - 1), std::clamp(row, m_fixedRows, GetRowCount() - 1));
}

void TStringGrid::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | (m_options.Contains(goEditing) ? DLGC_WANTCHARS : 0);
        return;
    case WM_CHAR: {
        // A typed character opens the editor with it, in place of the text.
        const uint32_t cp = uint32_t(m.WParam);
        TMessage copy = m;
        TCustomControl::Dispatch(copy);
        // The mode is read after the base class has handled the character, so an editor that is
        // open by then keeps its text.
        if (cp >= 0x20 && cp != 0x7F && m_options.Contains(goEditing) && !GetEditorMode())
            typed(cp);
        m.Result = 0;
        return;
    }
    default: break;
    }
    TCustomControl::Dispatch(m);
}
