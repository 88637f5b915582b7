// A report list view of 2000 rows: scrolling by a row and by a page (each
// step painted), sorting by a callback and by caption, and, measured apart
// from the timed runs, the heap allocations of painting a row.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "PlatPaint.h"
#include "PlatText.h"
#include "VclApplication.h"
#include "VclListView.h"

namespace {

// Counted only while a benchmark asks, so the timed runs pay nothing.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kRows = 2000;

int captionNumber(TListItem* item) { return std::atoi(item->GetCaption().c_str() + 5); }

int byNumber(TListItem* a, TListItem* b, long direction)
{
    const int x = captionNumber(a), y = captionNumber(b);
    return x == y ? 0 : ((x < y) == (direction > 0) ? -1 : 1);
}

struct OnDemand : TObject {
    void onData(TObject*, TListItem* item)
    {
        const int n = 7 * item->GetIndex() % kRows;
        item->SetCaption(AnsiString(("Bild " + std::to_string(n)).c_str()));
        item->GetSubItems()->Add(AnsiString((std::to_string(n * 3) + " KB").c_str()));
        item->GetSubItems()->Add("JPEG");
    }
};

// One form with a stored and an on-demand list, made on first use.
struct Scene {
    TForm* form = nullptr;
    TListView* stored = nullptr;
    TListView* onDemand = nullptr;
    OnDemand texts;

    static TListView* makeList(TForm* form, int left)
    {
        auto* list = new TListView(form);
        list->SetParent(form);
        list->SetBounds(left, 0, 400, 480);
        list->SetViewStyle(vsReport);
        list->SetRowSelect(true);
        const char* captions[] = {"Dateiname", "Größe", "Typ"};
        const int widths[] = {180, 90, 100};
        for (int i = 0; i < 3; ++i) {
            TListColumn* c = list->GetColumns()->Add();
            c->SetCaption(captions[i]);
            c->SetWidth(widths[i]);
        }
        list->GetColumns()->GetItem(1)->SetAlignment(taRightJustify);
        return list;
    }

