// The entry point of a fuzz target in the ordinary build: runs the target's
// LLVMFuzzerTestOneInput over every file named on the command line, and over
// every regular file of every folder named (in name order), without libFuzzer.
// Each input is handed over in a heap block of exactly its size, so a read
// past the end shows under the sanitizers as it does under the fuzzer.
//
// Exit code 0 when every input ran; 1 when a file cannot be read or no input
// was found at all (a target without a seed corpus is a mistake); a fault in
// the target ends the program the way it would end the fuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as in libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool readInput(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool runOne(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    if (!readInput(path, bytes)) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
        return false;
    }
    // malloc(0) may answer null; the target then gets a valid pointer anyway.
    std::unique_ptr<uint8_t, decltype(&std::free)> block(
        static_cast<uint8_t*>(std::malloc(std::max<std::size_t>(bytes.size(), 1))), &std::free);
    if (!block) {
        std::fprintf(stderr, "fuzz replay: no memory for %s\n", path.c_str());
        return false;
    }
    if (!bytes.empty())
        std::memcpy(block.get(), bytes.data(), bytes.size());
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(block.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file(ec))
                    files.push_back(entry.path());
            if (ec) {
                std::fprintf(stderr, "fuzz replay: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz replay: no inputs (usage: %s FILE|FOLDER...)\n", argc > 0 ? argv[0] : "replay");
        return 1;
    }
    for (const auto& path : inputs)
        if (!runOne(path))
            return 1;
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
