/*
 * Answers questions about image formats from prototype loaders and builds a fresh loader for each
 * job. Both constructors feed a list of factories to addPrototypes(), which fills two maps under
 * the same id: m_prototypes with a live loader and m_factories with the function that made it.
 * Queries go through prototype() and report a missing format by null or false. createLoader()
 * needs both maps, because the factory gives the new object and the prototype gives its starting
 * parameters.
 */
#include "GImageLoaderPool.h"

#include "GFileName.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderBMP.h"
#include "GImageLoaderGIF.h"
#include "GImageLoaderICO.h"
#include "GImageLoaderJPG.h"
#include "GImageLoaderKVB.h"
#include "GImageLoaderLBM.h"
#include "GImageLoaderPBM.h"
#include "GImageLoaderPCD.h"
#include "GImageLoaderPCX.h"
#include "GImageLoaderPGM.h"
#include "GImageLoaderPNG.h"
#include "GImageLoaderPPM.h"
#include "GImageLoaderPSD.h"
#include "GImageLoaderQVI.h"
#include "GImageLoaderRAS.h"
#include "GImageLoaderTGA.h"
#include "GImageLoaderTIF.h"
#include "GImageLoaderWMF.h"

namespace {

// Turns a loader class into a plain function, so that the table below can hold different classes
// under one LoaderFactory type.
template <class Loader>
GImageLoader* make()
{
    return new Loader;
}

// The format loaders, in the order the prototypes are made; the map orders
// them by id whatever this order is.
const std::vector<GImageLoaderPool::LoaderFactory>& formatLoaders()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and further pools share the same table.
    static const std::vector<GImageLoaderPool::LoaderFactory> table = {
        make<GImageLoaderJPG>, make<GImageLoaderKVB>, make<GImageLoaderQVI>, make<GImageLoaderPNG>,
        make<GImageLoaderLBM>, make<GImageLoaderRAS>, make<GImageLoaderPCX>, make<GImageLoaderICO>,
        make<GImageLoaderGIF>, make<GImageLoaderBMP>, make<GImageLoaderWMF>, make<GImageLoaderTIF>,
        make<GImageLoaderTGA>, make<GImageLoaderPSD>, make<GImageLoaderPCD>, make<GImageLoaderPBM>,
        make<GImageLoaderPGM>, make<GImageLoaderPPM>,
    };
    return table;
}

}  // namespace

GImageLoaderPool::GImageLoaderPool()
{
    addPrototypes(formatLoaders());
}

GImageLoaderPool::GImageLoaderPool(const std::vector<LoaderFactory>& factories)
{
    addPrototypes(factories);
}

// Defined here rather than in the header, which only forward-declares GImageLoader: destroying the
// owned prototypes needs the complete type.
GImageLoaderPool::~GImageLoaderPool() = default;

// Runs each factory once to learn its id, since the id comes from the loader and not from the
// table. That first loader is kept as the prototype.
void GImageLoaderPool::addPrototypes(const std::vector<LoaderFactory>& factories)
{
    for (const LoaderFactory& factory : factories) {
        GImageLoader* loader = factory();
        const GImageFormat id = loader->format();
        m_prototypes.set(id, loader);
        // Must use the same id as the line above. With a repeated id both maps then hold the later
        // entry, so prototype and factory still match.
        m_factories[id] = factory;
    }
}

GImageLoader* GImageLoaderPool::createLoader(GImageFormat format) const
{
    auto factory = m_factories.find(format);
    GImageLoader* proto = m_prototypes.get(format);
    if (factory == m_factories.end() || !proto)
        return nullptr;
    GImageLoader* loader = factory->second();
    // Copied at creation, so changes made through the pool's decodeParams() or encodeParams()
    // reach loaders made afterwards, not this one.
    loader->decodeParams.assign(proto->decodeParams);
    loader->encodeParams.assign(proto->encodeParams);
    return loader;
}

GImageLoader* GImageLoaderPool::loaderForFile(const GString& path) const
{
    const GString ext = GFileName(path).getExtension();
    // A name without an extension cannot be matched, so the prototypes are not asked.
    if (ext.isEmpty())
        return nullptr;
    for (const auto& entry : m_prototypes)
        if (entry.second->handlesExtension(ext))
            return createLoader(entry.first);
    return nullptr;
}

GImage* GImageLoaderPool::newImage()
{
    return new GImage(this);
}

GImageLoader* GImageLoaderPool::prototype(GImageFormat format) const
{
    return m_prototypes.get(format);
}

bool GImageLoaderPool::hasFormat(GImageFormat format) const
{
    return m_prototypes.contains(format);
}

ImageFormatVector GImageLoaderPool::formats() const
{
    ImageFormatVector ids;
    for (const auto& entry : m_prototypes)
        ids.append(entry.first);
    return ids;
}

GParamSet* GImageLoaderPool::decodeParams(GImageFormat format) const
{
    GImageLoader* proto = prototype(format);
    // Points into the prototype, so the caller must not delete it, and it is good only while the
    // pool keeps that prototype.
    return proto ? &proto->decodeParams : nullptr;
}

GParamSet* GImageLoaderPool::encodeParams(GImageFormat format) const
{
    GImageLoader* proto = prototype(format);
    return proto ? &proto->encodeParams : nullptr;
}

bool GImageLoaderPool::formatName(GImageFormat format, GString& name) const
{
    GImageLoader* proto = prototype(format);
    name = proto ? proto->name() : GString("Unknown");
    return proto != nullptr;
}

bool GImageLoaderPool::formatExtensions(GImageFormat format, GString& extensions) const
{
    GImageLoader* proto = prototype(format);
    extensions = proto ? proto->extensions() : GString("Unknown");
    return proto != nullptr;
}

// Shared body of the yes/no queries. The return value says whether the format exists, and out
// carries the answer: a known format that cannot save gives true with out false, an unknown one
// gives false with out false.
bool GImageLoaderPool::ask(GImageFormat format, bool& out, bool (GImageLoader::*question)() const) const
{
    GImageLoader* proto = prototype(format);
    // The && keeps the member pointer from being called on a null prototype.
    out = proto && (proto->*question)();
    return proto != nullptr;
}

bool GImageLoaderPool::canLoad(GImageFormat format, bool& out) const
{
    return ask(format, out, &GImageLoader::canLoad);
}

bool GImageLoaderPool::canSave(GImageFormat format, bool& out) const
{
    return ask(format, out, &GImageLoader::canSave);
}

bool GImageLoaderPool::hasEncodeParams(GImageFormat format, bool& out) const
{
    return ask(format, out, &GImageLoader::hasEncodeParams);
}

bool GImageLoaderPool::supportsLayers(GImageFormat format, bool& out) const
{
    return ask(format, out, &GImageLoader::supportsLayers);
}

bool GImageLoaderPool::isStreamLoader(GImageFormat format, bool& out) const
{
    GImageLoader* proto = prototype(format);
    // Does not go through ask(), which would set out to false for an unknown format.
    if (proto)
        out = proto->isStreamLoader();
    return proto != nullptr;
}
