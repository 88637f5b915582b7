// A dialog built from an arbitrary template resource: it is either built,
// with every component it names reachable, or refused with
// ExGcDialogTemplateError; the resource is read only to its own end.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "GModule.h"
#include "GcDialog.h"
#include "GcEnv.h"
#include "PlatMessage.h"
#include "PlatResource.h"
#include "VclApplication.h"
#include "VclForm.h"

namespace {

class SilentSink : public plat::MessageSink {
public:
    void show(const plat::Message&) override {}
};

TForm* g_host = nullptr;
volatile int g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    plat::setMessageSink(&sink);
    static plat::ResourceEntry entry{"FUZZ_TEMPLATE", plat::ResourceKind::RawData, nullptr, 0, 0, 0};
    static const bool ready = [] {
        initAppModule(plat::programInstance());
        plat::registerResources(getAppInstance(), &entry, 1);
        Application->Initialize();
        g_host = new TForm(nullptr);
        gcEnv().hostWindow = [] { return static_cast<TWinControl*>(g_host); };
        return true;
    }();
    (void)ready;
    // An exact copy, so that reading past the end shows under the sanitizers.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size > 0 ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = data[i];
    entry.data = bytes.get();
    entry.size = size;
    try {
        GcDialog dialog(nullptr, "FUZZ_TEMPLATE");
        int sum = 0;
        for (const auto& [name, component] : dialog.getComponentMap())
            sum += name.length() + component->getWidth();
        g_sink = sum;
    } catch (const ExGcDialogTemplateError&) {
    }
    entry.data = nullptr;
    entry.size = 0;
    return 0;
}
