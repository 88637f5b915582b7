/*
 * Builds the text, comma text, stream, file and copy operations of a string list on a few virtual
 * calls (GetCount, Get, Insert, Clear), so that a list with another store gets them too;
 * TStringList supplies a vector of text and object pairs. TStringList frames its changes with
 * Changing before and Changed after, and bulk operations use BeginUpdate and EndUpdate so that
 * many changes end in a single OnChange. Its sorted flag decides how lines enter: Add then finds
 * the place by binary search, while Insert and Put refuse.
 */
#include "VclStrings.h"

#include <algorithm>

int TStrings::Add(const AnsiString& text)
{
    const int index = GetCount();
    Insert(index, text);
    return index;
}

int TStrings::AddObject(const AnsiString& text, TObject* object)
{
    // The count is taken before Add because the index alone cannot tell a new line from an ignored
    // duplicate, whose object must stay as it is.
    const int count = GetCount();
    const int index = Add(text);
    // A sorted list that ignored a duplicate added nothing.
    if (GetCount() > count)
        PutObject(index, object);
    return index;
}

void TStrings::AddStrings(TStrings* strings)
{
    BeginUpdate();
    for (int i = 0; i < strings->GetCount(); ++i)
        AddObject(strings->Get(i), strings->GetObject(i));
    EndUpdate();
}

int TStrings::IndexOf(const AnsiString& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(Get(i), text))
            return i;
    return -1;
}

int TStrings::IndexOfObject(TObject* object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

AnsiString TStrings::GetText() const
{
    std::string text;
    for (int i = 0; i < GetCount(); ++i) {
        text += Get(i).std();
        text += "\r\n";
    }
    return AnsiString(std::move(text));
}

void TStrings::SetText(const AnsiString& text)
{
    BeginUpdate();
    Clear();
    const std::string& s = text.std();
    std::size_t start = 0;
    // Empty lines between line ends are kept and a final line end adds none: "a\r\n\r\nb\r\n"
    // gives "a", "" and "b".
    while (start < s.size()) {
        std::size_t end = s.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            Add(AnsiString(s.substr(start)));
            break;
        }
        Add(AnsiString(s.substr(start, end - start)));
        // Steps over CR LF as one line end; taken singly, the LF would yield an extra empty line.
        start = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    }
    EndUpdate();
}

