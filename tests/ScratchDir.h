/*
 * Ties a folder's life to an object: the constructor creates it, the destructor deletes it, and
 * copying is barred so that two objects never delete the same folder. The two helpers take full
 * paths, such as file() returns.
 */
#pragma once
// A fresh folder below the temporary folder for one test, removed with all
// it holds when the test ends; plus whole-file helpers.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "gh-test-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so it needs a writable
        // buffer, which afterwards holds the real path.
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, as a destructor must
        // not throw.
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // The names in the folder, sorted, joined by blanks.
    std::string listing() const
    {
        std::string names;
        std::vector<std::string> all;
        // Subfolders are listed by name but not entered.
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        for (const std::string& n : all)
            names += (names.empty() ? "" : " ") + n;
        return names;
    }

private:
    std::string m_path;
};

inline void writeTextFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as given; existing content is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string readTextFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
