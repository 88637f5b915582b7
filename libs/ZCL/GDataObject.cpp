/*
 * Implements the COM side of a data transfer: an object that offers a list of formats with their
 * media, and an enumerator over such a list. A request is matched by findFormat, and the block at
 * the same index is then copied for the receiver. The enumerator owns deep copies of the
 * descriptions, so it can outlive the data object it came from. Both classes start with one
 * reference, which their create functions also release to dispose of a half-built object.
 */
#include "GDataObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A copy of a target device from the task allocator; null for none or when
// memory runs out (ok tells the two apart).
DVTARGETDEVICE* duplicateTargetDevice(const DVTARGETDEVICE* device, bool& ok)
{
    ok = true;
    if (!device)
        return nullptr;
    // tdSize covers the whole record; never allocate less than its header.
    std::size_t size = std::max<std::size_t>(device->tdSize, sizeof(DVTARGETDEVICE));
    auto* copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(size));
    if (!copy) {
        ok = false;
        return nullptr;
    }
    std::memset(copy, 0, size);
    // Only tdSize bytes are read from the source; if that is less than the header, the rest of the
    // copy stays zero.
    std::memcpy(copy, device, device->tdSize);
    return copy;
}

// Copies count descriptions with their own target devices; false (with
// nothing left allocated) when memory runs out.
bool copyFormats(FORMATETC* to, const FORMATETC* from, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        bool ok = true;
        // The plain copy still carries the source's device pointer, which the next line replaces
        // with an owned one or null.
        to[i] = from[i];
        to[i].ptd = duplicateTargetDevice(from[i].ptd, ok);
        if (!ok) {
            // Entry i got no device, so only the entries before it have something to free. Their
            // pointers are left in the array, and the caller must not free them again.
            for (ULONG j = 0; j < i; ++j)
                CoTaskMemFree(to[j].ptd);
            return false;
        }
    }
    return true;
}

}  // namespace

CEnumFormatEtc* CEnumFormatEtc::create(const FORMATETC* formats, ULONG count, ULONG position)
{
    CEnumFormatEtc* enumerator = new (std::nothrow) CEnumFormatEtc;
    if (!enumerator)
        return nullptr;
    try {
        enumerator->m_formats.resize(count);
    } catch (const std::bad_alloc&) {
        enumerator->Release();
        return nullptr;
    }
    if (!copyFormats(enumerator->m_formats.data(), formats, count)) {
        // The entries may still hold pointers that copyFormats has freed; emptying the list keeps
        // the destructor from freeing them a second time.
        enumerator->m_formats.clear();
        enumerator->Release();
        return nullptr;
    }
    // The position never exceeds the count, which keeps the subtraction in Next from wrapping.
    enumerator->m_position = std::min(position, count);
    return enumerator;
}

CEnumFormatEtc::~CEnumFormatEtc()
{
    for (FORMATETC& format : m_formats)
        CoTaskMemFree(format.ptd);
}

// Hands out up to count descriptions and advances past them. With 3 formats at position 2, asking
// for 5 copies 1, sets fetched to 1 and returns S_FALSE. When memory runs out the position stays
// where it was.
HRESULT CEnumFormatEtc::Next(ULONG count, FORMATETC* out, ULONG* fetched)
{
    if (count == 0 || !out)
        return E_INVALIDARG;
    ULONG available = static_cast<ULONG>(m_formats.size()) - m_position;
    ULONG copied = std::min(count, available);
    if (!copyFormats(out, m_formats.data() + m_position, copied)) {
        if (fetched)
            *fetched = 0;
        return E_OUTOFMEMORY;
    }
    m_position += copied;
    if (fetched)
        *fetched = copied;
    return copied < count ? S_FALSE : S_OK;
}

// Skipping exactly to the end is still S_OK. From position 1 of 3, a count of 5 wants 6, stops at
// 3 and returns S_FALSE.
HRESULT CEnumFormatEtc::Skip(ULONG count)
{
    // 64 bits so that a huge count cannot wrap the position around; a
    // position past the end enumerates nothing, so it stops at the end.
    uint64_t wanted = uint64_t{m_position} + count;
    m_position = static_cast<ULONG>(std::min<uint64_t>(wanted, m_formats.size()));
    return wanted > m_formats.size() ? S_FALSE : S_OK;
}

