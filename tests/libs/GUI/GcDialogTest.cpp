// Dialog templates: the reader's rules on small templates registered as
// resources of the program, the failures and their messages, the layout
// after loading, the byte-for-byte texts and the typed binding.

#include "GcDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FlowLayout.h"
#include "BorderLayout.h"
#include "GModule.h"
#include "GuiTestKit.h"
#include "GcButton.h"
#include "GcEnv.h"
#include "GcPanel.h"
#include "GcTextBlock.h"
#include "GcTextLink.h"
#include "GcTrackBar.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

TForm* g_host = nullptr;

// Templates live as long as the process: the resource table keeps them by address.
struct Registered {
    std::string name;
    std::unique_ptr<uint8_t[]> bytes;
    plat::ResourceEntry entry{};
};

// Registers the text (without a terminator: exactly its bytes) under name.
const char* registerTemplate(const std::string& name, const std::string& text)
{
    static std::vector<std::unique_ptr<Registered>> kept;
    auto r = std::make_unique<Registered>();
    r->name = name;
    r->bytes = std::make_unique<uint8_t[]>(text.size());
    std::memcpy(r->bytes.get(), text.data(), text.size());
    r->entry = plat::ResourceEntry{r->name.c_str(), plat::ResourceKind::RawData, r->bytes.get(), text.size(), 0, 0};
    plat::registerResources(getAppInstance(), &r->entry, 1);
    kept.push_back(std::move(r));
    return kept.back()->name.c_str();
}

// Lets a test read a second template into a built dialog.
struct Probe : GcDialog {
    explicit Probe(const char* resource) : GcDialog(nullptr, resource) {}
    using GcDialog::loadTemplate;
    using GcDialog::componentMap;
};

struct Page : GcDialog {
    explicit Page(const char* resource) : GcDialog(nullptr, resource) {}
    GcButton* ok = nullptr;
    GcTextBlock* text = nullptr;
    GcComponent* any = nullptr;
};

class GcDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        form.SetBorderStyle(bsNone);
        form.SetBounds(30, 30, 400, 300);
        form.Show();
        host.SetBounds(0, 0, 10, 10);
        g_host = &host;
        saved = gcEnv();
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_host); };
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        gcEnv() = saved;
        g_host = nullptr;
    }
    // Places the dialog on the form at w x h, which lays it out.
    void place(GcDialog& d, int w, int h)
    {
        d.setBounds(0, 0, w, h);
        d.setNativeParent(&form);
        Application->ProcessMessages();
    }
    static GRect boundsOf(const GcDialog& d, const char* name)
    {
        const auto it = d.getComponentMap().find(name);
        return it == d.getComponentMap().end() ? GRect(-1, -1, -1, -1) : it->second->getBounds();
    }
    TForm form{nullptr};
    TForm host{nullptr};
    GcEnv saved;
    plat::ScopedMessageRecorder recorder;
};

TEST_F(GcDialogTest, WithoutLayoutTheChildrenKeepTheirAttributes)
{
    const char* res = registerTemplate("T_NOLAYOUT", R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- no Layout element -->
<Dialog name="Root" caption="Ohne" width="300" height="200">
  <Component class="Button" name="Ok" caption="OK" left="10" top="20" width="80" height="25"/>
  <Component class="TextBlock" name="Info" caption="Hallo" left="100" top="5" width="150" height="30"/>
</Dialog>)");
    Probe d(res);
    EXPECT_EQ(d.getLayout(), nullptr);
    EXPECT_TRUE(d.isLayoutEnabled());
    EXPECT_EQ(d.getText(), GString("Ohne"));
    place(d, 300, 200);
    EXPECT_EQ(boundsOf(d, "Ok"), GRect(10, 20, 90, 45));
    EXPECT_EQ(boundsOf(d, "Info"), GRect(100, 5, 250, 35));
    ASSERT_EQ(d.getChildren().size(), 2u);
    EXPECT_EQ(d.getChildren()[0]->getName(), GString("Ok"));
}

TEST_F(GcDialogTest, FixedPanelInAVerticalFlowKeepsItsHeightAndItsChildsPlace)
{
    const char* res = registerTemplate("T_FIXED", R"(<Dialog name="Root">
  <Layout class="FlowLayout" orientation="vertical" hgap="8" vgap="8"/>
  <Component class="Panel" name="Row" width="200" height="20" sizeadaption="fixed">
    <Component class="TrackBar" name="Tb" orientation="horizontal" left="100" top="0" width="121" height="16"
               Min="-100" Max="100" Pos="0"/>
  </Component>
  <Component class="Panel" name="Loose" width="50" height="50">
    <Layout class="FlowLayout" orientation="horizontal" hgap="4" vgap="3"/>
    <Component class="Panel" name="Inner" width="30" height="11" sizeadaption="fixed"/>
  </Component>
</Dialog>)");
    Probe d(res);
    auto* flow = dynamic_cast<FlowLayout*>(d.getLayout());
    ASSERT_TRUE(flow);
    EXPECT_TRUE(flow->isVertical());
    EXPECT_EQ(flow->getHgap(), 8);
    place(d, 300, 200);
    EXPECT_EQ(boundsOf(d, "Row"), GRect(8, 8, 292, 28));
    EXPECT_EQ(boundsOf(d, "Tb"), GRect(100, 0, 221, 16));
    // A panel without "fixed" reports what its layout needs: 30 + 2 * 4
    // wide, 11 + 2 * 3 high.
    EXPECT_EQ(boundsOf(d, "Loose"), GRect(8, 36, 292, 36 + 17));
    EXPECT_EQ(boundsOf(d, "Inner"), GRect(4, 3, 34, 14));
}

