#pragma once
// The X display's CLIPBOARD selection, as the program's clipboard shares it
// with other programs: a connection of its own and a thread that serves what
// the program offers (TARGETS, TIMESTAMP, MULTIPLE and the offered targets;
// INCR for data beyond one request) until another client takes the
// selection, and that hands the data to a clipboard manager (SAVE_TARGETS)
// when the program withdraws it or ends; and a second connection on which
// the calling thread reads another client's selection (INCR included). No
// windowing declarations, so that Xlib's names cannot clash with them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::x11 {

// What the program offers: the target names in order, and the bytes of one,
// made on the serving thread when a client first asks (false: not to be had).
struct SelectionOffer {
    std::vector<std::string> targets;
    std::function<bool(const std::string& target, std::vector<uint8_t>& bytes)> convert;
};

class SelectionService {
public:
    // Null, with the reason, when the X display ($DISPLAY) cannot be opened.
    static std::unique_ptr<SelectionService> open(std::string& error);
    virtual ~SelectionService() = default;

    // Takes the CLIPBOARD selection for the offer; returns once the server
    // has made the program its owner (or refused).
    virtual void offer(std::shared_ptr<const SelectionOffer> offer) = 0;
    // Gives the selection up: a running clipboard manager is first asked to
    // keep the data (SAVE_TARGETS) and served until it has it or 3 s passed.
    virtual void withdraw() = 0;
    // Whether the program owns the selection now.
    virtual bool owned() const = 0;

    // Another client's CLIPBOARD: the target names it offers (false when
    // nobody owns the selection or the owner answered nothing in time), with
    // what tells this data from the next (the owner's window and the time it
    // took the selection), and its data in one target.
    virtual bool targets(std::vector<std::string>& names, uint64_t& identity) = 0;
    virtual bool fetch(const std::string& target, std::vector<uint8_t>& bytes) = 0;

    // Withdraws as above when the program still owns the selection, then ends
    // the thread and the connections. Later calls do nothing.
    virtual void shutdown() = 0;
};

}  // namespace plat::x11