HRESULT CEnumFormatEtc::Reset()
{
    m_position = 0;
    return S_OK;
}

// The clone starts at the current position with its own copies, and from then on the two move
// independently.
HRESULT CEnumFormatEtc::Clone(IEnumFORMATETC** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = create(m_formats.data(), static_cast<ULONG>(m_formats.size()), m_position);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT createFormatEnumerator(UINT count, const FORMATETC* formats, IEnumFORMATETC** out)
{
    if (count == 0 || !formats || !out)
        return E_INVALIDARG;
    *out = CEnumFormatEtc::create(formats, count);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HGLOBAL duplicateGlobalMemory(HGLOBAL block)
{
    // GlobalSize reports the allocated size, which can exceed what was asked for at allocation, so
    // the copy may carry extra bytes at its end.
    SIZE_T size = GlobalSize(block);
    const void* from = GlobalLock(block);
    if (!from)
        return 0;
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED, size);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    } else if (copy) {
        GlobalFree(copy);
        copy = 0;
    }
    // Balances the lock on the source whether or not the copy was made.
    GlobalUnlock(block);
    return copy;
}

// The arrays run in parallel: entry i of formats describes entry i of media. Only the records are
// copied, so the blocks and target devices they point to must stay valid as long as the object is
// in use.
GDataObjectWrapper* GDataObjectWrapper::create(const FORMATETC* formats, const STGMEDIUM* media, int count)
{
    if (count < 0 || (count > 0 && (!formats || !media)))
        return nullptr;
    GDataObjectWrapper* object = new (std::nothrow) GDataObjectWrapper;
    if (!object)
        return nullptr;
    try {
        object->m_formats.assign(formats, formats + count);
        object->m_media.assign(media, media + count);
    } catch (const std::bad_alloc&) {
        object->Release();
        return nullptr;
    }
    return object;
}

int GDataObjectWrapper::findFormat(const FORMATETC& format) const
{
    for (std::size_t i = 0; i < m_formats.size(); ++i) {
        const FORMATETC& stored = m_formats[i];
        // tymed is a bit mask, so a request for TYMED_HGLOBAL or TYMED_ISTREAM together matches an
        // entry offering just TYMED_HGLOBAL. lindex and the target device are not compared.
        if ((stored.tymed & format.tymed) && stored.cfFormat == format.cfFormat &&
            stored.dwAspect == format.dwAspect)
            return static_cast<int>(i);
    }
    return -1;
}

HRESULT GDataObjectWrapper::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_INVALIDARG;
    int i = findFormat(*format);
    if (i < 0)
        return DV_E_FORMATETC;
    const STGMEDIUM& stored = m_media[static_cast<std::size_t>(i)];
    medium->tymed = stored.tymed;
    medium->hGlobal = 0;
    // With no release object set, ReleaseStgMedium frees the block itself, which fits a copy owned
    // by the receiver.
    medium->pUnkForRelease = nullptr;
    // The match was made on the description; the medium itself must also be global memory, the
    // only kind copied here.
    if (stored.tymed != TYMED_HGLOBAL)
        return DV_E_FORMATETC;
    medium->hGlobal = duplicateGlobalMemory(stored.hGlobal);
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT GDataObjectWrapper::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return DV_E_FORMATETC;
}

// Checks the descriptions only, so GetData can still fail on the medium or for lack of memory.
HRESULT GDataObjectWrapper::QueryGetData(FORMATETC* format)
{
    return format && findFormat(*format) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT GDataObjectWrapper::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    if (out)
        out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT GDataObjectWrapper::SetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT GDataObjectWrapper::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    // Only formats to be read are listed, in keeping with SetData, which accepts nothing.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // An object without formats yields E_INVALIDARG, because a count of 0 is refused there.
    return createFormatEnumerator(static_cast<UINT>(m_formats.size()), m_formats.data(), out);
}

HRESULT GDataObjectWrapper::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT GDataObjectWrapper::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT GDataObjectWrapper::EnumDAdvise(IEnumSTATDATA**)
{
    return OLE_E_ADVISENOTSUPPORTED;
}
