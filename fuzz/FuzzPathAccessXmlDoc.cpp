// PathAccessXmlDoc over arbitrary text: parsing either builds a document or
// throws ExPathAccessXmlDoc, and reading by path never fails otherwise. The
// input is "path NUL xml"; without a NUL it is all XML and fixed paths are read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "GString.h"
#include "PathAccessXmlDoc.h"
#include "PlatMessage.h"

namespace {

class SilentSink : public plat::MessageSink {
public:
    void show(const plat::Message&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    plat::setMessageSink(&sink);

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string path = nul == std::string::npos ? std::string() : input.substr(0, nul);
    std::string xml = nul == std::string::npos ? input : input.substr(nul + 1);
    try {
        PathAccessXmlDoc doc(xml.c_str());
        const char* paths[] = {path.c_str(), "a", "a:b", "a:b.c", "a:b:c", "a.b.c", ":", "a::", "."};
        for (const char* p : paths) {
            GString value;
            int n = 0;
            bool b = false;
            doc.getValue(p, value, "default");
            doc.getInt(p, n, 7);
            doc.getBool(p, b, true);
        }
    } catch (const ExPathAccessXmlDoc&) {
    }
    return 0;
}
