/*
 * Tests the shell layer declared by the Plat headers: item lists, folder browsing, file
 * information, file operations and program starts. The folder tests build a small tree in a
 * scratch directory, point the environment at it, and go from a path through the desktop folder to
 * a bound folder, whose answers are compared with hand-made item lists or with std::filesystem.
 * References come from outside the tested code where that is possible: the directory listing,
 * Python's quoting, or file contents read back. Memory and interfaces follow COM habits, so item
 * lists are freed and folders released by whoever received them. The environment has to be in
 * place before the first shell call of a test, which is why constructors and scoped objects set
 * it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../support/ScratchDir.h"
#include "PlatShellFolder.h"
#include "PlatBitmap.h"
#include "PlatGdi.h"
#include "PlatDialog.h"
#include "PlatModal.h"
#include "PlatProcess.h"
#include "PlatShellExecute.h"
#include "PlatShellInfo.h"
#include "PlatShellOperation.h"
#include "PlatWindow.h"

namespace fs = std::filesystem;

namespace {

// A home folder with a desktop below it, and a folder of awkward names.
class PlatShellFixture : public ::testing::Test {
protected:
    // The environment entries are built from m_dir.path(), which works because m_dir is declared,
    // and so constructed, before them. Each file holds one letter, so a later read can tell which
    // source a copy came from. The link has a relative target, which resolves against the folder
    // that holds the link.
    PlatShellFixture()
        : m_home("HOME", m_dir.path() + "/home"), m_desktopEnv("XDG_DESKTOP_DIR", m_dir.path() + "/home/Schreibtisch")
    {
        fs::create_directories(m_dir.path() + "/home/Schreibtisch/Projekt");
        m_dir.write("home/Schreibtisch/notiz.txt", "n");
        m_folder = m_dir.path() + "/Bilder mit Ümlaut";
        fs::create_directories(m_folder + "/Unterordner/tief");
        fs::create_directories(m_folder + "/.versteckt");
        m_dir.write("Bilder mit Ümlaut/Urlaub am See.jpg", "j");
        m_dir.write("Bilder mit Ümlaut/Grüße.PNG", "p");
        m_dir.write("Bilder mit Ümlaut/.dotfile", "d");
        m_dir.write("Bilder mit Ümlaut/liesmich.txt", "t");
        m_dir.write("Bilder mit Ümlaut/rohdaten.raw", "r");
        m_dir.write("Bilder mit Ümlaut/ohne", "o");
        ::symlink("Unterordner", (m_folder + "/verknüpfung").c_str());
    }

    // The body runs before the members are destroyed, so the desktop is released while the scratch
    // directory and the environment entries still exist. The pointer stays null in tests that
    // never asked for the desktop.
    ~PlatShellFixture() override
    {
        if (m_desktop)
            m_desktop->Release();
    }

    // The desktop is fetched on first use and kept. The fixture owns this one reference, so
    // callers must not release what they get here. EXPECT is used because ASSERT returns without a
    // value and can't stand in a function that returns a pointer.
    IShellFolder* desktop()
    {
        if (!m_desktop) {
            EXPECT_EQ(SHGetDesktopFolder(&m_desktop), S_OK);
        }
        return m_desktop;
    }

    // The folder of an absolute path, through the desktop.
    IShellFolder* bind(const std::string& path)
    {
        // A path that can't be parsed ends as a null folder with no failure recorded here, so
        // callers assert on the result themselves.
        LPITEMIDLIST pidl = parse(path);
        if (!pidl)
            return nullptr;
        void* out = nullptr;
        // The folder handed back carries a reference that the caller has to release. The item list
        // is needed for this call only and is freed right after it.
        EXPECT_EQ(desktop()->BindToObject(pidl, nullptr, IID_IShellFolder, &out), S_OK) << path;
        ILFree(pidl);
        return static_cast<IShellFolder*>(out);
    }

    // Returns null for a refused path without failing the test, so the same helper serves tests
    // that expect a refusal. A list that does come back belongs to the caller, who frees it with
    // ILFree.
    LPITEMIDLIST parse(const std::string& path)
    {
        const std::u16string wide = plat::utf8ToUtf16(path);
        LPITEMIDLIST pidl = nullptr;
        ULONG eaten = 0;
        if (desktop()->ParseDisplayName(0, nullptr, wide.c_str(), &eaten, &pidl, nullptr) != S_OK)
            return nullptr;
        // The count is in UTF-16 units, not bytes: "Ü" is two bytes in the path but one unit in
        // the wide text, so comparing with path.size() would fail for the folder used here.
        EXPECT_EQ(eaten, wide.size());
        return pidl;
    }

    // The order of these members matters. The directory comes first because the two environment
    // entries take their values from its path, and it is destroyed last, after they have gone.
    ghtest::ScratchDir m_dir;
    ghtest::ScopedEnv m_home;
    ghtest::ScopedEnv m_desktopEnv;
    std::string m_folder;
    IShellFolder* m_desktop = nullptr;
};

// Asks for the name and turns whichever STRRET form comes back into plain text, so callers compare
// strings without caring about the form. Both failures give "<error>", a text none of the expected
// names equals.
std::string nameOf(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, UINT* kind = nullptr)
{
    STRRET ret{};
    if (folder->GetDisplayNameOf(item, flags, &ret) != S_OK)
        return "<error>";
    // The form is noted before the conversion. If GetDisplayNameOf fails, the caller's variable
    // keeps its old value.
    if (kind)
        *kind = ret.uType;
    char buffer[MAX_PATH];
    // The item is passed along because the offset form holds no text of its own, only a position
    // inside the item.
    if (StrRetToBufA(&ret, item, buffer, sizeof buffer) != S_OK)
        return "<error>";
    return buffer;
}

struct Listed {
    std::string name;
    ULONG attributes = 0;
};

// Collects name and attributes item by item, in the order the enumerator gives them. The order is
// kept on purpose, since callers compare it. If no enumerator comes back, the failure is recorded
// and the result is empty.
std::vector<Listed> listAll(IShellFolder* folder, DWORD flags)
{
    std::vector<Listed> out;
    IEnumIDList* list = nullptr;
    EXPECT_EQ(folder->EnumObjects(0, flags, &list), S_OK);
    if (!list)
        return out;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // One item is requested per call, so any answer but S_OK with one item fetched ends the loop.
    while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        Listed entry;
        entry.name = nameOf(folder, item, SHGDN_NORMAL);
        // The attribute value is both question and answer: the bits set on entry are the ones
        // asked for, so setting all of them requests everything.
        entry.attributes = 0xFFFFFFFF;
        LPCITEMIDLIST items[] = {item};
        EXPECT_EQ(folder->GetAttributesOf(1, items, &entry.attributes), S_OK) << entry.name;
        out.push_back(entry);
        ILFree(item);
    }
    list->Release();
    return out;
}

// The bytes of a PIDL made by hand from names, as the format lays it out.
std::vector<BYTE> pidlBytes(const std::vector<std::string>& names)
{
    std::vector<BYTE> bytes;
    for (const std::string& name : names) {
        // The size counts the two size bytes, the text and its closing NUL. For "eins" that is 4 +
        // 3 = 7, stored low byte first as 7, 0, followed by the four letters and a zero.
        const std::size_t cb = name.size() + 3;
        bytes.push_back(BYTE(cb & 0xFF));
        bytes.push_back(BYTE(cb >> 8));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    // A size of zero ends the list. With no names these two bytes are the whole list, which is how
    // the desktop itself is written.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Only a view of the vector's memory, so the vector has to outlive the pointer, and the result
// must not go to ILFree. A temporary vector will do only within the one expression that uses it.
LPCITEMIDLIST asPidl(const std::vector<BYTE>& bytes)
{
    return reinterpret_cast<LPCITEMIDLIST>(bytes.data());
}

}  // namespace

// With four-letter names each item takes 7 bytes, so the list of two has 16 bytes, the list of one
// has 9, and the combined list 23: the first terminator must disappear, or the size would be 25.
TEST(PlatShell, PidlHelpersCombineCloneAndCompare)
{
    const std::vector<BYTE> a = pidlBytes({"eins", "zwei"});
    const std::vector<BYTE> b = pidlBytes({"drei"});
    const std::vector<BYTE> ab = pidlBytes({"eins", "zwei", "drei"});
    const std::vector<BYTE> empty = pidlBytes({});

    EXPECT_EQ(ILGetSize(asPidl(a)), a.size());
    // An empty list still has its two-byte terminator, while a null pointer has no bytes at all.
    // The helpers keep these two apart.
    EXPECT_EQ(ILGetSize(asPidl(empty)), 2u);
    EXPECT_EQ(ILGetSize(nullptr), 0u);

    LPITEMIDLIST combined = ILCombine(asPidl(a), asPidl(b));
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(ILGetSize(combined), ab.size());
    EXPECT_TRUE(ILIsEqual(combined, asPidl(ab)));
    EXPECT_FALSE(ILIsEqual(combined, asPidl(a)));

    LPITEMIDLIST clone = ILClone(combined);
    EXPECT_TRUE(ILIsEqual(clone, combined));
    // The clone must be a block of its own, since both lists are freed separately below.
    EXPECT_NE(clone, combined);

    // Either side may be missing.
    LPITEMIDLIST onlySecond = ILCombine(nullptr, asPidl(b));
    LPITEMIDLIST onlyFirst = ILCombine(asPidl(a), nullptr);
    EXPECT_TRUE(ILIsEqual(onlySecond, asPidl(b)));
    EXPECT_TRUE(ILIsEqual(onlyFirst, asPidl(a)));
    // With neither side given there is nothing to combine, and the answer is null rather than an
    // empty list.
    EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);

    // Walking the items.
    LPCITEMIDLIST second = ILNext(asPidl(ab));
    ASSERT_NE(second, nullptr);
    // Adding 2 steps over the size bytes to the text, which can be read as a C string because of
    // its closing NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second) + 2), "zwei");
    EXPECT_EQ(ILNext(asPidl(empty)), nullptr);

    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The clone is measured and freed through the shell allocator, while the other lists go
    // through ILFree. This holds only if the list helpers take their memory from that same
    // allocator.
    EXPECT_EQ(malloc->GetSize(clone), ab.size());
    for (LPITEMIDLIST p : {combined, onlySecond, onlyFirst})
        ILFree(p);
    malloc->Free(clone);
    malloc->Release();
}

// Follows one block through growth and shrinking. Growing from 10 to 4000 bytes may move it, so
// the pointer is replaced each time and the first ten characters are compared afterwards.
TEST(PlatShell, AllocatorKeepsSizesAndContentThroughRealloc)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    void* other = nullptr;
    EXPECT_EQ(malloc->QueryInterface(IID_IMalloc, &other), S_OK);
    EXPECT_EQ(other, malloc);

    auto* block = static_cast<char*>(malloc->Alloc(10));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789", 10);
    EXPECT_EQ(malloc->GetSize(block), 10u);
    block = static_cast<char*>(malloc->Realloc(block, 4000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(malloc->GetSize(block), 4000u);
    EXPECT_EQ(std::string(block, 10), "0123456789");
    block = static_cast<char*>(malloc->Realloc(block, 3));
    // After shrinking to 3 bytes only that many characters may be read; the rest no longer belongs
    // to the block.
    EXPECT_EQ(std::string(block, 3), "012");
    // For a null block the size is the largest value of the type, so it can't be confused with the
    // size of a real block, not even an empty one.
    EXPECT_EQ(malloc->GetSize(nullptr), static_cast<std::size_t>(-1));
    malloc->Free(block);
    // The task allocator frees what the shell allocator made, and back.
    void* task = CoTaskMemAlloc(7);
    EXPECT_EQ(malloc->GetSize(task), 7u);
    malloc->Free(task);
    malloc->Release();
}

// Checks the enumeration under four filter settings against what std::filesystem finds in the same
// folder, and checks folder, hidden and file system bits for each item listed.
TEST_F(PlatShellFixture, EnumerationMatchesTheFolderListing)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);

    // The folder as the file system lists it, told apart independently.
    std::map<std::string, bool> expected;  // name -> is a folder
    for (const auto& entry : fs::directory_iterator(m_folder))
        expected[entry.path().filename().string()] = fs::is_directory(entry.path());

    struct Case {
        DWORD flags;
        bool hidden, folders, others;
    };
    const Case cases[] = {
        {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, true, true, true},
        {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, false, true, true},
        {SHCONTF_FOLDERS, false, true, false},
        {SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, true, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> want;
        // An item is wanted if it passes the hidden filter and the filter for its kind. With
        // SHCONTF_FOLDERS alone, "Unterordner" and the link remain: ".versteckt" is a folder too
        // but drops out because hidden items weren't requested.
        for (const auto& [name, isFolder] : expected)
            if ((c.hidden || name[0] != '.') && (isFolder ? c.folders : c.others))
                want.push_back(name);
        std::vector<std::string> got;
        for (const Listed& item : listAll(folder, c.flags)) {
            got.push_back(item.name);
            EXPECT_EQ((item.attributes & SFGAO_FOLDER) != 0, expected[item.name]) << item.name;
            EXPECT_EQ((item.attributes & SFGAO_HIDDEN) != 0, item.name[0] == '.') << item.name;
            EXPECT_TRUE(item.attributes & SFGAO_FILESYSTEM) << item.name;
        }
        // Only the wanted names are sorted. The folder must therefore deliver byte order by
        // itself, with folders and files mixed: "Urlaub am See.jpg" comes before "liesmich.txt"
        // because capitals sort before small letters.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "flags " << c.flags;
    }
    folder->Release();
}

// Compares complete attribute values, so a bit too many fails just like a missing one.
// "Unterordner" has a subfolder because it holds "tief", ".versteckt" is empty and has none, and
// the link reports its target's folder bits plus the link bit.
TEST_F(PlatShellFixture, AttributesTellFoldersLinksAndSubfolders)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    struct Case {
        const char* name;
        ULONG attributes;
    };
    const ULONG fsFolder = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
    const Case cases[] = {
        {"Unterordner", fsFolder | SFGAO_HASSUBFOLDER},
        {".versteckt", fsFolder | SFGAO_HIDDEN},
        {"verknüpfung", fsFolder | SFGAO_HASSUBFOLDER | SFGAO_LINK},
        {"Urlaub am See.jpg", SFGAO_FILESYSTEM},
        {".dotfile", SFGAO_FILESYSTEM | SFGAO_HIDDEN},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> item = pidlBytes({c.name});
        LPCITEMIDLIST items[] = {asPidl(item)};
        ULONG attributes = 0xFFFFFFFF;
        ASSERT_EQ(folder->GetAttributesOf(1, items, &attributes), S_OK) << c.name;
        EXPECT_EQ(attributes, c.attributes) << c.name;
        // The mask on entry limits the answer.
        attributes = SFGAO_FOLDER;
        // The return value is not looked at here; what counts is that no bit outside the mask
        // appears. A file must answer 0 to a question about the folder bit alone.
        folder->GetAttributesOf(1, items, &attributes);
        EXPECT_EQ(attributes, c.attributes & SFGAO_FOLDER) << c.name;
    }
    // Several items: what all of them have.
    const std::vector<BYTE> a = pidlBytes({"Unterordner"});
    const std::vector<BYTE> b = pidlBytes({"liesmich.txt"});
    LPCITEMIDLIST both[] = {asPidl(a), asPidl(b)};
    ULONG attributes = 0xFFFFFFFF;
    // For several items the bits are combined with AND. The folder brings four bits and the text
    // file only SFGAO_FILESYSTEM, so that one bit is left.
    EXPECT_EQ(folder->GetAttributesOf(2, both, &attributes), S_OK);
    EXPECT_EQ(attributes, SFGAO_FILESYSTEM);

    const std::vector<BYTE> missing = pidlBytes({"gibt es nicht"});
    LPCITEMIDLIST gone[] = {asPidl(missing)};
    attributes = 0xFFFFFFFF;
    // Failure codes of these calls are negative, so the check accepts whichever failure is chosen
    // for a missing item.
    EXPECT_LT(folder->GetAttributesOf(1, gone, &attributes), 0);
    folder->Release();
}

// The item bytes come from the caller, so each method that reads them has to check them itself.
// The test puts every bad list to three methods in turn: attributes, binding and display name.
TEST_F(PlatShellFixture, MalformedListsAreRefused)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    const std::vector<std::vector<BYTE>> bad = {
        {3, 0, 0, 0, 0},                     // an item without a name
        {5, 0, 'a', 'b', 'c', 0, 0},         // no closing NUL in the item
        pidlBytes({".."}),                   // leaving the folder
        pidlBytes({"a/b"}),                  // a path in one item
        pidlBytes({"."}),
    };
    for (const std::vector<BYTE>& bytes : bad) {
        LPCITEMIDLIST items[] = {asPidl(bytes)};
        ULONG attributes = 0xFFFFFFFF;
        EXPECT_LT(folder->GetAttributesOf(1, items, &attributes), 0);
        void* out = nullptr;
        EXPECT_LT(folder->BindToObject(asPidl(bytes), nullptr, IID_IShellFolder, &out), 0);
        // The output has to stay null after a refusal, or a caller that releases non-null results
        // would use a pointer that was never given to it.
        EXPECT_EQ(out, nullptr);
        STRRET ret{};
        EXPECT_LT(folder->GetDisplayNameOf(asPidl(bytes), SHGDN_NORMAL, &ret), 0);
    }
    folder->Release();
}

// The flags decide in which form the name travels: as an offset into the item, in the buffer
// inside STRRET, or as wide text. The test pins the form as well as the text, with names that hold
// blanks and umlauts.
TEST_F(PlatShellFixture, TheThreeNameKindsReadBackTheSameName)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    for (const char* name : {"Urlaub am See.jpg", "Grüße.PNG", "Unterordner"}) {
        const std::vector<BYTE> item = pidlBytes({name});
        struct Case {
            DWORD flags;
            UINT kind;
        };
        const Case cases[] = {
            {SHGDN_NORMAL, STRRET_OFFSET},
            {SHGDN_INFOLDER, STRRET_CSTR},
            {SHGDN_INFOLDER | SHGDN_FORPARSING, STRRET_WSTR},
        };
        for (const Case& c : cases) {
            // 99 is none of the three forms, so a lookup that failed before setting the form can't
            // pass by accident.
            UINT kind = 99;
            EXPECT_EQ(nameOf(folder, asPidl(item), c.flags, &kind), name) << c.flags;
            EXPECT_EQ(kind, c.kind) << name;
        }
        // Without SHGDN_INFOLDER the parsing name is the full path, not just the name within the
        // folder.
        EXPECT_EQ(nameOf(folder, asPidl(item), SHGDN_FORPARSING), m_folder + "/" + name);
    }
    folder->Release();
}

// Turns paths into item lists and back. The link has to come back as the link's own path, so
// parsing must not replace it with its target.
TEST_F(PlatShellFixture, ParsedPathsGiveThemselvesBack)
{
    const std::vector<std::string> paths = {
        "/",
        m_folder,
        m_folder + "/Urlaub am See.jpg",
        m_folder + "/Grüße.PNG",
        m_folder + "/Unterordner/tief",
        m_folder + "/verknüpfung",
    };
    for (const std::string& path : paths) {
        LPITEMIDLIST pidl = parse(path);
        ASSERT_NE(pidl, nullptr) << path;
        char back[MAX_PATH];
        EXPECT_TRUE(SHGetPathFromIDList(pidl, back)) << path;
        EXPECT_EQ(std::string(back), path);
        ILFree(pidl);
    }
    // A trailing slash, "." and repeated slashes are read away.
    LPITEMIDLIST pidl = parse(m_folder + "//./Unterordner/");
    ASSERT_NE(pidl, nullptr);
    char back[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(pidl, back));
    EXPECT_EQ(std::string(back), m_folder + "/Unterordner");
    ILFree(pidl);

    // Missing items and climbing out are refused; nothing is answered.
    for (const std::string& bad : {m_folder + "/fehlt.jpg", m_folder + "/../x", std::string()}) {
        LPITEMIDLIST none = nullptr;
        const std::u16string wide = plat::utf8ToUtf16(bad);
        // The consumed count and the attributes are optional; both are passed as null here.
        EXPECT_LT(desktop()->ParseDisplayName(0, nullptr, wide.c_str(), nullptr, &none, nullptr), 0) << bad;
        EXPECT_EQ(none, nullptr);
    }
}

// Paths whose letter case differs from the disk must still be found, one component at a time. Two
// files that differ only in case are added, to settle which of them wins.
TEST_F(PlatShellFixture, LowerCasedPathsFindTheirFiles)
{
    m_dir.write("Bilder mit Ümlaut/Unterordner/Zwei.JPG", "2");
    m_dir.write("Bilder mit Ümlaut/Unterordner/zwei.jpg", "z");
    struct Case {
        std::string given;
        std::string found;
    };
    // Only ASCII letters change case, as the stored paths have them.
    const Case cases[] = {
        {m_dir.path() + "/bilder mit Ümlaut/urlaub am see.jpg", m_folder + "/Urlaub am See.jpg"},
        {m_dir.path() + "/BILDER MIT Ümlaut/UNTERORDNER", m_folder + "/Unterordner"},
        {m_folder + "/unterordner/zwei.jpg", m_folder + "/Unterordner/zwei.jpg"},  // the exact name first
        {m_folder + "/unterordner/ZWEI.jpg", m_folder + "/Unterordner/Zwei.JPG"},  // else the first by bytes
    };
    // "zwei.jpg" exists exactly and is taken. "ZWEI.jpg" matches both files only when case is
    // ignored, so byte order decides, and "Zwei.JPG" wins because "Z" sorts before "z".
    for (const Case& c : cases) {
        LPITEMIDLIST pidl = parse(c.given);
        ASSERT_NE(pidl, nullptr) << c.given;
        char path[MAX_PATH];
        EXPECT_TRUE(SHGetPathFromIDList(pidl, path));
        EXPECT_EQ(std::string(path), c.found);
        ILFree(pidl);
    }
    // The folder's name has a capital "Ü", and the small one is a different character outside
    // ASCII, so this path must not be found.
    EXPECT_EQ(parse(m_dir.path() + "/bilder mit ümlaut"), nullptr);

    // A file name in a bound folder, as the albums resolve their paths.
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    const std::u16string name = u"grÜße.png";
    LPITEMIDLIST item = nullptr;
    // Fails on the "Ü" in the middle, although the ASCII letters alone would match "Grüße.PNG".
    EXPECT_LT(folder->ParseDisplayName(0, nullptr, name.c_str(), nullptr, &item, nullptr), 0);
    const std::u16string ascii = plat::utf8ToUtf16("GRüßE.PNG");
    // Asks about two bits in the same call. Only the file system bit may come back, since the item
    // is a file. The name read from the item is then the stored spelling, not the one given.
    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    ASSERT_EQ(folder->ParseDisplayName(0, nullptr, ascii.c_str(), nullptr, &item, &attributes), S_OK);
    EXPECT_EQ(attributes, SFGAO_FILESYSTEM);
    EXPECT_EQ(nameOf(folder, item, SHGDN_NORMAL), "Grüße.PNG");
    ILFree(item);
    folder->Release();
}

// Binding with a one-item list leads from a folder to its child, and the child's listing proves
// that the right folder was reached.
TEST_F(PlatShellFixture, BindingGivesTheSubfolderAndRefusesFiles)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    const std::vector<BYTE> sub = pidlBytes({"Unterordner"});
    void* out = nullptr;
    ASSERT_EQ(folder->BindToObject(asPidl(sub), nullptr, IID_IShellFolder, &out), S_OK);
    auto* subFolder = static_cast<IShellFolder*>(out);
    const std::vector<Listed> items = listAll(subFolder, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "tief");
    subFolder->Release();

    const std::vector<BYTE> file = pidlBytes({"liesmich.txt"});
    out = nullptr;
    EXPECT_LT(folder->BindToObject(asPidl(file), nullptr, IID_IShellFolder, &out), 0);
    EXPECT_EQ(out, nullptr);
    // The subfolder itself exists; the refusal is for the interface asked for, and it has its own
    // code, E_NOINTERFACE.
    EXPECT_EQ(folder->BindToObject(asPidl(sub), nullptr, IID_IMalloc, &out), E_NOINTERFACE);
    folder->Release();
}

// The desktop joins the contents of its directory with one item that is no file, the computer.
// Below the computer lie the file system root and the home folder, each with a display name and a
// real path.
TEST_F(PlatShellFixture, DesktopHoldsItsFolderAndTheComputer)
{
    const std::vector<Listed> top = listAll(desktop(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    std::vector<std::string> names;
    for (const Listed& item : top)
        names.push_back(item.name);
    // The computer comes after the directory's items instead of being sorted in; byte order would
    // have put "Arbeitsplatz" first.
    EXPECT_EQ(names, (std::vector<std::string>{"Projekt", "notiz.txt", "Arbeitsplatz"}));
    // The computer is a folder with file system items below it but isn't one itself, so
    // SFGAO_FILESYSTEM has to be missing.
    EXPECT_EQ(top.back().attributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR),
              SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);

    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DRIVES, &computer), S_OK);
    void* out = nullptr;
    ASSERT_EQ(desktop()->BindToObject(computer, nullptr, IID_IShellFolder, &out), S_OK);
    auto* computerFolder = static_cast<IShellFolder*>(out);
    IEnumIDList* list = nullptr;
    ASSERT_EQ(computerFolder->EnumObjects(0, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &list), S_OK);
    std::vector<std::pair<std::string, std::string>> held;  // display name, path
    LPITEMIDLIST item = nullptr;
    while (list->Next(1, &item, nullptr) == S_OK) {
        // Items from the computer are relative to it. Only after they are joined to the computer's
        // own list can a path be asked for, because SHGetPathFromIDList starts at the desktop.
        LPITEMIDLIST absolute = ILCombine(computer, item);
        char path[MAX_PATH];
        SHGetPathFromIDList(absolute, path);
        held.emplace_back(nameOf(computerFolder, item, SHGDN_NORMAL), path);
        EXPECT_EQ(nameOf(computerFolder, item, SHGDN_FORPARSING), path);
        ILFree(absolute);
        ILFree(item);
    }
    list->Release();
    computerFolder->Release();
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Dateisystem", "/"}, {"home", m_dir.path() + "/home"}};
    EXPECT_EQ(held, want);

    // The computer itself has no path; the desktop's is the desktop folder.
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDList(computer, path));
    EXPECT_STREQ(path, "");
    ILFree(computer);
    LPITEMIDLIST top0 = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &top0), S_OK);
    // The desktop is the root of the item lists, so its own list has no items, just the two-byte
    // terminator.
    EXPECT_EQ(ILGetSize(top0), 2u);
    EXPECT_TRUE(SHGetPathFromIDList(top0, path));
    EXPECT_EQ(std::string(path), m_dir.path() + "/home/Schreibtisch");
    ILFree(top0);
    EXPECT_TRUE(SHGetSpecialFolderPathA(0, path, CSIDL_DESKTOPDIRECTORY, FALSE));
    EXPECT_EQ(std::string(path), m_dir.path() + "/home/Schreibtisch");
}

// The configured folder doesn't exist, and at first neither does "Desktop" below the home folder,
// so the home folder itself is the answer. Once "Desktop" is created the answer changes, so the
// result must not be remembered between calls.
TEST_F(PlatShellFixture, DesktopFolderFallsBackToHome)
{
    ghtest::ScopedEnv none("XDG_DESKTOP_DIR", m_dir.path() + "/fehlt");
    EXPECT_EQ(plat::desktopDirectory(), m_dir.path() + "/home");
    fs::create_directories(m_dir.path() + "/home/Desktop");
    EXPECT_EQ(plat::desktopDirectory(), m_dir.path() + "/home/Desktop");
}

// A rename changes the file on disk and hands back a new item for the new name. The old item then
// names nothing, which a later step uses as its missing source.
TEST_F(PlatShellFixture, SetNameOfRenamesInPlace)
{
    IShellFolder* folder = bind(m_folder);
    ASSERT_NE(folder, nullptr);
    const std::vector<BYTE> old = pidlBytes({"liesmich.txt"});
    LPITEMIDLIST renamed = nullptr;
    const std::u16string newName = plat::utf8ToUtf16("Lies mich ä.txt");
    ASSERT_EQ(folder->SetNameOf(0, asPidl(old), newName.c_str(), 0xE0, &renamed), S_OK);
    EXPECT_FALSE(fs::exists(m_folder + "/liesmich.txt"));
    EXPECT_TRUE(fs::exists(m_folder + "/Lies mich ä.txt"));
    EXPECT_EQ(nameOf(folder, renamed, SHGDN_NORMAL), "Lies mich ä.txt");
    // The vector is a temporary, but it lives until the comparison has returned, so the view into
    // it is valid for that long.
    EXPECT_TRUE(ILIsEqual(renamed, asPidl(pidlBytes({"Lies mich ä.txt"}))));

    // A taken name, a path and a missing item change nothing.
    const std::u16string taken = plat::utf8ToUtf16("ohne");
    const std::u16string path = plat::utf8ToUtf16("../weg.txt");
    LPITEMIDLIST none = nullptr;
    EXPECT_LT(folder->SetNameOf(0, renamed, taken.c_str(), 0xE0, &none), 0);
    EXPECT_LT(folder->SetNameOf(0, renamed, path.c_str(), 0xE0, &none), 0);
    // Two reasons to refuse meet here: the old name is gone and the new one is taken. Together
    // with the cases above it, it must leave the output null and both files in place.
    EXPECT_LT(folder->SetNameOf(0, asPidl(old), taken.c_str(), 0xE0, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(fs::exists(m_folder + "/Lies mich ä.txt"));
    EXPECT_TRUE(fs::exists(m_folder + "/ohne"));
    ILFree(renamed);
    folder->Release();
}

// Looks up display name, type and icon twice for each case, by path and by item list, and both
// ways must agree. The root shows that the display name isn't always the last part of a path: "/"
// is shown as "Dateisystem".
TEST_F(PlatShellFixture, FileInfoNamesTypesAndIcons)
{
    struct Case {
        std::string path;
        const char* display;
        const char* type;
        ShellIcon icon;
    };
    const Case cases[] = {
        {m_folder + "/Urlaub am See.jpg", "Urlaub am See.jpg", "JPEG-Bild", ShellIcon::Picture},
        {m_folder + "/Grüße.PNG", "Grüße.PNG", "PNG-Bild", ShellIcon::Picture},
        {m_folder + "/liesmich.txt", "liesmich.txt", "Textdokument", ShellIcon::File},
        {m_folder + "/rohdaten.raw", "rohdaten.raw", "RAW-Datei", ShellIcon::File},
        {m_folder + "/ohne", "ohne", "Datei", ShellIcon::File},
        {m_folder + "/Unterordner", "Unterordner", "Dateiordner", ShellIcon::Folder},
        {"/", "Dateisystem", "Laufwerk", ShellIcon::Drive},
    };
    for (const Case& c : cases) {
        SHFILEINFOA info{};
        const UINT flags = SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
        // With SHGFI_SYSICONINDEX the return value is the handle of the image list that iIcon
        // counts into, not a mere success flag.
        EXPECT_EQ(SHGetFileInfoA(c.path.c_str(), 0, &info, sizeof info, flags), plat::systemImageList(true)) << c.path;
        EXPECT_STREQ(info.szDisplayName, c.display);
        EXPECT_STREQ(info.szTypeName, c.type);
        EXPECT_EQ(info.iIcon, int(c.icon)) << c.path;
        // The same by PIDL.
        LPITEMIDLIST pidl = plat::pidlFromPath(c.path);
        SHFILEINFOA byPidl{};
        // SHGFI_PIDL changes how the first argument is read: the list travels through the path
        // parameter, which is why it is cast.
        EXPECT_NE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &byPidl, sizeof byPidl, flags | SHGFI_PIDL), 0u);
        EXPECT_STREQ(byPidl.szDisplayName, c.display);
        EXPECT_EQ(byPidl.iIcon, int(c.icon));
        ILFree(pidl);
    }

    SHFILEINFOA info{};
    const std::string sub = m_folder + "/Unterordner";
    SHGetFileInfoA(sub.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    EXPECT_EQ(info.iIcon, int(ShellIcon::OpenFolder));
    SHGetFileInfoA(sub.c_str(), 0, &info, sizeof info, SHGFI_ATTRIBUTES);
    EXPECT_EQ(info.dwAttributes & (SFGAO_FOLDER | SFGAO_FILESYSTEM), SFGAO_FOLDER | SFGAO_FILESYSTEM);

    // Missing files are unknown unless taken by their attributes.
    const std::string missing = m_folder + "/neu.tiff";
    // Without SHGFI_USEFILEATTRIBUTES the file must exist, and 0 reports that it doesn't. With
    // that flag the name and the attributes given by the caller are enough, and the disk isn't
    // asked.
    EXPECT_EQ(SHGetFileInfoA(missing.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    EXPECT_NE(SHGetFileInfoA(missing.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                             SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
              0u);
    EXPECT_STREQ(info.szTypeName, "TIFF-Bild");
    EXPECT_NE(SHGetFileInfoA("/gibt/es/nicht", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                             SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
              0u);
    EXPECT_STREQ(info.szTypeName, "Dateiordner");

    // SHGFI_ICON hands out an icon of the list's size.
    const std::string jpg = m_folder + "/Urlaub am See.jpg";
    ASSERT_NE(SHGetFileInfoA(jpg.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 0u);
    ASSERT_NE(info.hIcon, 0u);
    ICONINFO icon{};
    // GetIconInfo fills in bitmaps that belong to the caller. They are deleted below separately
    // from the icon, which has a destroy call of its own.
    ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
    BITMAP bm{};
    GetObjectA(icon.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
}

// The lists belong to the shell layer, not to callers. An empty path is enough to get the handles,
// repeated calls give the same one, and a caller's attempt to destroy a list has to fail and leave
// its images there.
TEST(PlatShell, SystemImageListsAreSharedAndNeverDestroyed)
{
    SHFILEINFOA info{};
    const uintptr_t small = SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    const uintptr_t large = SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX);
    ASSERT_NE(small, 0u);
    ASSERT_NE(large, 0u);
    EXPECT_NE(small, large);
    EXPECT_EQ(small, plat::systemImageList(true));
    EXPECT_EQ(large, plat::systemImageList(false));
    for (uintptr_t list : {small, large}) {
        const auto handle = static_cast<HIMAGELIST>(list);
        EXPECT_EQ(ImageList_GetImageCount(handle), int(ShellIcon::Count));
        EXPECT_FALSE(ImageList_Destroy(handle));
        EXPECT_EQ(ImageList_GetImageCount(handle), int(ShellIcon::Count));
    }
    EXPECT_EQ(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), small);
}

// The type follows the last extension without regard to case, so "a.b.Raw" counts as RAW. A
// leading dot starts no extension, a trailing dot leaves an empty one, and for a folder the
// extension is ignored.
TEST(PlatShell, TypeNamesByExtension)
{
    struct Case {
        const char* name;
        bool folder;
        const char* type;
    };
    const Case cases[] = {
        {"a.jpg", false, "JPEG-Bild"}, {"a.JPEG", false, "JPEG-Bild"}, {"a.png", false, "PNG-Bild"},
        {"a.bmp", false, "BMP-Bild"},  {"a.tif", false, "TIFF-Bild"},  {"a.TIFF", false, "TIFF-Bild"},
        {"a.gif", false, "GIF-Bild"},  {"a.txt", false, "Textdokument"}, {"a.psd", false, "PSD-Datei"},
        {"a.b.Raw", false, "RAW-Datei"}, {"ordner.jpg", true, "Dateiordner"}, {".profile", false, "Datei"},
        {"ende.", false, "Datei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::shellTypeName(c.name, c.folder), c.type) << c.name;
}

TEST(PlatShell, WideTextRoundTrips)
{
    for (const std::string text : {"", "abc", "Grüße", "€ und 😀", "a b\tc"})
        EXPECT_EQ(plat::utf16ToUtf8(plat::utf8ToUtf16(text)), text);
    // A lead byte with nothing after it becomes one replacement character. The three bytes of an
    // encoded surrogate on the next line become three, one for each byte, so damaged text never
    // turns into half a surrogate pair.
    EXPECT_EQ(plat::utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(plat::utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // a surrogate is no character
    // In the other direction a lone surrogate becomes EF BF BD, the UTF-8 form of the same
    // replacement character.
    EXPECT_EQ(plat::utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

namespace {

// Reads bytes unchanged. A file that can't be opened gives an empty string, the same as an empty
// file, so callers that need the difference check for existence themselves.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What Python's urllib.parse.quote makes of each text (one run for all: the
// interpreter is slow to start): the reference the trash records follow.
std::vector<std::string> pythonQuote(const std::vector<std::string>& texts)
{
    // The process number in the name keeps test programs running side by side from overwriting
    // each other's input.
    const std::string file = fs::temp_directory_path().string() + "/gh-quote-" + std::to_string(::getpid());
    {
        // The inner block closes the stream, and so writes out its buffer, before Python opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        for (const std::string& text : texts)
            out << text << '\0';
    }
    // Each text ends with a NUL, so splitting leaves an empty piece at the end, which [:-1] drops:
    // "a", NUL, "b", NUL gives "a", "b" and "". The texts are read as bytes, which lets them hold
    // sequences that aren't valid UTF-8.
    const std::string command = "python3 -c 'import sys,urllib.parse;"
                                "sys.stdout.write(\"\\0\".join(urllib.parse.quote(t) for t in "
                                "open(sys.argv[1],\"rb\").read().split(b\"\\0\")[:-1]))' " +
                                file;
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    fs::remove(file);
    std::vector<std::string> quoted;
    std::size_t at = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::size_t end = out.find('\0', at);
        // The output is joined with NULs between the texts, not after them, so the last text runs
        // to the end of the output.
        if (end == std::string::npos)
            end = out.size();
        quoted.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return quoted;
}

int runOperation(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags,
                 BOOL* aborted = nullptr)
{
    // The operation expects lists of names closed by an empty one, meaning two NULs at the end.
    // One is added here, and c_str() supplies the other. Both strings have to stay alive until the
    // call returns.
    const std::string fromList = from + '\0';
    const std::string toList = to + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = to.empty() ? nullptr : toList.c_str();
    op.fFlags = flags;
    // 7 is neither TRUE nor FALSE, so an operation that leaves this field alone is caught wherever
    // a test expects FALSE.
    op.fAnyOperationsAborted = 7;
    const int result = SHFileOperationA(&op);
    if (aborted)
        *aborted = op.fAnyOperationsAborted;
    return result;
}

// A value of "KEY=" in a trash record.
std::string recordValue(const std::string& record, const std::string& key)
{
    // The line break in front ties the key to the start of a line, so "Path" isn't found inside
    // some other value. It also means that a key on the very first line is not found, and that
    // line is the record's heading.
    const std::size_t at = record.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    // The 2 stands for the line break and the equals sign. In a record starting "[Trash Info]",
    // line break, "Path=/a", the match is at 12 and the value starts at 12 + 4 + 2 = 18. Without a
    // later line break, substr stops at the end of the record.
    const std::size_t start = at + key.size() + 2;
    return record.substr(start, record.find('\n', start) - start);
}

}  // namespace

TEST(PlatShell, PercentEncodingMatchesPython)
{
    // The samples mix characters that stay as they are, reserved and control characters, UTF-8
    // letters and a byte that is no valid UTF-8. Encoding goes byte by byte, so "ü" becomes
    // %C3%BC.
    const std::vector<std::string> paths = {"/tmp/a b/Grüße.jpg", "/x/100%~_-.y", "/q?&=#+,;'\"", "/\t\x7f\xff"};
    const std::vector<std::string> quoted = pythonQuote(paths);
    ASSERT_EQ(quoted.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(plat::percentEncodePath(paths[i]), quoted[i]) << paths[i];
}

// Deletes two files of the same path one after the other and reads the trash back: two different
// entries, each with its own record carrying the original path and the time.
TEST_F(PlatShellFixture, DeletionWithUndoGoesToTheTrash)
{
    const std::string data = m_dir.path() + "/daten";
    // Moves the trash into the scratch directory, so the test neither fills nor depends on the
    // trash of the user who runs it.
    ghtest::ScopedEnv dataHome("XDG_DATA_HOME", data);
    const std::string file = m_dir.write("Bilder mit Ümlaut/Foto 1.jpg", "erstes");
    BOOL aborted = TRUE;
    ASSERT_EQ(runOperation(FO_DELETE, file, "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION, &aborted), 0);
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(fs::exists(file));
    // The same name again gets a second entry.
    m_dir.write("Bilder mit Ümlaut/Foto 1.jpg", "zweites");
    ASSERT_EQ(runOperation(FO_DELETE, file, "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);

    const std::string trash = data + "/Trash";
    const std::string quotedPath = pythonQuote({file})[0];
    std::vector<std::string> trashed;
    for (const auto& entry : fs::directory_iterator(trash + "/files"))
        trashed.push_back(entry.path().filename().string());
    std::sort(trashed.begin(), trashed.end());
    ASSERT_EQ(trashed.size(), 2u);
    // The contents are gathered and sorted because the test doesn't fix which entry name the
    // second file gets, only that both contents survive.
    std::vector<std::string> contents;
    for (const std::string& name : trashed) {
        contents.push_back(readFile(trash + "/files/" + name));
        const std::string record = readFile(trash + "/info/" + name + ".trashinfo");
        EXPECT_EQ(record.rfind("[Trash Info]\n", 0), 0u) << record;
        EXPECT_EQ(recordValue(record, "Path"), quotedPath);
        std::tm when{};
        const std::string date = recordValue(record, "DeletionDate");
        ASSERT_NE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr) << date;
        // The record holds local time without a zone. -1 lets mktime work out whether summer time
        // applies; a fixed value could shift the result by an hour and break the one-minute limit
        // below.
        when.tm_isdst = -1;
        EXPECT_LT(std::abs(std::difftime(std::time(nullptr), std::mktime(&when))), 60.0) << date;
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"erstes", "zweites"}));
}

// The link is deleted before its target so that the target's survival can be seen: a deletion that
// followed the link would have emptied "Unterordner". The missing trash folder then shows that
// nothing was moved there.
TEST_F(PlatShellFixture, DeletionWithoutUndoRemovesEverything)
{
    const std::string data = m_dir.path() + "/daten";
    ghtest::ScopedEnv dataHome("XDG_DATA_HOME", data);
    const std::string sub = m_folder + "/Unterordner";
    const std::string link = m_folder + "/verknüpfung";
    ASSERT_EQ(runOperation(FO_DELETE, link, "", FOF_NOCONFIRMATION), 0);
    EXPECT_TRUE(fs::exists(sub + "/tief"));  // only the link went
    ASSERT_EQ(runOperation(FO_DELETE, sub, "", FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(fs::exists(sub));
    EXPECT_FALSE(fs::exists(data + "/Trash"));
    EXPECT_EQ(runOperation(FO_DELETE, sub, "", FOF_NOCONFIRMATION | FOF_NOERRORUI), DE_FILE_NOT_FOUND);
}

// Each block queues one click for the dialog the operation is about to open. The picture is needed
// by all four blocks, so the one that really deletes it comes last.
TEST_F(PlatShellFixture, ConfirmationsDecide)
{
    const std::string data = m_dir.path() + "/daten";
    ghtest::ScopedEnv dataHome("XDG_DATA_HOME", data);
    const std::string jpg = m_folder + "/Urlaub am See.jpg";
    const std::string txt = m_folder + "/liesmich.txt";
    {
        plat::ScopedModalScript script({{plat::ModalAction::click(IDNO)}});
        BOOL aborted = FALSE;
        // A refusal by the user is not an error: the result is 0, and only the aborted flag tells
        // that the file is still there.
        EXPECT_EQ(runOperation(FO_DELETE, jpg, "", FOF_ALLOWUNDO, &aborted), 0);
        EXPECT_TRUE(aborted);
        // No click may be left over, which proves that the question was asked. Without this check,
        // an operation that stopped without asking would look the same.
        EXPECT_EQ(script.left(), 0u);
        EXPECT_TRUE(fs::exists(jpg));
    }
    {
        // Copying onto a taken name: "Nein" keeps the target.
        plat::ScopedModalScript script({{plat::ModalAction::click(IDNO)}});
        BOOL aborted = FALSE;
        EXPECT_EQ(runOperation(FO_COPY, jpg, txt, 0, &aborted), 0);
        EXPECT_TRUE(aborted);
        EXPECT_EQ(script.left(), 0u);
        EXPECT_EQ(readFile(txt), "t");
    }
    {
        plat::ScopedModalScript script({{plat::ModalAction::click(IDYES)}});
        BOOL aborted = TRUE;
        EXPECT_EQ(runOperation(FO_COPY, jpg, txt, 0, &aborted), 0);
        EXPECT_FALSE(aborted);
        // The target held "t" before and now holds the picture's "j", so it was really replaced.
        // The source has to keep its content, because this is a copy and not a move.
        EXPECT_EQ(readFile(txt), "j");
        EXPECT_EQ(readFile(jpg), "j");
    }
    {
        plat::ScopedModalScript script({{plat::ModalAction::click(IDYES)}});
        EXPECT_EQ(runOperation(FO_DELETE, jpg, "", FOF_ALLOWUNDO), 0);
        EXPECT_FALSE(fs::exists(jpg));
        EXPECT_TRUE(fs::exists(data + "/Trash/files/Urlaub am See.jpg"));
    }
}

// The steps build on each other: the copies put into "Unterordner" are what the folder copy is
// checked for, and its result is the target of the move. Changing their order would break the
// later checks.
TEST_F(PlatShellFixture, CopyMoveAndRename)
{
    const std::string jpg = m_folder + "/Urlaub am See.jpg";
    const std::string sub = m_folder + "/Unterordner";
    // Into a folder, then again with a free name.
    EXPECT_EQ(runOperation(FO_COPY, jpg, sub, FOF_NOCONFIRMATION), 0);
    EXPECT_EQ(readFile(sub + "/Urlaub am See.jpg"), "j");
    EXPECT_EQ(runOperation(FO_COPY, jpg, sub, FOF_RENAMEONCOLLISION), 0);
    // The free name puts the number before the extension, so the copy keeps its file type.
    EXPECT_EQ(readFile(sub + "/Urlaub am See (2).jpg"), "j");
    // A folder with what it holds.
    EXPECT_EQ(runOperation(FO_COPY, sub, m_dir.path() + "/Kopie", FOF_NOCONFIRMATION), 0);
    // The target didn't exist, so it becomes the copy itself: "tief" lies directly in "Kopie",
    // with no "Unterordner" between them.
    EXPECT_TRUE(fs::is_directory(m_dir.path() + "/Kopie/tief"));
    EXPECT_EQ(readFile(m_dir.path() + "/Kopie/Urlaub am See (2).jpg"), "j");
    // Moving and renaming.
    EXPECT_EQ(runOperation(FO_MOVE, jpg, m_dir.path() + "/Kopie/tief", FOF_NOCONFIRMATION), 0);
    EXPECT_FALSE(fs::exists(jpg));
    EXPECT_TRUE(fs::exists(m_dir.path() + "/Kopie/tief/Urlaub am See.jpg"));
    EXPECT_EQ(runOperation(FO_RENAME, m_folder + "/ohne", m_folder + "/mit Namen", 0), 0);
    EXPECT_EQ(readFile(m_folder + "/mit Namen"), "o");

    // Refused: a rename onto a taken name, a folder into itself, a missing source.
    EXPECT_EQ(runOperation(FO_RENAME, m_folder + "/mit Namen", m_folder + "/liesmich.txt", FOF_NOERRORUI),
              DE_ALREADY_EXISTS);
    // Still the original letter, so the refused rename has not touched the file that held the
    // name.
    EXPECT_EQ(readFile(m_folder + "/liesmich.txt"), "t");
    // Copying a folder into its own subfolder would keep adding to what is still to be copied, so
    // it has to be refused before the first file is written.
    EXPECT_EQ(runOperation(FO_COPY, sub, sub + "/tief", FOF_NOCONFIRMATION | FOF_NOERRORUI), DE_INVALID_ARGUMENTS);
    EXPECT_EQ(runOperation(FO_MOVE, sub, sub, FOF_NOCONFIRMATION | FOF_NOERRORUI), DE_INVALID_ARGUMENTS);
    EXPECT_EQ(runOperation(FO_COPY, m_folder + "/fehlt", sub, FOF_NOCONFIRMATION | FOF_NOERRORUI), DE_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::exists(sub + "/tief"));
}

namespace {

// Waits up to five seconds for a file that another process writes.
std::string waitForFile(const std::string& path)
{
    // 250 rounds of 20 milliseconds make up the five seconds. A closing line break marks the text
    // as finished; an empty or missing file just means another round.
    for (int i = 0; i < 250; ++i) {
        const std::string text = readFile(path);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // When the time is up, whatever is there is returned, so the caller's comparison shows the
    // partial text.
    return readFile(path);
}

}  // namespace

// Small shell scripts stand in for the desktop's opener and for a program. They record their
// arguments, so the test can check what was passed on without opening anything on the user's
// desktop.
TEST(PlatShell, ExecuteOpensAddressesAndDocumentsAndStartsPrograms)
{
    ghtest::ScratchDir dir;
    // The opener and the program write their arguments, one per line.
    const std::string opener = dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out.tmp\"\n"
                                                      "mv \"$0.out.tmp\" \"$0.out\"\n");
    // This script writes its output directly, because the test waits for it to exit before
    // reading. The blank in its name checks that the path is passed as one piece, and the exit
    // code 7 can't be mistaken for plain success.
    const std::string program = dir.write("programm mit blank.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\nexit 7\n");
    ::chmod(opener.c_str(), 0700);
    ::chmod(program.c_str(), 0700);
    ghtest::ScopedEnv openerEnv("GLIMMERHAUS_SHELL_OPEN", opener);
    const std::string document = dir.write("Brief an Jörg.txt", "x");

    struct Case {
        const char* verb;
        std::string file;
    };
    const Case cases[] = {
        {"open", "https://example.org/Grüße?a=1&b=zwei drei"},
        {nullptr, "mailto:jemand@example.org"},
        {"", document},
        {"open", dir.path()},
        // The shell's verbs ignore case.
        {"Open", "https://example.org/workshops"},
    };
    for (const Case& c : cases) {
        // The previous answer has to go first, or the wait below could return at once with the
        // text of the case before.
        fs::remove(opener + ".out");
        const HINSTANCE answer = ShellExecuteA(0, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // An answer above 32 means success; values up to 32 are error codes. The opener runs in
        // its own process, so its output has to be waited for.
        EXPECT_GT(answer, 32u) << c.file;
        EXPECT_EQ(waitForFile(opener + ".out"), c.file + "\n");
    }

    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Asks for the process to be handed back in hProcess, which is needed below to wait for the
    // end and read the exit code.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = program.c_str();
    info.lpParameters = "eins \"zwei drei\"";
    ASSERT_TRUE(ShellExecuteExA(&info));
    EXPECT_GT(info.hInstApp, 32u);
    ASSERT_NE(info.hProcess, 0u);
    int exitCode = 0;
    ASSERT_TRUE(plat::waitForProcessExit(static_cast<int>(info.hProcess), exitCode));
    EXPECT_EQ(exitCode, 7);
    // The quotes group the blank and are then removed: the parameter text becomes the two
    // arguments "eins" and "zwei drei", one per line.
    EXPECT_EQ(readFile(program + ".out"), "eins\nzwei drei\n");

    // Failures answer 32 or less and open nothing.
    fs::remove(opener + ".out");
    // Each failure has its own code: a missing document and an unknown program are both "not
    // found", while an existing document with a verb nobody handles has no association.
    EXPECT_EQ(ShellExecuteA(0, "open", (dir.path() + "/fehlt.txt").c_str(), nullptr, nullptr, 1), HINSTANCE(SE_ERR_FNF));
    EXPECT_EQ(ShellExecuteA(0, "print", document.c_str(), nullptr, nullptr, 1), HINSTANCE(SE_ERR_NOASSOC));
    EXPECT_EQ(ShellExecuteA(0, "open", "gibt-es-nicht-als-programm-4711", nullptr, nullptr, 1), HINSTANCE(SE_ERR_FNF));
    // An opener started by mistake would write its file a little later, so the test gives it a
    // moment before checking that nothing appeared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(opener + ".out"));
}