TEST_F(GcDialogTest, ReadingRulesForTextStrayElementsAndUnknownClasses)
{
    recorder.clear();
    const char* res = registerTemplate("T_RULES", R"(<Dialog name="Root">
  <Widget class="Button" name="Early"/>
  Component class="Button" name="NoBracket" /
  <Layout class="BorderLayout"/>
  <Component class="Label" name="Lbl">
    <Component class="Button" name="InsideLabel"/>
  </Component>
  <Component class="TextLink" name="Link" caption="Weiter"/>
  <Extra class="CheckBox" name="AfterFirst"/>
  <Component name="NoClass"/>
  <Layout class="FlowLayout"/>
</Dialog>)");
    Probe d(res);
    EXPECT_TRUE(dynamic_cast<BorderLayout*>(d.getLayout()));
    std::vector<std::string> names;
    for (const auto& entry : d.getComponentMap())
        names.push_back(entry.first.c_str());
    // Root itself, the link and the element after the first "Component".
    EXPECT_EQ(names, (std::vector<std::string>{"AfterFirst", "Link", "Root"}));
    EXPECT_EQ(guitest::debugTexts(recorder),
              (std::vector<std::string>{"[GcDialog] Unknown component: Label", "[GcDialog] Unknown component: ",
                                        "[GcDialog] Unknown component: FlowLayout"}));
}

TEST_F(GcDialogTest, UnknownLayoutClassLeavesNoManager)
{
    recorder.clear();
    const char* res = registerTemplate("T_BADLAYOUT", R"(<Dialog><Layout class="GridLayout"/>
<Component class="Button" name="B"/></Dialog>)");
    Probe d(res);
    EXPECT_EQ(d.getLayout(), nullptr);
    EXPECT_EQ(d.getChildren().size(), 1u);
    EXPECT_EQ(guitest::debugTexts(recorder),
              (std::vector<std::string>{"[GcDialog] Unknown container layout: GridLayout"}));
}

