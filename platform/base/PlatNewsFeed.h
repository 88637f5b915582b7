#pragma once
// The news-feed component, "KVNFCHost.dll": its two exports, the start
// record and the two interfaces that pass between it and the program. Our
// own declarations of what the program relies on; the slots nobody calls
// keep their places as placeholders, so the order of every slot reads as
// the component has it. The program and the stand-in are built from this one
// header, so both see one layout.

#include <cstdint>

namespace plat {

// One item's id and its read state.
struct NFCItemState {
    uint32_t id;
    uint32_t state;
};

// The start record: the window, then six texts owned by the caller. The
// fields keep their order; the pointers are the build's pointers.
struct NFCStartRecord {
    uintptr_t window;
    const char* feedUrl;
    const char* bitmapFolder;
    const char* hostIni;
    const char* controlIni;
    const char* installDate;
    const char* channel;
};

// A clicked item as the component hands it over: the category (1 workshops,
// 2 updates, 3 sales), the action, and the target text from offset 16.
constexpr int kNFCClickCategoryOffset = 0;
constexpr int kNFCClickActionOffset = 4;
constexpr int kNFCClickTargetOffset = 16;

// The texts record the component asks the program to prepare, and the four
// text fields in it.
constexpr int kNFCTextsRecordSize = 1044;
constexpr int kNFCTextOffsets[4] = {4, 264, 524, 784};

// The program's side.
class INFCHostListener {
public:
    // Slot 1.
    virtual ~INFCHostListener() = default;
    // Slot 2: bits 0 to 2 of the first byte tell what the last fetch found.
    virtual void onNotice(const uint8_t* flags) = 0;
    // Slot 3: a clicked item record.
    virtual void onClick(const uint8_t* item) = 0;
    // Slot 4.
    virtual void notify(intptr_t first, intptr_t second) = 0;
    // Slot 5: clears the four texts and answers the record.
    virtual uint8_t* getTexts(uint8_t* record) = 0;
};

// The component's side. It is deleted by the export DeleteNFCHost, never
// through the interface.
class INFCHost {
public:
    virtual void reserved1() = 0;
    // Slot 2: 0 on success.
    virtual int init(const NFCStartRecord* record) = 0;
    // Slot 3.
    virtual void shutdown() = 0;
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    // Slot 6.
    virtual void itemAction(int action) = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    // Slot 10: the number of pairs, with the component's array stored.
    virtual int getItemStates(NFCItemState** pairs) = 0;
    // Slot 11.
    virtual void setItemStates(NFCItemState** pairs, int count) = 0;
    virtual void reserved12() = 0;
    // Slot 13: the number of new items of the category (1, 2 or 3).
    virtual int newItemCount(const int* category) = 0;
    // Slot 14: true when added.
    virtual bool addListener(INFCHostListener* listener) = 0;
    // Slot 15.
    virtual void removeListener(INFCHostListener* listener) = 0;

protected:
    ~INFCHost() = default;
};

// 0, with the interface stored, when the component could be made.
using InstantiateNFCHostEntry = int (*)(INFCHost** host);
using DeleteNFCHostEntry = void (*)(INFCHost** host);

constexpr const char* kNFCHostLibrary = "KVNFCHost.dll";
constexpr const char* kInstantiateNFCHostEntry = "InstantiateNFCHost";
constexpr const char* kDeleteNFCHostEntry = "DeleteNFCHost";

}  // namespace plat
