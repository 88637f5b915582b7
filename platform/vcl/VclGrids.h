#pragma once
// TStringGrid: a grid of text cells with fixed rows and columns, the current
// cell, OnSelectCell and OnDrawCell, and editing of a cell in place.
//
// With goEditing, F2, Enter or a typed character opens the in-place editor
// on the current cell; Enter there stores its text in the cell, Escape
// leaves the cell as it was.

#include <vector>

#include "VclStdCtrls.h"

enum TGridOption { goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
                   goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
                   goAlwaysShowEditor, goThumbTracking };
using TGridOptions = Set<TGridOption, goFixedVertLine, goThumbTracking>;
enum TGridDrawStateValue { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateValue, gdSelected, gdFixed>;

using TSelectCellEvent = Closure<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = Closure<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;

class TStringGrid;

// The grid's editor: one line of text, typed code points appended as UTF-8,
// Backspace taking the last code point back.
class TInplaceEdit : public TCustomControl {
    VCL_CLASS(TInplaceEdit, TCustomControl)

public:
    explicit TInplaceEdit(TStringGrid* grid);
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    TStringGrid* m_grid;
};

class TStringGrid : public TCustomControl {
    VCL_CLASS(TStringGrid, TCustomControl)

public:
    explicit TStringGrid(TComponent* owner);

    int GetColCount() const { return int(m_colWidths.size()); }
    int GetRowCount() const { return int(m_rowHeights.size()); }
    void SetColCount(int n);
    void SetRowCount(int n);
    int GetFixedCols() const { return m_fixedCols; }
    int GetFixedRows() const { return m_fixedRows; }
    // Fewer than the counts. A new count scrolls the grid back to its first
    // scrolled cell and makes that cell the current one, without asking
    // OnSelectCell.
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    int GetDefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int w);
    int GetDefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int h);
    int GetColWidth(int col) const;
    void SetColWidth(int col, int width);
    int GetRowHeight(int row) const;
    void SetRowHeight(int row, int height);
    TGridOptions GetOptions() const { return m_options; }
    void SetOptions(TGridOptions options);
    bool GetDefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool v) { m_defaultDrawing = v; }

    // Cells[col][row]; empty outside the grid.
    AnsiString GetCell(int col, int row) const;
    void SetCell(int col, int row, const AnsiString& text);

    int GetCol() const { return m_col; }
    int GetRow() const { return m_row; }
    // Moves the current cell there when OnSelectCell agrees (fixed cells
    // and cells outside are refused).
    void SetCol(int col) { selectCell(col, m_row); }
    void SetRow(int row) { selectCell(m_col, row); }
    int GetTopRow() const { return m_topRow; }
    int GetLeftCol() const { return m_leftCol; }

    // The cell's rectangle in client coordinates (empty when scrolled away).
    TRect CellRect(int col, int row) const;
    // The cell under a client point; false outside the cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    bool GetEditorMode() const;
    void SetEditorMode(bool v);
    TInplaceEdit* GetInplaceEditor() const { return m_editor; }

    void Dispatch(TMessage& message) override;

    TSelectCellEvent OnSelectCell;
    TDrawCellEvent OnDrawCell;

protected:
    void Paint() override;
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    friend class TInplaceEdit;
    bool selectCell(int col, int row);
    void resetToTopLeft();
    void scrollIntoView();
    void showEditor(const AnsiString& text);
    void commitEditor();
    void cancelEditor();
    void typed(uint32_t codePoint);

    std::vector<int> m_colWidths, m_rowHeights;
    std::vector<std::vector<AnsiString>> m_cells;  // [row][col]
    int m_fixedCols = 1, m_fixedRows = 1;
    int m_defaultColWidth = 64, m_defaultRowHeight = 24;
    TGridOptions m_options;
    bool m_defaultDrawing = true;
    int m_col = 1, m_row = 1;
    int m_topRow = 1, m_leftCol = 1;
    TInplaceEdit* m_editor = nullptr;
};
