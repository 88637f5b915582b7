// The Effects menu, generated from the effect service's list, its items'
// clicks, the effect browser's items and the plug-in items.

#include <cstdio>
#include <cstring>
#include <memory>

#include "Core.h"
#include "EffectModel.h"
#include "EffectSrv.h"
#include "GResString.h"
#include "GcSimple.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "Selection.h"
#include "StandInCommandDialogs.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclControl.h"
#include "VclMenu.h"

namespace {

void count(const GString& name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Looks only at direct children and returns the first exact match, which lets the menu builder
// reuse a submenu it has already made.
TMenuItem* findChild(TMenuItem* parent, const GString& caption)
{
    for (int i = 0; i < parent->GetCount(); ++i)
        if (GString(parent->GetItem(i)->GetCaption().c_str()) == caption)
            return parent->GetItem(i);
    return nullptr;
}

// The owner is not the parent: the item shows up in a menu only after it has been inserted.
TMenuItem* newItem(TMenuItem* owner, const GString& caption)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption.c_str());
    return item;
}

// The browser's items 1 to 67, in item order; items 14 to 39 are one row.
struct BrowserRow {
    int first, last;
    EffectId effectId;
    int preset;  // -2: the item minus the first
};
// Each row gives the first and last item, the effect and its preset. The ranges are inclusive and
// do not overlap, so at most one row matches an item.
const BrowserRow kBrowserItems[] = {
    {1, 1, 56, 0},    {2, 2, 51, 0},    {3, 3, 41, -1},   {4, 4, 9, 0},     {5, 5, 10, 0},    {6, 6, 6, 0},
    {7, 7, 40, 0},    {8, 8, 0, -1},    {9, 9, 11, 0},    {10, 10, 7, 0},   {11, 11, 39, -1}, {12, 12, 8, -1},
    {13, 13, 8, 0},   {14, 39, 47, -2}, {40, 40, 13, 0},  {41, 41, 45, -1}, {42, 42, 37, 0},  {43, 43, 44, -1},
    {44, 44, 29, -1}, {45, 45, 46, -1}, {46, 46, 31, 0},  {47, 47, 22, -1}, {48, 48, 20, 0},  {49, 49, 19, 0},
    {50, 50, 21, 0},  {51, 51, 23, 0},  {52, 52, 54, 0},  {53, 53, 53, 0},  {54, 54, 24, 0},  {55, 55, 32, 0},
    {56, 56, 25, 0},  {57, 57, 28, -1}, {58, 58, 27, -1}, {59, 59, 50, -1}, {60, 60, 55, -1}, {61, 61, 26, -1},
    {62, 62, 16, 0},  {63, 63, 33, -1}, {64, 64, 14, -1}, {65, 65, 17, -1}, {66, 66, 18, 0},  {67, 67, 15, 0},
};

}  // namespace

// Compares bytes, so capitals come before small letters. An item with an equal caption goes in
// front of the existing one. The place is right only while the parent is sorted, so the builder
// adds separators and fixed entries after its sorted inserts.
void TMainForm::insertMenuItemSorted(TMenuItem* parent, TMenuItem* item)
{
    const char* caption = item->GetCaption().c_str();
    int index = 0;
    while (index < parent->GetCount() && std::strcmp(parent->GetItem(index)->GetCaption().c_str(), caption) < 0)
        ++index;
    parent->Insert(index, item);
}

void TMainForm::buildEffectsMenu(TMenuItem* menu)
{
    auto* srv = theCore ? theCore->effectSrv : nullptr;
    if (!menu)
        return;
    // 1
    if (srv) {
        for (EffectId id : srv->menuEffects) {
            // This instance serves only to ask for name, group and visibility, and it is freed at
            // the end of each turn. What the menu keeps is the id.
            std::unique_ptr<::Effect> created(srv->createEffect(id, -1));
            auto* effect = dynamic_cast<GH::Effect*>(created.get());
            if (!effect || effect->isHidden())
                continue;
            TMenuItem* item = newItem(menu, effect->name());
            // The click handler is the same for all effects and reads the effect's id back from
            // this tag.
            item->SetTag(effect->id());
            item->OnClick = TNotifyEvent(this, &TMainForm::EffectMIClicked);
            if (id == 6)
                item->SetShortCut(VK_F5);
            else if (id == 9)
                item->SetShortCut(VK_F6);
            else if (id == 7)
                item->SetShortCut(VK_F7);
            GVector<GString> path;
            int ids[2];
            const int depth = GH::EffectSrv::groupSubmenuIds(effect->group(), ids);
            // Effects without a group are first gathered in a temporary submenu named "0", which
            // step 2 dissolves.
            if (depth == 0)
                path.push_back("0");
            for (int i = 0; i < depth; ++i)
                path.push_back(LoadRStr(ids[i]));
            // Walks down the path and creates a submenu only where none exists, so effects of one
            // group share it. At the end parent is the innermost submenu.
            TMenuItem* parent = menu;
            for (const GString& caption : path) {
                TMenuItem* child = findChild(parent, caption);
                if (!child) {
                    child = newItem(menu, caption);
                    insertMenuItemSorted(parent, child);
                }
                parent = child;
            }
            insertMenuItemSorted(parent, item);
        }
    }
    // 2
    if (TMenuItem* group0 = findChild(menu, "0")) {
        // Items are taken from the front and inserted at 0, 1, 2 and so on, which keeps their
        // sorted order at the top of the menu.
        int moved = 0;
        while (group0->GetCount() > 0) {
            TMenuItem* child = group0->GetItem(0);
            group0->Delete(0);
            menu->Insert(moved++, child);
        }
        // The empty submenu is taken out of the menu before it is deleted, so the menu holds no
        // pointer to it.
        menu->Remove(group0);
        delete group0;
        menu->Insert(moved, newItem(menu, "-"));
    }
    // 3
    TMenuItem* repeat = newItem(menu, "");
    repeat->OnClick = TNotifyEvent(this, &TMainForm::repeatLastEffect);
    menu->Insert(0, repeat);
    menu->Insert(1, newItem(menu, "-"));
    // 4
    firstEffectIndex = 2;
    // The effects fill the range from 2 up to but not including this index, which is why it is
    // read before the plug-in entries are added. With 12 items by now, they are 2 to 11.
    effectEndIndex = menu->GetCount();
    // 5
    menu->Add(newItem(menu, "-"));
    pluginMenuItem = newItem(menu, LoadRStr(49904));
    menu->Add(pluginMenuItem);
    TMenuItem* prefs = newItem(pluginMenuItem, LoadRStr(49453) + "...");
    prefs->OnClick = TNotifyEvent(this, &TMainForm::PluginPrefsItemClick);
    pluginMenuItem->Add(prefs);
    pluginMenuItem->Add(newItem(pluginMenuItem, "-"));
}

