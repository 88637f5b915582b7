// The input components apart from the scripted runs of ghtool: the numeric
// edit's range, template and key routing, the combo box's parking and
// items, the check box's binding, and the colour of the pipette.

#include "GcCheckBox.h"
#include "GcComboBox.h"
#include "GcEdit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "ColorVCL.h"
#include "GObsBool.h"
#include "GcEnv.h"
#include "PlatInput.h"
#include "PlatMessageBox.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

std::string str(const GString& text)
{
    return text.c_str();
}

TForm* g_host = nullptr;

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(50, 40, 300, 200);
        form.Show();
        Application->ProcessMessages();
        g_host = &host;
        saved = gcEnv();
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_host); };
    }
    void TearDown() override
    {
        gcEnv() = saved;
        g_host = nullptr;
    }
    void key(plat::InputEvent::Type type, UINT vk, uint32_t ch = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        e.time = (m_time += 50);
        plat::postInput(e);
        Application->ProcessMessages();
    }
    TForm form{nullptr};
    TForm host{nullptr};
    GcEnv saved;
    uint32_t m_time = 1000;
};

struct Count {
    int n = 0;
    void num(GcNumEdit*) { ++n; }
    void box(GcCheckBox*) { ++n; }
    void combo(GcComboBox* c)
    {
        ++n;
        texts.push_back(str(c->getText()));
    }
    std::vector<std::string> texts;
};

TEST_F(InputFixture, NumEditRangeValueAndTemplate)
{
    GcNumEdit edit(nullptr);
    EXPECT_EQ(edit.getSize(), GSize(30, 23));
    EXPECT_EQ(str(edit.getEditText()), "0");
    EXPECT_EQ(edit.getMaximum(), 100.0);
    // Whether the value lay inside; the value is clamped either way.
    EXPECT_TRUE(edit.setValue(100));
    EXPECT_FALSE(edit.setValue(100.5));
    EXPECT_EQ(edit.getValue(), 100.0);
    EXPECT_FALSE(edit.setValue(-1));
    EXPECT_EQ(edit.getValue(), 0.0);
    edit.setRange(-10, 10);
    EXPECT_EQ(edit.getValue(), 0.0) << "a new range leaves the value";
    edit.setValue(-2.7);
    EXPECT_EQ(edit.getIntValue(), -2) << "truncated toward zero";

    // Callbacks: replacing one deletes the one before (the sanitizer build
    // sees a leak otherwise); setValue calls none.
    Count count;
    edit.setOnChange(new GFunctor1_void<Count, GcNumEdit*>(&count, &Count::num));
    edit.setOnChange(new GFunctor1_void<Count, GcNumEdit*>(&count, &Count::num));
    edit.setValue(3);
    EXPECT_EQ(count.n, 0);
    // A text set from outside is read back as the user's.
    edit.setText("7");
    EXPECT_EQ(edit.getValue(), 7.0);
    EXPECT_EQ(count.n, 1);
    for (const char* text : {"", "-", "-0"}) {
        edit.setValue(5);
        edit.setText(text);
        EXPECT_EQ(edit.getValue(), 0.0) << text;
        EXPECT_EQ(str(edit.getEditText()), "0") << text;
    }

    // "Min" and "Max" from a template, the value not clamped again.
    TiXmlDocument doc;
    doc.Parse("<Component name='n' Min='20' Max='30.5'/>");
    GDlgCompPtrMap names;
    edit.setValue(0);
    EXPECT_TRUE(edit.loadFromXml(doc.RootElement(), names));
    EXPECT_EQ(edit.getMinimum(), 20.0);
    EXPECT_EQ(edit.getMaximum(), 30.5);
    EXPECT_EQ(edit.getValue(), 0.0);
    EXPECT_EQ(names["n"], &edit);
}

