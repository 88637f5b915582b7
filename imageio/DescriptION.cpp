/*
 * Holds one folder's description file as lines in four parallel lists and keeps disk and lists in
 * step. A call that takes a path goes through enterFolderOf, which splits it, loads the file if
 * another folder was current and looks the name up. Changes pass through storeAndWrite or
 * eraseAndWrite, which alter the lists, call write and undo the alteration when it fails. parse
 * and content convert between text and lists. m_unreadable ties read to write: read raises it
 * before opening an existing file and lowers it only after a full parse, and write refuses while
 * it is up.
 */
#include "DescriptION.h"

#include <algorithm>
#include <new>
#include <string>

#include "GException.h"
#include "GFileStream.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"

namespace {

// The separator's blank, and everything up to it that reading drops after it.
bool isBlankOrControl(char c)
{
    // Without the cast a signed char would make bytes from 0x80 up negative, hence <= 32, and
    // reading would strip the first bytes of a description that starts with a non-ASCII letter.
    return static_cast<unsigned char>(c) <= 32;
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte count of the sequence a lead byte starts; 0 for no lead byte.
int utf8SequenceLength(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 code points past
    // U+10FFFF, so neither counts as a lead byte.
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// The longest prefix of at most max bytes that does not split a UTF-8
// character. Bytes that are no UTF-8 are cut as bytes.
int utf8CutLength(const GString& text, int max)
{
    if (text.length() <= max)
        return text.length();
    // Looks at the first byte that would be cut off. If it continues a character, the loop steps
    // back at most three bytes to the lead, since a sequence has four at most. With max 3800 and a
    // three-byte character at 3799 to 3801, byte 3800 is a continuation, lead becomes 3799, and 3
    // > 1 gives a cut at 3799.
    int lead = max;
    while (lead > 0 && lead > max - 3 && isUtf8Continuation(text.at(lead)))
        --lead;
    if (lead < max && utf8SequenceLength(text.at(lead)) > max - lead)
        return lead;
    return max;
}

bool contains(const GString& text, char c)
{
    for (int i = 0; i < text.length(); ++i)
        if (text.at(i) == c)
            return true;
    return false;
}

// Whether name, written as a line, reads back as the same name.
bool isWritableName(const GString& name)
{
    // A line break would split the entry in two on reading, and an empty name would come back as a
    // kept line.
    if (name.isEmpty() || contains(name, '\r') || contains(name, '\n'))
        return false;
    if (contains(name, ' '))
        return !contains(name, '"');  // written quoted: a quote inside would end it
    return name.at(0) != '"';         // written bare: a leading quote would start quoting
}

GString number(int64_t value)
{
    GString s;
    s.format("%lld", static_cast<long long>(value));
    return s;
}

GString bytes(const char* p, int64_t n)
{
    GString s;
    // The cast to int holds: read passes at most kMaxFileBytes, which is 16777216, and parse
    // passes pieces of a GString, whose length is bounded already.
    s.assign(p, static_cast<int>(n));
    return s;
}

}  // namespace

DescriptION::DescriptION() = default;

bool DescriptION::setFolder(const GString& folder)
{
    // The cached lines stand in for the file while the folder stays the same, so a change made by
    // another program is not seen until read is called or the folder is left and entered again.
    if (folder == m_folder)
        return false;
    m_folder = folder;
    read();
    return true;
}

bool DescriptION::read()
{
    clearLines();
    m_unreadable = false;
    m_error.clear();
    if (m_folder.isEmpty())
        return fail("no folder");
    const GString path = filePath();
    const plat::PathKind kind = plat::pathKind(path.c_str());
    // m_unreadable is still false here, so a later write may create the file.
    if (kind == plat::PathKind::None)
        return false;  // no file: no descriptions, and nothing to keep
    // Raised before the first step that can fail, so each early return and each exception below
    // leaves the folder barred from writing.
    m_unreadable = true;
    if (kind == plat::PathKind::Directory)
        return fail(path + " is a folder");
    try {
        GFileStream in(path, GFileStream::OpenExisting, GStream::AccessRead);
        const int64_t size = in.bytesLeft();
        if (size < 0)
            return fail("cannot tell the size of " + path);
        if (size > kMaxFileBytes)
            return fail(path + ": " + number(size) + " bytes, more than the " + number(kMaxFileBytes) +
                        " a description file may hold");
        std::string text(static_cast<size_t>(size), '\0');
        if (size > 0 && in.read(&text[0], static_cast<int>(size)) != size)
            return fail("cannot read " + path);
        // parse has put its reason in m_error and emptied the lists; the reason is only given the
        // path in front.
        if (!parse(bytes(text.data(), size)))
            return fail(path + ": " + m_error);
    } catch (const GExFileStreamError&) {
        return fail("cannot open " + path + " (no rights, or another program writes it)");
    } catch (const GExNoMemory&) {
        // Memory can run out halfway through parse, so the lines gathered so far are dropped
        // rather than shown as the whole file.
        clearLines();
        return fail("no memory for " + path);
    } catch (const std::bad_alloc&) {
        clearLines();
        return fail("no memory for " + path);
    }
    m_unreadable = false;
    return true;
}

bool DescriptION::write()
{
    if (m_folder.isEmpty())
        return fail("no folder");
    const GString path = filePath();
    // The lists are empty or lack the file's lines in this state, and writing them would wipe out
    // descriptions the object never saw.
    if (m_unreadable)
        return fail(path + " could not be read, so it is not replaced");
    m_error.clear();
    // An already missing file counts as success, so removing the last description works whether or
    // not the file is still there.
    if (!hasContent()) {
        if (plat::pathKind(path.c_str()) == plat::PathKind::None || plat::deleteFile(path.c_str()))
            return true;
        return fail("cannot delete " + path);
    }
    // This limit and the byte limit below are the ones read applies, so write does not produce a
    // file that the next read would refuse.
    if (count() > kMaxLines)
        return fail(path + ": more than " + GString(kMaxLines) + " lines");
    GString text;
    try {
        text = content();
    } catch (const GExNoMemory&) {
        return fail("no memory for " + path);
    }
    if (text.length() > kMaxFileBytes)
        return fail(path + ": more than the " + number(kMaxFileBytes) + " bytes a description file may hold");

    // The new file stays unnamed until complete; a failed one goes with the save.
    plat::SafeSave save(path.c_str());
    if (!save.begun())
        return fail("cannot create a new file in " + m_folder);
    bool ok = false;
    try {
        GFileStream out(save.writePath().c_str(), GFileStream::OpenExisting, GStream::AccessWrite);
        // The steps run in this order and stop at the first failure. The stream is flushed and
        // closed before commit puts the new file in place, so a late write error is noticed while
        // the old file still stands.
        ok = out.write(text.data(), text.length()) == text.length() && out.flush() && out.close();
    } catch (const GExFileStreamError&) {
        ok = false;
    }
    if (ok && save.commit())
        return true;
    // ok still true means the new file was complete and only the replacing failed.
    return fail(ok ? "cannot replace " + path : GString("cannot write a new ") + kFileName + " in " + m_folder);
}

GString DescriptION::getDescription(const GString& path)
{
    GString name;
    const int i = enterFolderOf(path, name);
    return i < 0 ? GString() : m_descriptions[static_cast<std::size_t>(i)];
}

bool DescriptION::setDescription(const GString& path, const GString& text)
{
    GString name;
    // The index is not needed, as storeAndWrite looks the name up itself. If the folder's file was
    // unreadable, write refuses there and the appended line is taken out again.
    enterFolderOf(path, name);
    return storeAndWrite(name, text);
}

bool DescriptION::moveDescription(const GString& oldPath, const GString& newPath)
{
    GString oldName;
    const int i = enterFolderOf(oldPath, oldName);
    if (i < 0)
        return fail("no description for " + oldPath);
    const GString oldFolder = m_folder;
    // Copied, because switching folders or erasing the line below changes the list it comes from.
    const GString text = m_descriptions[static_cast<std::size_t>(i)];
    GString newFolder;
    GString newName;
    splitPath(newPath, newFolder, newName);

    if (newFolder != oldFolder) {
        // The new line first: if either write fails, the description is still somewhere.
        if (!setDescription(newPath, text))
            return false;
        // Storing the new line made the other folder current, so this goes back and reads the old
        // file afresh. The earlier index i may no longer fit and is not used again.
        const int again = enterFolderOf(oldPath, oldName);
        if (again < 0)  // unreadable now, or changed meanwhile so that nothing is left to remove
            return !m_unreadable;
        return eraseAndWrite(again);
    }

    // One folder, one file: the old line goes and the new name gets the text
    // as setDescription gives it, in a single write.
    const GString listedName = m_names[static_cast<std::size_t>(i)];
    // Erased before the new name is looked up, so a change of letter case alone, a.jpg to A.jpg,
    // does not find the old line and keep its spelling. If the new name already has a line, that
    // line takes the text.
    eraseLine(i);
    if (storeAndWrite(newName, text))
        return true;
    // storeAndWrite has already undone its own change, so index i is again the place the line came
    // from.
    insertLine(i, listedName, text);
    return false;
}

bool DescriptION::removeDescription(const GString& path)
{
    GString name;
    const int i = enterFolderOf(path, name);
    if (i < 0)
        return fail("no description for " + path);
    return eraseAndWrite(i);
}

bool DescriptION::parse(const GString& content)
{
    clearLines();
    const char* data = content.data();
    const int64_t n = content.length();
    // Counted first, so a file of countless empty lines is refused before
    // anything is allocated for them.
    int64_t lines = 0;
    // A CR directly before an LF is not counted, as the LF counts for both. "a\r\nb" gives one
    // here and one more below for the unended last line.
    for (int64_t i = 0; i < n; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n')))
            ++lines;
    if (n > 0 && data[n - 1] != '\n' && data[n - 1] != '\r')
        ++lines;
    if (lines > kMaxLines) {
        m_error = GString("more than ") + GString(kMaxLines) + " lines";
        return false;
    }
    for (auto* list : {&m_names, &m_descriptions, &m_keys})
        list->reserve(static_cast<std::size_t>(lines));
    m_kept.reserve(static_cast<std::size_t>(lines));

    int64_t start = 0;
    while (start < n) {
        int64_t end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        const char* line = data + start;
        const char* lineEnd = data + end;
        // The name: quoted up to the closing quote, else up to the first blank.
        const bool quoted = line < lineEnd && *line == '"';
        const char* nameStart = quoted ? line + 1 : line;
        const char* nameEnd = std::find(nameStart, lineEnd, quoted ? '"' : ' ');
        // No delimiter found, or nothing before it: the line names no file, and its full text goes
        // where the description would be.
        if (nameEnd == lineEnd || nameEnd == nameStart) {
            appendLine(GString(), bytes(line, lineEnd - line), true);
        } else {
            // For a quoted name this is the byte after the closing quote, so the separating blank
            // is dropped by the loop: "my pic.jpg" Sunset gives the description Sunset.
            const char* rest = nameEnd + 1;
            while (rest < lineEnd && isBlankOrControl(*rest))
                ++rest;
            appendLine(bytes(nameStart, nameEnd - nameStart), bytes(rest, lineEnd - rest), false);
        }
        // CR LF is one line end; CR and LF alone are one each.
        start = end + 1;
        if (end < n && data[end] == '\r' && start < n && data[start] == '\n')
            ++start;
    }
    m_error.clear();
    return true;
}

GString DescriptION::content() const
{
    GString text;
    for (int i = 0; i < count(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (m_kept[k]) {
            text += m_descriptions[k];
        } else {
            const GString& name = m_names[k];
            if (contains(name, ' '))
                text += "\"" + name + "\"";
            else
                text += name;
            // Written even before an empty description; without the blank the line would be read
            // back as one that names no file.
            text += " ";
            text += m_descriptions[k];
        }
        text += "\r\n";
    }
    return text;
}

GString DescriptION::storedText(const GString& text)
{
    // CR LF becomes two blanks. The replacing comes before the cut, so the byte limit applies to
    // the text as stored.
    const GString oneLine = text.replaceAll("\n", " ").replaceAll("\r", " ");
    return oneLine.left(utf8CutLength(oneLine, kMaxDescriptionBytes));
}

void DescriptION::splitPath(const GString& path, GString& folder, GString& name)
{
    // For /pics/a.jpg the slash is at 5, giving /pics/ and a.jpg. With no slash the index is -1,
    // so the folder is empty and the name is the whole path.
    const int slash = path.rfind("/");
    folder = path.left(slash + 1);
    name = path.substring(slash + 1);
}

int DescriptION::enterFolderOf(const GString& path, GString& name)
{
    GString folder;
    splitPath(path, folder, name);
    setFolder(folder);
    return indexOf(name);
}

bool DescriptION::storeAndWrite(const GString& name, const GString& text)
{
    if (!isWritableName(name))
        return fail("the name '" + name + "' cannot be written as a line of " + kFileName);
    const GString stored = storedText(text);
    const int i = indexOf(name);
    if (i < 0) {
        // A new name goes last, which is why undoing it is just erasing the last line.
        appendLine(name, stored, false);
        if (write())
            return true;
        eraseLine(count() - 1);
        return false;
    }
    GString& slot = m_descriptions[static_cast<std::size_t>(i)];
    // The listed spelling of the name stays; only the text is swapped, and the old text is held
    // for the undo.
    const GString old = slot;
    slot = stored;
    if (write())
        return true;
    m_descriptions[static_cast<std::size_t>(i)] = old;
    return false;
}

bool DescriptION::eraseAndWrite(int index)
{
    const GString name = m_names[static_cast<std::size_t>(index)];
    const GString text = m_descriptions[static_cast<std::size_t>(index)];
    eraseLine(index);
    if (write())
        return true;
    // insertLine marks the line as not kept, which is right because the index came from indexOf,
    // and that skips kept lines.
    insertLine(index, name, text);
    return false;
}

int DescriptION::indexOf(const GString& name) const
{
    if (name.isEmpty())
        return -1;
    const GString key = name.toLower();
    for (int i = 0; i < count(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (!m_kept[k] && m_keys[k] == key)
            return i;
    }
    return -1;
}

void DescriptION::appendLine(const GString& name, const GString& description, bool kept)
{
    insertLine(count(), name, description);
    // insertLine stores 0, so the mark for a kept line has to be set afterwards.
    m_kept[static_cast<std::size_t>(count() - 1)] = kept ? 1 : 0;
}

void DescriptION::insertLine(int index, const GString& name, const GString& description)
{
    // The four lists share one index, so a line must enter each at the same position; index equal
    // to count() appends.
    const auto at = [index](auto& list) { return list.begin() + index; };
    m_names.insert(at(m_names), name);
    m_descriptions.insert(at(m_descriptions), description);
    m_kept.insert(at(m_kept), uint8_t(0));
    m_keys.insert(at(m_keys), name.toLower());
}

void DescriptION::eraseLine(int index)
{
    const std::size_t k = static_cast<std::size_t>(index);
    m_names.eraseAt(k);
    m_descriptions.eraseAt(k);
    m_kept.eraseAt(k);
    m_keys.eraseAt(k);
}

void DescriptION::clearLines()
{
    m_names.clear();
    m_descriptions.clear();
    m_kept.clear();
    m_keys.clear();
}

bool DescriptION::hasContent() const
{
    for (int i = 0; i < count(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A named line counts even with an empty description, while a kept line counts only if it
        // holds a visible byte. A file of nothing but empty lines is therefore deleted, and one
        // with a stray note is not.
        if (!m_kept[k])
            return true;
        const GString& line = m_descriptions[k];
        for (int c = 0; c < line.length(); ++c)
            if (!isBlankOrControl(line.at(c)))
                return true;
    }
    return false;
}

GString DescriptION::filePath() const
{
    // Plain joining works because the folder carries its trailing slash.
    return m_folder + kFileName;
}

bool DescriptION::fail(const GString& reason)
{
    m_error = reason;
    return false;
}