TEST_F(GcDialogTest, DoubledNameStopsLoadingWithLayoutLeftOff)
{
    Probe d(registerTemplate("T_EMPTY", "<Dialog/>"));
    recorder.clear();
    EXPECT_FALSE(d.loadTemplate(R"(<Dialog>
  <Component class="Button" name="A"/>
  <Component class="Panel" name="P">
    <Component class="TextBlock" name="A"/><Component class="Button" name="C"/>
  </Component>
  <Component class="Button" name="D"/>
</Dialog>)"));
    EXPECT_FALSE(d.isLayoutEnabled());
    EXPECT_EQ(guitest::debugTexts(recorder), (std::vector<std::string>{"[GUIDialog] Doubled component name: A"}));
    EXPECT_TRUE(d.componentMap.contains("A"));
    EXPECT_TRUE(d.componentMap.contains("P"));
    EXPECT_FALSE(d.componentMap.contains("C"));
    EXPECT_FALSE(d.componentMap.contains("D"));
    // The panel that failed was not added; its components stay owned by it.
    EXPECT_EQ(d.getChildren().size(), 1u);

    // The constructor throws for the same template, and the partly built
    // dialog is freed.
    EXPECT_THROW(Probe(registerTemplate("T_DOUBLED", R"(<Dialog><Component class="Button" name="A"/>
<Component class="Button" name="A"/></Dialog>)")),
                 ExGcDialogTemplateError);
}

TEST_F(GcDialogTest, TemplatesThatCannotBeBuiltThrow)
{
    struct Case {
        const char* name;
        const char* text;  // null: no resource of that name
        const char* message;
    } cases[] = {
        {"T_MISSING_RESOURCE", nullptr, nullptr},
        {"T_NOT_XML", "<Dialog><Component class=\"Button\"</Dialog>", "Error while parsing dialog template."},
        {"T_EMPTY_TEXT", "", "Error while parsing dialog template."},
        {"T_NO_DIALOG", "<?xml version=\"1.0\"?><Form><Component class=\"Button\"/></Form>", nullptr},
        // The first top-level node named "Dialog" must be an element.
        {"T_DIALOG_COMMENT", "<!--Dialog--><Dialog/>", nullptr},
    };
    for (const Case& c : cases) {
        recorder.clear();
        const char* res = c.text ? registerTemplate(c.name, c.text) : c.name;
        EXPECT_THROW(Probe p(res), ExGcDialogTemplateError) << c.name;
        EXPECT_EQ(guitest::debugTexts(recorder),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(GcDialogTest, ResourceEndingWhereTheNextBeginsIsReadToItsEndOnly)
{
    // Two resources in one block: the second is an unfinished element, so
    // reading past the first one's end would fail to parse.
    static const std::string block = "<Dialog caption=\"A\"><Component class=\"Button\" name=\"B\"/></Dialog>"
                                     "<Dialog caption=\"unfinished";
    static const std::size_t firstSize = block.find("<Dialog caption=\"unfinished");
    static std::unique_ptr<uint8_t[]> bytes = [] {
        auto b = std::make_unique<uint8_t[]>(block.size());
        std::memcpy(b.get(), block.data(), block.size());
        return b;
    }();
    static const plat::ResourceEntry entries[] = {
        {"T_FIRST", plat::ResourceKind::RawData, bytes.get(), firstSize, 0, 0},
        {"T_SECOND", plat::ResourceKind::RawData, bytes.get() + firstSize, block.size() - firstSize, 0, 0},
    };
    plat::registerResources(getAppInstance(), entries, 2);
    Probe first("T_FIRST");
    EXPECT_EQ(first.getText(), GString("A"));
    EXPECT_EQ(first.getChildren().size(), 1u);
    EXPECT_THROW(Probe("T_SECOND"), ExGcDialogTemplateError);
}

TEST_F(GcDialogTest, LatinOneTextReachesTheComponentsByteForByte)
{
    // "Größe" and "Schärfe" in ISO-8859-1, each letter right before a quote.
    const char* res = registerTemplate("T_LATIN1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                                   "<Dialog caption=\"Gr\xF6\xDF\" name=\"Sch\xE4\">"
                                                   "<Component class=\"TextBlock\" name=\"T\" caption=\"\xFC\"/>"
                                                   "</Dialog>");
    Probe d(res);
    EXPECT_EQ(std::string(d.getText().c_str()), "Gr\xF6\xDF");
    EXPECT_EQ(std::string(d.getName().c_str()), "Sch\xE4");
    ASSERT_EQ(d.getChildren().size(), 1u);
    EXPECT_EQ(std::string(d.getChildren()[0]->getText().c_str()), "\xFC");

    // The same in UTF-8 without a declaration stays UTF-8.
    Probe u(registerTemplate("T_UTF8", "<Dialog caption=\"Gr\xC3\xB6\xC3\x9F\"/>"));
    EXPECT_EQ(std::string(u.getText().c_str()), "Gr\xC3\xB6\xC3\x9F");
}

TEST_F(GcDialogTest, BindingStopsAtTheFirstMissingOrWronglyTypedName)
{
    const char* res = registerTemplate("T_BIND", R"(<Dialog>
  <Component class="Button" name="BtOk"/>
  <Component class="TextBlock" name="TbInfo"/>
  <Component class="TextLink" name="LinkMore"/>
</Dialog>)");
    // A member: its name and its type, 'b' GcButton, 't' GcTextBlock, 'c' GcComponent.
    struct Member {
        const char* name;
        char type;
    };
    struct Case {
        std::vector<Member> members;
        const char* missed;  // null: all bound
        std::vector<bool> bound;
    } cases[] = {
        {{{"BtOk", 'b'}, {"TbInfo", 't'}, {"LinkMore", 'c'}}, nullptr, {true, true, true}},
        // Only the first missing name in name order is reported; the names
        // before it are bound, those after it are not.
        {{{"ZMissing", 'c'}, {"BtOk", 'b'}, {"CMissing", 'c'}, {"LinkMore", 'c'}},
         "CMissing",
         {false, true, false, false}},
        // A text block where the page holds a button is as good as missing.
        {{{"BtOk", 'b'}, {"TbInfo", 'b'}}, "TbInfo", {true, false}},
    };
    for (const Case& c : cases) {
        recorder.clear();
        Page page(res);
        std::vector<GcButton*> buttons(c.members.size(), nullptr);
        std::vector<GcTextBlock*> texts(c.members.size(), nullptr);
        std::vector<GcComponent*> others(c.members.size(), nullptr);
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            const Member& m = c.members[i];
            if (m.type == 'b')
                page.registerMember(m.name, buttons[i]);
            else if (m.type == 't')
                page.registerMember(m.name, texts[i]);
            else
                page.registerMember(m.name, others[i]);
        }
        EXPECT_EQ(page.bindComponents(), c.missed == nullptr);
        EXPECT_EQ(guitest::debugTexts(recorder),
                  c.missed ? std::vector<std::string>{std::string("[GcDialog] Component missed: ") + c.missed}
                           : std::vector<std::string>{});
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            const Member& m = c.members[i];
            GcComponent* got = m.type == 'b' ? static_cast<GcComponent*>(buttons[i])
                               : m.type == 't' ? static_cast<GcComponent*>(texts[i])
                                               : others[i];
            if (c.bound[i])
                EXPECT_EQ(got, page.getComponentMap().at(m.name)) << m.name;
            else
                EXPECT_EQ(got, nullptr) << m.name;
        }
    }
}

}  // namespace