AnsiString TStrings::GetCommaText() const
{
    std::string out;
    for (int i = 0; i < GetCount(); ++i) {
        const AnsiString item = Get(i);
        const std::string& line = item.std();
        // An empty line is written as two quotes, or a list of one empty line would look like an
        // empty list.
        bool quote = line.empty();
        for (char c : line)
            if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"')
                quote = true;
        if (i > 0)
            out += ',';
        if (!quote) {
            out += line;
            continue;
        }
        out += '"';
        for (char c : line) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return AnsiString(std::move(out));
}

void TStrings::SetCommaText(const AnsiString& text)
{
    BeginUpdate();
    Clear();
    const std::string& s = text.std();
    auto blank = [&](std::size_t at) { return static_cast<unsigned char>(s[at]) <= ' '; };
    std::size_t i = 0;
    while (i < s.size() && blank(i))
        ++i;
    // Each pass reads one item and then its separator. A comma met where an item should start
    // gives an empty item, so "a,,b" reads as "a", "" and "b".
    while (i < s.size()) {
        std::string item;
        if (s[i] == '"') {
            ++i;
            while (i < s.size()) {
                if (s[i] == '"') {
                    // A doubled quote stands for one quote inside the item; a single one ends it.
                    // Without a closing quote the item runs to the end of the text.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            while (i < s.size() && s[i] != ',' && !blank(i))
                item += s[i++];
        }
        Add(AnsiString(std::move(item)));
        while (i < s.size() && blank(i))
            ++i;
        if (i < s.size() && s[i] == ',') {
            ++i;
            while (i < s.size() && blank(i))
                ++i;
            // A trailing comma stands for one more empty item.
            if (i == s.size())
                Add(AnsiString());
        }
    }
    EndUpdate();
}

void TStrings::BeginUpdate()
{
    // The flag is reset at the outermost level alone, so a nested pair cannot lose a change noted
    // earlier.
    if (m_updateCount++ == 0)
        m_changedInUpdate = false;
}

void TStrings::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_changedInUpdate) {
        // Cleared before the call, so that a handler can open an update of its own.
        m_changedInUpdate = false;
        if (OnChange)
            OnChange(this);
    }
}

// Inside an update OnChanging does not run at all, unlike OnChange, which is made up for at the
// end.
void TStrings::Changing()
{
    if (m_updateCount == 0 && OnChanging)
        OnChanging(this);
}

void TStrings::Changed()
{
    if (m_updateCount > 0) {
        m_changedInUpdate = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

void TStrings::LoadFromStream(TStream* stream)
{
    const int64_t size = stream->GetSize() - stream->GetPosition();
    if (size < 0 || size > INT32_MAX)
        throw EReadError("Stream-Lesefehler");
    std::string bytes(std::size_t(size), '\0');
    stream->ReadBuffer(bytes.data(), int(size));
    SetText(AnsiString(std::move(bytes)));
}

void TStrings::SaveToStream(TStream* stream) const
{
    const AnsiString text = GetText();
    stream->WriteBuffer(text.c_str(), text.Length());
}

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    // The file is read into memory before SetText clears the list, so an error while reading it
    // leaves the lines untouched.
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(&stream);
}

void TStrings::SaveToFile(const AnsiString& fileName) const
{
    TMemoryStream stream;
    SaveToStream(&stream);
    stream.SaveToFile(fileName);
}

void TStrings::Assign(TPersistent* source)
{
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // AddStrings opens a second update inside this one; the count keeps OnChange back until
        // the outer EndUpdate, so clearing and refilling are reported together.
        BeginUpdate();
        Clear();
        AddStrings(strings);
        EndUpdate();
        return;
    }
    inherited::Assign(source);
}

void TStringList::checkIndex(int index, bool insert) const
{
    // With three lines, 0 to 2 are valid, and 3 as well when inserting, which appends.
    const int limit = insert ? GetCount() : GetCount() - 1;
    if (index < 0 || index > limit)
        throw EStringListError("Listenindex überschreitet das Maximum (" + IntToStr(index) + ")");
}

AnsiString TStringList::Get(int index) const
{
    checkIndex(index);
    return m_items[std::size_t(index)].text;
}

// Returns a reference into the list, good until the list is next changed, where Get hands out a
// copy.
const AnsiString& TStringList::operator[](int index) const
{
    checkIndex(index);
    return m_items[std::size_t(index)].text;
}

void TStringList::Put(int index, const AnsiString& text)
{
    if (m_sorted)
        throw EStringListError("Operation in einer sortierten Liste nicht zulässig");
    checkIndex(index);
    Changing();
    m_items[std::size_t(index)].text = text;
    Changed();
}

TObject* TStringList::GetObject(int index) const
{
    checkIndex(index);
    return m_items[std::size_t(index)].object;
}

// Allowed in a sorted list too, as the order depends on the texts alone.
void TStringList::PutObject(int index, TObject* object)
{
    checkIndex(index);
    Changing();
    m_items[std::size_t(index)].object = object;
    Changed();
}

// Does the insertion for Insert and Add without checks: the caller has verified the index or, in a
// sorted list, found the right place.
void TStringList::insertItem(int index, const AnsiString& text, TObject* object)
{
    Changing();
    m_items.insert(m_items.begin() + index, Item{text, object});
    Changed();
}

void TStringList::Insert(int index, const AnsiString& text)
{
    if (m_sorted)
        throw EStringListError("Operation in einer sortierten Liste nicht zulässig");
    checkIndex(index, true);
    insertItem(index, text, nullptr);
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

int TStringList::Add(const AnsiString& text)
{
    if (!m_sorted) {
        insertItem(GetCount(), text, nullptr);
        return GetCount() - 1;
    }
    int index = 0;
    // When Find fails, index is already the place that keeps the order.
    if (Find(text, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EStringListError("Die Liste erlaubt keine Duplikate");
        // After the last of its equals, so that equal lines keep their order.
        while (index < GetCount() && AnsiCompareText(m_items[std::size_t(index)].text, text) == 0)
            ++index;
    }
    insertItem(index, text, nullptr);
    return index;
}

int TStringList::IndexOf(const AnsiString& text) const
{
    if (!m_sorted)
        return inherited::IndexOf(text);
    int index = 0;
    return Find(text, index) ? index : -1;
}

// A binary search, right only while the lines are in AnsiCompareText order.
bool TStringList::Find(const AnsiString& text, int& index) const
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), text,
                               [](const Item& item, const AnsiString& t) { return AnsiCompareText(item.text, t) < 0; });
    index = int(it - m_items.begin());
    return it != m_items.end() && AnsiCompareText(it->text, text) == 0;
}

void TStringList::SetSorted(bool sorted)
{
    // Sorting comes before the flag is set, since Add and IndexOf rely on the order once m_sorted
    // is true. Turning it off leaves the lines where they are.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::Sort()
{
    Changing();
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item& a, const Item& b) { return AnsiCompareText(a.text, b.text) < 0; });
    Changed();
}
