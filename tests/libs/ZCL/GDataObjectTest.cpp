/*
 * Checks the COM side of data transfer: the enumerator that lists formats, and the data object
 * that offers memory blocks under those formats. The data object borrows the blocks it is created
 * with and answers GetData with a fresh copy, so lender and receiver each free their own.
 * Reference counts are checked through the value Release returns, and leaks through the number of
 * live global blocks. The small helpers at the top build format descriptions and move strings in
 * and out of global memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GDataObject.h"
#include "PlatDragDrop.h"

namespace {

// The defaults describe the usual offer, full content in global memory; a lindex of -1 stands for
// the whole of the data.
FORMATETC describe(CLIPFORMAT format, DWORD aspect = DVASPECT_CONTENT, DWORD tymed = TYMED_HGLOBAL)
{
    return FORMATETC{format, nullptr, aspect, -1, tymed};
}

HGLOBAL blockWith(const std::string& bytes)
{
    // GMEM_MOVEABLE returns a handle, not an address, so the bytes can be reached only between
    // GlobalLock and GlobalUnlock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string bytesOf(HGLOBAL block)
{
    const char* p = static_cast<const char*>(GlobalLock(block));
    // The length comes from the block itself, so comparing the string also checks that a copy has
    // exactly the size of its source.
    std::string s(p, GlobalSize(block));
    GlobalUnlock(block);
    return s;
}

// The formats an enumerator hands out, by number.
std::vector<int> formatsOf(const FORMATETC* f, ULONG n)
{
    std::vector<int> v;
    for (ULONG i = 0; i < n; ++i)
        v.push_back(f[i].cfFormat);
    return v;
}

const FORMATETC kThree[] = {describe(1), describe(8), describe(0xC000)};

}  // namespace

TEST(CEnumFormatEtc, NextSkipResetClone)
{
    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(createFormatEnumerator(3, kThree, &e), S_OK);
    FORMATETC out[4];
    ULONG fetched = 99;

    // Next(2) from the start, Next(2) with one left, Next at the end, Reset,
    // Skip(1), Next(1), Skip to the end and past it.
    EXPECT_EQ(e->Next(2, out, &fetched), S_OK);
    EXPECT_EQ(formatsOf(out, fetched), (std::vector<int>{1, 8}));
    // S_FALSE does not mean that nothing came: one entry was left of the two asked for, and
    // fetched tells how many are valid.
    EXPECT_EQ(e->Next(2, out, &fetched), S_FALSE);
    EXPECT_EQ(formatsOf(out, fetched), (std::vector<int>{0xC000}));
    EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    // The count pointer may be null when a single entry is asked for, as S_OK or S_FALSE then says
    // it all.
    EXPECT_EQ(e->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].cfFormat, 8);
    EXPECT_EQ(e->Skip(1), S_OK) << "to the end exactly";
    EXPECT_EQ(e->Skip(1), S_FALSE) << "past the end";
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE) << "a huge count does not wrap around";
    // The refused skip has moved the position to the end, so nothing is left to fetch.
    EXPECT_EQ(e->Next(1, out, &fetched), S_FALSE);

    // A clone starts where the original stands and moves on its own.
    e->Reset();
    e->Skip(2);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ASSERT_NE(clone, e);
    EXPECT_EQ(clone->Next(4, out, &fetched), S_FALSE);
    EXPECT_EQ(formatsOf(out, fetched), (std::vector<int>{0xC000}));
    clone->Reset();
    EXPECT_EQ(clone->Next(4, out, &fetched), S_FALSE);
    EXPECT_EQ(formatsOf(out, fetched), (std::vector<int>{1, 8, 0xC000}));
    // The clone's Reset and reads have not moved the first enumerator, which still stands at index
    // 2.
    EXPECT_EQ(e->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(out[0].cfFormat, 0xC000);

    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(e->Release(), 0u);
}

TEST(CEnumFormatEtc, BadArgumentsAreRefused)
{
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(createFormatEnumerator(0, kThree, &e), E_INVALIDARG);
    EXPECT_EQ(createFormatEnumerator(3, nullptr, &e), E_INVALIDARG);
    EXPECT_EQ(createFormatEnumerator(3, kThree, nullptr), E_INVALIDARG);
    ASSERT_EQ(createFormatEnumerator(3, kThree, &e), S_OK);
    FORMATETC out[1];
    EXPECT_EQ(e->Next(0, out, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Clone(nullptr), E_INVALIDARG);
    e->Release();
}

TEST(CEnumFormatEtc, TargetDevicesAreCopiedForEveryHolder)
{
    // Header plus 4 bytes of data.
    alignas(DVTARGETDEVICE) unsigned char record[16] = {};
    auto* device = reinterpret_cast<DVTARGETDEVICE*>(record);
    // tdSize covers the whole record: 12 bytes of header plus the 4 bytes of "drv" with its
    // terminator. The name offset counts from the start of the record, so it stays valid in a copy
    // at another address.
    device->tdSize = 16;
    device->tdDriverNameOffset = 12;
    std::memcpy(record + 12, "drv", 4);
    FORMATETC withDevice = describe(8);
    withDevice.ptd = device;

    IEnumFORMATETC* e = nullptr;
    ASSERT_EQ(createFormatEnumerator(1, &withDevice, &e), S_OK);
    std::memset(record, 0, sizeof record);  // the enumerator keeps its own copy
    FORMATETC out;
    ASSERT_EQ(e->Next(1, &out, nullptr), S_OK);
    ASSERT_NE(out.ptd, nullptr);
    ASSERT_NE(static_cast<void*>(out.ptd), static_cast<void*>(record));
    EXPECT_EQ(out.ptd->tdSize, 16u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.ptd) + 12, "drv");
    CoTaskMemFree(out.ptd);  // the receiver's copy, freed by the receiver
    e->Release();
}

TEST(GDataObjectWrapper, GetDataHandsOutACopyTheReceiverFrees)
{
    HGLOBAL mine = blockWith("layer bytes");
    FORMATETC format = describe(0xC000);
    STGMEDIUM medium{TYMED_HGLOBAL, mine, nullptr};
    GDataObjectWrapper* data = GDataObjectWrapper::create(&format, &medium, 1);
    ASSERT_NE(data, nullptr);

    // Counted after the data object exists, so the difference below is due to GetData alone.
    std::size_t blocks = plat::globalMemoryBlockCount();
    STGMEDIUM got{};
    ASSERT_EQ(data->GetData(&format, &got), S_OK);
    EXPECT_EQ(got.tymed, TYMED_HGLOBAL);
    // With no release object, ReleaseStgMedium frees the block itself, which is how ownership
    // passes to the receiver.
    EXPECT_EQ(got.pUnkForRelease, nullptr);
    EXPECT_NE(got.hGlobal, mine);
    EXPECT_EQ(bytesOf(got.hGlobal), "layer bytes");
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocks + 1);
    ReleaseStgMedium(&got);
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocks);

    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(bytesOf(mine), "layer bytes") << "the data object never frees the lender's block";
    GlobalFree(mine);
}

TEST(GDataObjectWrapper, FormatsAreMatchedByNumberAspectAndMedium)
{
    HGLOBAL block = blockWith("x");
    FORMATETC formats[] = {describe(8), describe(1, DVASPECT_CONTENT, TYMED_FILE)};
    STGMEDIUM media[] = {{TYMED_HGLOBAL, block, nullptr}, {TYMED_FILE, 0, nullptr}};
    GDataObjectWrapper* data = GDataObjectWrapper::create(formats, media, 2);
    ASSERT_NE(data, nullptr);

    // found is the index findFormat answers, or -1. A match needs the same format number and
    // aspect, and at least one medium bit in common. In the last case query and get part ways: the
    // format is listed under TYMED_FILE, so QueryGetData accepts it, but GetData can copy global
    // memory only.
    struct Case {
        const char* name;
        FORMATETC asked;
        int found;
        HRESULT query;
        HRESULT get;
    } cases[] = {
        {"the offered format", describe(8), 0, S_OK, S_OK},
        {"any medium bit in common", describe(8, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_FILE), 0, S_OK, S_OK},
        {"thumbnail aspect", describe(8, DVASPECT_THUMBNAIL), -1, DV_E_FORMATETC, DV_E_FORMATETC},
        {"other medium", describe(8, DVASPECT_CONTENT, TYMED_FILE), -1, DV_E_FORMATETC, DV_E_FORMATETC},
        {"format not offered", describe(2), -1, DV_E_FORMATETC, DV_E_FORMATETC},
        {"stored medium not global memory", describe(1, DVASPECT_CONTENT, TYMED_FILE), 1, S_OK, DV_E_FORMATETC},
    };
    for (Case& c : cases) {
        EXPECT_EQ(data->findFormat(c.asked), c.found) << c.name;
        EXPECT_EQ(data->QueryGetData(&c.asked), c.query) << c.name;
        STGMEDIUM got{};
        EXPECT_EQ(data->GetData(&c.asked, &got), c.get) << c.name;
        // A refused call has handed out no medium, so there is nothing to release.
        if (c.get == S_OK)
            ReleaseStgMedium(&got);
    }
    data->Release();
    GlobalFree(block);
}

// A data object offering a DIB in a block of its own.
class OneDib : public testing::Test {
protected:
    void SetUp() override
    {
        block = blockWith("abc");
        // The handle must be in the medium before create runs, because the member initialiser
        // leaves it zero.
        medium.hGlobal = block;
        data = GDataObjectWrapper::create(&format, &medium, 1);
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        // A test that releases the last reference itself sets data to null, so that it is not
        // released again here.
        if (data)
            data->Release();
        // Freed by the fixture after the data object is gone, since the object never takes
        // ownership of the block.
        GlobalFree(block);
    }

    HGLOBAL block = 0;
    FORMATETC format = describe(8);
    STGMEDIUM medium{TYMED_HGLOBAL, 0, nullptr};
    GDataObjectWrapper* data = nullptr;
};

TEST_F(OneDib, CopyThatCannotBeMadeIsOutOfMemory)
{
    STGMEDIUM got{};
    {
        // The failure lasts only as long as this object, so it is confined to the inner scope and
        // the fixture can clean up normally.
        plat::ScopedGlobalAllocFailure failing;
        EXPECT_EQ(data->GetData(&format, &got), E_OUTOFMEMORY);
        EXPECT_EQ(got.hGlobal, 0u);
    }
    EXPECT_EQ(duplicateGlobalMemory(0), 0u);
}

TEST_F(OneDib, UnsupportedCallsAnswerTheirCodes)
{
    EXPECT_EQ(data->GetDataHere(&format, &medium), DV_E_FORMATETC);
    EXPECT_EQ(data->SetData(&format, &medium, TRUE), E_NOTIMPL);
    FORMATETC canonical = format;
    // Any non-null pointer will do, it is never followed; it shows that the call clears ptd even
    // though it answers E_NOTIMPL.
    canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&canonical);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&format, &canonical), E_NOTIMPL);
    EXPECT_EQ(canonical.ptd, nullptr);
    DWORD connection = 0;
    EXPECT_EQ(data->DAdvise(&format, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);

    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC out[2];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, out, &fetched), S_FALSE);
    EXPECT_EQ(formatsOf(out, fetched), (std::vector<int>{8}));
    e->Release();

    // Its own interface and IUnknown only.
    void* p = nullptr;
    // Each successful QueryInterface adds a reference. With the one from create that makes three,
    // hence the answers 2, 1 and 0 from Release below.
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDataObject*>(data));
    EXPECT_EQ(data->QueryInterface(IID_IUnknown, &p), S_OK);
    // Set to a non-null value first, to prove that a refused interface clears the caller's
    // pointer.
    p = data;
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(data->Release(), 2u);
    EXPECT_EQ(data->Release(), 1u);
    EXPECT_EQ(data->Release(), 0u);
    // Tells TearDown that the last reference is already gone.
    data = nullptr;
}
