#pragma once
// What the batch tests share: the effect library's service and an effect's
// record as the batch dialog makes it.

#include <memory>

#include "BatchActions.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "EffectSrv.h"
#include "FxTable.h"

namespace batchtest {

inline GH::EffectSrv makeService()
{
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    return GH::EffectSrv("/", rows, count);
}

inline BatchActionRecord effectRecord(GH::EffectSrv& srv, EffectId id)
{
    std::unique_ptr<GH::Effect> effect(srv.createEffect(id, -1));
    const EffectParamTable* table = effect->paramTable();
    return BatchActionRecord::fromParamTable(table->data(), table->size());
}

}  // namespace batchtest