TEST_F(InputFixture, NumEditTakesKeysBeforeTheEditAndBeepsAtOthers)
{
    GcNumEdit edit(nullptr);
    edit.setBounds(10, 10, 100, 23);
    edit.setNativeParent(&form);
    EXPECT_EQ(edit.getVclEdit()->GetLeft(), 5);
    EXPECT_EQ(edit.getVclEdit()->GetTop(), 5);
    EXPECT_EQ(edit.getVclEdit()->GetWidth(), 90);
    EXPECT_EQ(edit.getVclEdit()->GetHeight(), 13);
    Application->ProcessMessages();
    edit.getVclEdit()->SetFocus();
    Application->ProcessMessages();
    edit.setValue(42);
    edit.getVclEdit()->SelectAll();
    using T = plat::InputEvent::Type;
    const unsigned beeps = plat::beepCount();
    key(T::KeyDown, 'A', U'a');
    key(T::KeyUp, 'A');
    EXPECT_EQ(plat::beepCount(), beeps + 1);
    EXPECT_EQ(str(edit.getEditText()), "42") << "a swallowed letter never reaches the edit";
    // Up is swallowed: the edit's caret does not move and the value steps.
    key(T::KeyDown, VK_UP);
    EXPECT_EQ(edit.getValue(), 43.0);
    EXPECT_EQ(edit.getRepeatCount(), 1);
    // Another key's release leaves the counter; the arrow's resets it.
    key(T::KeyUp, VK_LEFT);
    EXPECT_EQ(edit.getRepeatCount(), 1);
    key(T::KeyUp, VK_UP);
    EXPECT_EQ(edit.getRepeatCount(), 0);
    // Backspace passes and edits the text: "43" -> "4".
    edit.getVclEdit()->SetSelStart(2);
    key(T::KeyDown, VK_BACK, 8);
    key(T::KeyUp, VK_BACK);
    EXPECT_EQ(edit.getValue(), 4.0);
    EXPECT_EQ(plat::beepCount(), beeps + 1);
    edit.setNativeParent(nullptr);
}

TEST_F(InputFixture, ComboBoxParksOnTheHostUntilAttached)
{
    auto combo = std::make_unique<GcComboBox>(nullptr);
    XComboBox* box = combo->getVclComboBox();
    EXPECT_EQ(box->GetParent(), &host);
    EXPECT_EQ(box->GetStyle(), csDropDownList);
    EXPECT_EQ(box->GetDropDownCount(), 20);
    combo->setItemsText("Eins\nZwei\nDrei");
    EXPECT_EQ(combo->getItemCount(), 3);
    combo->deleteItem(1);
    combo->deleteItem(7);  // no such item: nothing
    combo->addItem("Vier");
    EXPECT_EQ(str(combo->getItemsText()), "Eins\r\nDrei\r\nVier\r\n");
    combo->attachToComponent();
    EXPECT_EQ(box->GetParent(), combo->getNativeWindow());
    combo->setBounds(0, 0, 120, 22);
    EXPECT_EQ(box->GetWidth(), 120);
    combo->parkInHolderWindow();
    EXPECT_EQ(box->GetParent(), &host);
    combo->setEnabled(false);
    EXPECT_FALSE(box->GetEnabled());

    // Editable: the text is the edit's, whether an item matches or not.
    combo->setEditable(true);
    combo->setText("Fünf");
    EXPECT_EQ(str(combo->getText()), "Fünf");
    EXPECT_EQ(combo->getItemIndex(), -1);
    combo->clearItems();
    EXPECT_EQ(combo->getItemCount(), 0);
    combo.reset();
    EXPECT_EQ(host.GetControlCount(), 0);
}

