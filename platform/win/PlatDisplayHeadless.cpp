// The headless display: the desktop image is only read back (screenshots,
// GetDC(NULL)); input comes from plat::postInput alone.

#include "PlatDisplay.h"

namespace plat {
namespace {

class HeadlessDisplay : public DisplayBackend {
public:
    bool screenSize(int32_t&, int32_t&) override { return false; }
    void present(const uint32_t*, int32_t, int32_t, const std::vector<DisplayRect>&, const DisplayRect&) override {}
    void watchEvents(EventLoop&, DisplayEvents&) override {}
    void setCursor(uint32_t) override {}
    void setTitle(const std::string&) override {}
    void grabHotKey(uint32_t, uint32_t) override {}
    void ungrabHotKey(uint32_t, uint32_t) override {}
    void close() override {}
};

}  // namespace

std::unique_ptr<DisplayBackend> makeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace plat