    Scene()
    {
        Application->Initialize();
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 820, 480);
        stored = makeList(form, 0);
        stored->GetItems()->BeginUpdate();
        for (int i = 0; i < kRows; ++i) {
            TListItem* item = stored->GetItems()->Add();
            const int n = 7 * i % kRows;
            item->SetCaption(AnsiString(("Bild " + std::to_string(n)).c_str()));
            item->GetSubItems()->Add(AnsiString((std::to_string(n * 3) + " KB").c_str()));
            item->GetSubItems()->Add("JPEG");
        }
        stored->GetItems()->EndUpdate();
        stored->GetItems()->GetItem(3)->SetSelected(true);
        onDemand = makeList(form, 410);
        onDemand->SetOwnerData(true);
        onDemand->OnData = TLVNotifyEvent(&texts, &OnDemand::onData);
        onDemand->GetItems()->SetCount(kRows);
        form->Show();
        Application->ProcessMessages();
    }
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

// Scrolls down by step pixels each iteration, back to the top at the end,
// painting what the scroll uncovered.
void scrollBy(benchmark::State& state, TListView* list, int rows)
{
    const int step = rows * list->GetRowHeight();
    const int maxTop = kRows - list->VisibleRowCount();
    long painted = 0;
    for (auto _ : state) {
        if (list->GetTopItem()->GetIndex() + rows > maxTop)
            list->Scroll(0, -kRows * list->GetRowHeight());
        else
            list->Scroll(0, step);
        list->Update();
        painted += std::min(rows, list->VisibleRowCount());
    }
    state.SetItemsProcessed(painted);
}

void BM_ScrollRow(benchmark::State& state) { scrollBy(state, scene().stored, 1); }
void BM_ScrollPage(benchmark::State& state) { scrollBy(state, scene().stored, scene().stored->VisibleRowCount()); }
void BM_ScrollRowOnDemand(benchmark::State& state) { scrollBy(state, scene().onDemand, 1); }
void BM_ScrollPageOnDemand(benchmark::State& state)
{
    scrollBy(state, scene().onDemand, scene().onDemand->VisibleRowCount());
}

// Sorts the 2000 rows by the number in the caption, up and down in turn,
// and paints the sorted view.
void BM_SortByCallback(benchmark::State& state)
{
    TListView* list = scene().stored;
    long direction = 1;
    for (auto _ : state) {
        list->CustomSort(byNumber, direction);
        list->Update();
        direction = -direction;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SortAlpha(benchmark::State& state)
{
    TListView* list = scene().stored;
    for (auto _ : state) {
        list->CustomSort(byNumber, -1);  // out of text order again
        list->AlphaSort();
        list->Update();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// What the drawing layer itself allocates for the primitives of one row
// (two fills and three texts, clipped as a paint clips them), drawn
// straight on the view's window.
long gdiAllocationsPerRow(TListView* list, int rows)
{
    TCanvas canvas;
    HDC dc = GetDC(list->GetHandle());
    canvas.SetHandle(dc);
    canvas.SetFont(list->GetFont());
    IntersectClipRect(dc, 0, list->GetHeaderHeight(), list->GetWidth(), list->GetHeight());
    const int h = list->GetRowHeight();
    const char* texts[] = {"Bild 1234", "3702 KB", "JPEG"};
    g_allocations = 0;
    g_counting = true;
    for (int row = 0; row < rows; ++row) {
        const int top = list->GetHeaderHeight() + row * h;
        canvas.GetBrush()->SetColor(clWindow);
        canvas.FillRect(TRect(0, top, 370, top + h));
        canvas.FillRect(TRect(0, top, 180, top + h));
        canvas.GetBrush()->SetStyle(bsClear);
        int left = 0;
        for (const char* text : texts) {
            RECT r = {left + 2, top, left + 90, top + h};
            DrawTextA(canvas.GetHandle(), text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            left += 100;
        }
        canvas.GetBrush()->SetStyle(bsSolid);
    }
    g_counting = false;
    canvas.SetHandle(0);
    ReleaseDC(list->GetHandle(), dc);
    return g_allocations;
}

// The heap allocations per painted row, for whole pages painted again:
// "allocs_per_row" in all, beside "gdi_allocs_per_row", what the drawing
// layer's primitives of a row cost by themselves. The view's own code
// should add none for stored rows: what is left over comes from its
// further primitives (header, focus rectangle, longer texts), not from it.
void paintAllocations(benchmark::State& state, TListView* list)
{
    const int rows = list->VisibleRowCount();
    list->Scroll(0, -kRows * list->GetRowHeight());
    list->Invalidate();
    list->Update();
    long allocations = 0, painted = 0;
    for (auto _ : state) {
        list->Invalidate();
        g_allocations = 0;
        g_counting = true;
        list->Update();
        g_counting = false;
        allocations += g_allocations;
        painted += rows;
    }
    const double all = painted ? double(allocations) / double(painted) : 0.0;
    const double gdi = rows ? double(gdiAllocationsPerRow(list, rows)) / double(rows) : 0.0;
    state.counters["allocs_per_row"] = all;
    state.counters["gdi_allocs_per_row"] = gdi;
    state.SetItemsProcessed(painted);
}

void BM_PaintAllocations(benchmark::State& state) { paintAllocations(state, scene().stored); }
void BM_PaintAllocationsOnDemand(benchmark::State& state) { paintAllocations(state, scene().onDemand); }

}  // namespace

BENCHMARK(BM_ScrollRow);
BENCHMARK(BM_ScrollPage);
BENCHMARK(BM_ScrollRowOnDemand);
BENCHMARK(BM_ScrollPageOnDemand);
BENCHMARK(BM_SortByCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAllocations);
BENCHMARK(BM_PaintAllocationsOnDemand);

BENCHMARK_MAIN();
