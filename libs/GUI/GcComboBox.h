#pragma once
// The combo box of the component library: a drop-down list by default, or
// an editable box on request. The change callback runs for the user's
// choices only: the VCL box reports no selection made by the program. In
// the editable box a choice is an item taken from the list or a text
// confirmed with Enter, not every character typed: an owner that answers
// with a text of its own (the zoom box shows the zoom it set) would
// otherwise overwrite the text being typed.
//
// A new box waits on the core's hidden host window; its owner fills and
// configures it and then attaches it to the component's own window, and
// parks it there again before a later refill.

#include "GFunctor.h"
#include "GcComponent.h"
#include "VclStdCtrls.h"

class GcComboBox;

class XComboBox : public TComboBox {
    VCL_CLASS(XComboBox, TComboBox)

public:
    using TComboBox::TComboBox;
};

using CbGcComboBox = GFunctorBase1_void<GcComboBox*>;

class GcComboBox : public GcComponent {
public:
    explicit GcComboBox(GcContainer* owner);
    ~GcComboBox() override;

    // Deletes the callback held so far and owns the new one (null allowed).
    void setOnChange(CbGcComboBox* callback);

    // All items as one text, one item per line.
    GString getItemsText() const;
    void setItemsText(const GString& text);
    void addItem(const GString& item);
    void deleteItem(int index);
    void clearItems();
    int getItemCount() const;
    // -1 for none.
    int getItemIndex() const;
    // notify false keeps the callback quiet even if the box reported it.
    void setItemIndex(int index, bool notify);
    // The text shown.
    GString getText() const;

    // Editable: the edit text. A list: selects the first item spelt exactly
    // so; nothing when none is.
    void setText(const GString& text) override;
    void resized() override;
    void enabledChanged() override;

    void setAutoComplete(bool on);
    void setAutoDropDown(bool on);
    void setSorted(bool on);
    // true: an editable drop-down box; false: a drop-down list.
    void setEditable(bool on);
    void setDropDownCount(int count);
    void setItemHeight(int height);

    void parkInHolderWindow();
    void attachToComponent();

    XComboBox* getVclComboBox() const { return m_vclComboBox; }

private:
    void vclChanged(TObject* sender);
    void vclSelected(TObject* sender);
    void vclKeyDown(TObject* sender, WORD& key, TShiftState shift);
    bool isEditable() const;
    void notifyChange();

    XComboBox* m_vclComboBox;
    CbGcComboBox* m_onChange = nullptr;
    bool m_suppressChange = false;
};