// Three effects get the paint brush. For the others a current selection tool is kept, and any
// other tool, or none, gives 4.
uint8_t TMainForm::toolForEffect(EffectId effectId) const
{
    if (effectId == 22 || effectId == 36 || effectId == 38)
        return GH::kToolPaintBrush;
    ToolModeSrv* tools = theCore ? theCore->toolModeSrv : nullptr;
    ToolMode* current = tools ? tools->current(false) : nullptr;
    if (current && tools->isSelectionTool(current->id()))
        return uint8_t(current->id());
    return 4;
}

void TMainForm::EffectMIClicked(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !getActivePicture() || !theCore)
        return;
    const EffectId id = EffectId(item->GetTag());
    // Only an effect that has really started is counted.
    if (!theCore->startEffect(toolForEffect(id), id, -1))
        return;
    char name[16];
    // The id is padded to three digits, so effect 9 is counted as FxCalled009.
    std::snprintf(name, sizeof name, "FxCalled%03d", int(id));
    count(name);
}

void TMainForm::repeatLastEffect(TObject*)
{
    if (!theCore)
        return;
    // The tool is chosen again from the present state, so a repeat may run with another tool than
    // the first time.
    const EffectId id = theCore->lastEffectId;
    theCore->startEffect(toolForEffect(id), id, -1);
}

bool TMainForm::browserItemEffect(int item, EffectId& effectId, int& preset)
{
    for (const BrowserRow& row : kBrowserItems) {
        if (item < row.first || item > row.last)
            continue;
        effectId = row.effectId;
        // In the one row that spans several items the preset is the offset in the row: item 20
        // gives 20 - 14 = 6. An item that no row covers returns false and leaves both outputs
        // untouched.
        preset = row.preset == -2 ? item - row.first : row.preset;
        return true;
    }
    return false;
}

void TMainForm::startBrowserEffect(int item)
{
    EffectId id = 0;
    int preset = -1;
    if (!theCore || !browserItemEffect(item, id, preset))
        return;
    theCore->startEffect(toolForEffect(id), id, preset);
}

void TMainForm::PluginMIClicked(TObject* sender)
{
    // 1
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!picture || !item)
        return;
    // 2
    GH::Layer* layer = picture->activeLayerOrBackground();
    const int plugin = item->GetTag();
    count("PSFilterCalls");
    // 3
    Application->NormalizeTopMosts();
    if (statusBar)
        statusBar->setText(LoadRStr(49186));
    // 4
    const Selection* selection = picture->selection();
    // The plug-in works on the selection's bounds, or on the whole picture if nothing is selected.
    const ClipRect rect =
        selection && !selection->isEmpty() ? selection->bounds() : picture->backgroundRect();
    // 5
    if (layer && picture->applyPlugin(layer->index(), plugin, rect))
        count("PSFilterApplied");
    // 6
    Application->RestoreTopMosts();
    if (statusBar)
        statusBar->clearText();
    frame->updateCaption();
    Application->BringToFront();
    Application->Restore();
}

void TMainForm::PluginPrefsItemClick(TObject*)
{
    std::unique_ptr<TPluginPrefs> dialog(new TPluginPrefs(this));
    if (dialog->ShowModal() != mrOk)
        return;
    // The old cursor is kept so that exactly that one comes back after the rebuild.
    TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    // The plug-in submenu is rebuilt only after OK, with its items led to PluginMIClicked.
    if (theCore && theCore->effectSrv && pluginMenuItem)
        theCore->effectSrv->buildPluginMenu(pluginMenuItem, TNotifyEvent(this, &TMainForm::PluginMIClicked));
    Screen->SetCursor(saved);
}
