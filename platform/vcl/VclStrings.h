#pragma once
// String lists: TStrings (the interface) and TStringList (the list itself).
//
// Text joins the lines with CR LF after each; setting it splits at CR LF, LF
// or CR. CommaText writes a line in double quotes when it holds a blank, a
// comma, a quote or a control byte (quotes doubled inside), and reads
// comma- or blank-separated items, quoted or not.
//
// A sorted list keeps its lines in ASCII case-insensitive order, stable
// (equal lines in the order they came), and applies Duplicates when lines
// are added: dupIgnore keeps the line that is there, dupAccept adds the new
// one after its equals, dupError raises EStringListError. IndexOf ignores
// ASCII case too.

#include <vector>

#include "VclStream.h"

class TStrings : public TPersistent {
    VCL_CLASS(TStrings, TPersistent)

public:
    virtual int GetCount() const = 0;
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& text) = 0;
    virtual TObject* GetObject(int index) const = 0;
    virtual void PutObject(int index, TObject* object) = 0;
    virtual void Insert(int index, const AnsiString& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // The index the line went to (a sorted list's place for it).
    virtual int Add(const AnsiString& text);
    int AddObject(const AnsiString& text, TObject* object);
    void AddStrings(TStrings* strings);
    // -1 when no line equals text (ASCII case ignored).
    virtual int IndexOf(const AnsiString& text) const;
    int IndexOfObject(TObject* object) const;

    AnsiString GetText() const;
    void SetText(const AnsiString& text);
    AnsiString GetCommaText() const;
    void SetCommaText(const AnsiString& text);

    // OnChange runs once per change outside BeginUpdate ... EndUpdate, and
    // once at the EndUpdate that closes the outermost pair.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return m_updateCount; }

    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;
    // Raises EFOpenError when the file cannot be read or written; a failed
    // save leaves the old file as it was.
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName) const;

    void Assign(TPersistent* source) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void Changing();
    void Changed();

private:
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    VCL_CLASS(TStringList, TStrings)

public:
    TStringList() = default;

    int GetCount() const override { return int(m_items.size()); }
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& text) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;

    int Add(const AnsiString& text) override;
    int IndexOf(const AnsiString& text) const override;

    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    // Sorts once (stable), whatever Sorted says.
    void Sort();
    // In a sorted list: true and the index of the first equal line, or false
    // and the index where text would go.
    bool Find(const AnsiString& text, int& index) const;

    // Plain index access for loops.
    const AnsiString& operator[](int index) const;

private:
    struct Item {
        AnsiString text;
        TObject* object;
    };
    void checkIndex(int index, bool insert = false) const;
    void insertItem(int index, const AnsiString& text, TObject* object);

    std::vector<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
};