// The editable box calls back for an item taken from the list and for a
// text confirmed with Enter, not for each character typed; the list calls
// back for each choice.
TEST_F(InputFixture, ComboBoxCallsBackForTheUsersChoices)
{
    using T = plat::InputEvent::Type;
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "list");
        GcComboBox combo(nullptr);
        combo.setItemsText("10%\n25%\n150%");
        combo.setEditable(editable);
        combo.setBounds(10, 10, 80, 21);
        combo.setNativeParent(&form);
        combo.attachToComponent();
        Count count;
        combo.setOnChange(new GFunctor1_void<Count, GcComboBox*>(&count, &Count::combo));
        Application->ProcessMessages();
        combo.getVclComboBox()->SetFocus();
        Application->ProcessMessages();
        combo.setItemIndex(0, true);
        EXPECT_EQ(count.n, 0) << "the program's choice";
        for (const UINT vk : {UINT('1'), UINT('2'), UINT('3')}) {
            key(T::KeyDown, vk, vk);
            key(T::KeyUp, vk);
        }
        if (editable) {
            EXPECT_EQ(str(combo.getText()), "123");
            EXPECT_EQ(count.n, 0) << "typing alone";
            key(T::KeyDown, VK_RETURN, 13);
            key(T::KeyUp, VK_RETURN);
            EXPECT_EQ(count.texts, std::vector<std::string>{"123"});
        } else {
            // The list's search: "1" finds 10%, chosen already; "12" finds
            // nothing, so "2" alone chooses 25%.
            EXPECT_EQ(count.texts, std::vector<std::string>{"25%"});
        }
        count.texts.clear();
        key(T::KeyDown, VK_DOWN);
        key(T::KeyUp, VK_DOWN);
        EXPECT_EQ(count.texts, std::vector<std::string>{editable ? "10%" : "150%"});
        combo.setNativeParent(nullptr);
    }
}

TEST_F(InputFixture, CheckBoxBindingShowsTheFlagAndOutlivesNothing)
{
    GObsBool flag;
    Count count;
    {
        GcCheckBox box(nullptr);
        EXPECT_EQ(box.getVclCheckBox()->GetColor(), TColor(0xE3D1CA));
        box.setOnClick(new GFunctor1_void<Count, GcCheckBox*>(&count, &Count::box));
        box.bind(&flag);
        EXPECT_FALSE(box.isChecked()) << "a false flag shows unticked";
        EXPECT_EQ(count.n, 0);
        flag.setValue(true);
        EXPECT_TRUE(box.isChecked());
        EXPECT_TRUE(box.getVclCheckBox()->GetChecked());
        box.setChecked(false);
        EXPECT_FALSE(flag.get());
        EXPECT_EQ(count.n, 2);
        box.setBackgroundColor(GColor(1, 2, 3, 255));
        EXPECT_EQ(box.getVclCheckBox()->GetColor(), TColor(0x030201));
        box.setText("Mit");
        EXPECT_EQ(box.getVclCheckBox()->GetCaption().std(), "Mit");
        EXPECT_EQ(str(box.getText()), "Mit");
    }
    // The flag keeps its observer: it must reach no box now.
    flag.setValue(true);
    flag.setValue(false);
    EXPECT_EQ(count.n, 2);
}

TEST(ColorVCL, PackedIsTheTColorWithoutAlpha)
{
    const ColorVCL c(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(c.packed(), 0x563412u);
    EXPECT_EQ(c.toTColor(), 0x563412u);
    EXPECT_EQ(c.asTColor(), 0x563412u);
    EXPECT_EQ(c.getColorRefAlpha(), 0x563412u);
    EXPECT_EQ(ColorVCL().packed(), 0u);
    // Through a pointer: a plain colour keeps its alpha, a ColorVCL gives 0,
    // and only the channels' high bytes survive.
    GColor plain(0x12, 0x34, 0x56, 0x78);
    plain.red |= 0x00FF;
    const ColorVCL fromPlain(static_cast<const GColor*>(&plain));
    EXPECT_EQ(fromPlain.alpha, 0x7800);
    EXPECT_EQ(fromPlain.red, 0x1200);
    const ColorVCL fromVcl(static_cast<const GColor*>(&c));
    EXPECT_EQ(fromVcl.alpha, 0);
    EXPECT_EQ(fromVcl.blue, 0x5600);
    // A copy carries the trailing fields.
    GColor tagged(1, 2, 3, 4);
    tagged.extra32 = 99;
    EXPECT_EQ(ColorVCL(tagged).extra32, 99u);
    const ColorVCL mid = ColorVCL::interpolate(GColor(0, 0, 0, 0), GColor(200, 100, 0, 0), {0, 4}, 1);
    EXPECT_EQ(mid.packed(), 0x001932u);  // 50, 25, 0
    EXPECT_EQ(ColorVCL::interpolate(c, c, {3, 3}, 3), ColorVCL());
}

}  // namespace
