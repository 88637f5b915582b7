#pragma once
// The data object that a drag hands to its targets, and its format
// enumerator. The data object lends the blocks it was made with: it never
// frees them, and GetData hands every receiver its own copy, which the
// receiver frees (ReleaseStgMedium).

#include <vector>

#include "GComObject.h"
#include "PlatDataObject.h"

class CEnumFormatEtc : public GComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    // Copies the descriptions, target devices included; null when memory runs out.
    static CEnumFormatEtc* create(const FORMATETC* formats, ULONG count, ULONG position = 0);

    // The caller owns the target devices of the descriptions it gets.
    HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** out) override;

private:
    CEnumFormatEtc() = default;
    ~CEnumFormatEtc() override;

    ULONG m_position = 0;
    std::vector<FORMATETC> m_formats;
};

// A new enumerator over copies of the descriptions; E_INVALIDARG for none or
// a null pointer, E_OUTOFMEMORY when it cannot be made.
HRESULT createFormatEnumerator(UINT count, const FORMATETC* formats, IEnumFORMATETC** out);

// A new fixed block with a copy of the block's bytes; 0 when the block cannot
// be read or the copy cannot be made.
HGLOBAL duplicateGlobalMemory(HGLOBAL block);

class GDataObjectWrapper : public GComObject<IDataObject, IID_IDataObject> {
public:
    // Copies both arrays (the blocks stay the caller's); null when memory runs out.
    static GDataObjectWrapper* create(const FORMATETC* formats, const STGMEDIUM* media, int count);

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override;

    // The first entry whose tymed shares a bit with the asked one and whose
    // format and aspect are the asked ones; -1 when none.
    int findFormat(const FORMATETC& format) const;

private:
    GDataObjectWrapper() = default;

    std::vector<FORMATETC> m_formats;
    std::vector<STGMEDIUM> m_media;
};
