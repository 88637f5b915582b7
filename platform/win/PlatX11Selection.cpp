// The CLIPBOARD selection: a serving thread with a connection and a hidden
// window of its own, and a fetching connection for the calling thread.

#include "PlatX11Selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace plat::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// How long another client may take to answer one step of a transfer.
constexpr int kAnswerMs = 3000;
// How long a clipboard manager may take to save the data.
constexpr int kSaveMs = 3000;
// An INCR transfer whose requestor stops asking is dropped after this.
constexpr auto kTransferIdle = std::chrono::seconds(10);
// More data than this from another client is refused.
constexpr std::size_t kMaxFetch = std::size_t(1) << 30;

// Atoms are interned once per connection, and each connection keeps its own set. The three names
// with the program's prefix are properties on its own windows: stamp for reading the server's
// time, fetch for incoming data, save for the clipboard manager's answer.
struct Atoms {
    Atom clipboard, targets, timestamp, multiple, incr, atomPair, manager, saveTargets, stamp, fetch, save;

    explicit Atoms(Display* d)
    {
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        targets = XInternAtom(d, "TARGETS", False);
        timestamp = XInternAtom(d, "TIMESTAMP", False);
        multiple = XInternAtom(d, "MULTIPLE", False);
        incr = XInternAtom(d, "INCR", False);
        atomPair = XInternAtom(d, "ATOM_PAIR", False);
        manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        stamp = XInternAtom(d, "_GLIMMERHAUS_STAMP", False);
        fetch = XInternAtom(d, "_GLIMMERHAUS_FETCH", False);
        save = XInternAtom(d, "_GLIMMERHAUS_SAVE", False);
    }
};

// The window is never mapped; it exists to own the selection or to receive properties.
// PropertyChangeMask is essential: both serverTime and the piecewise fetch wait for PropertyNotify
// on it.
Window makeWindow(Display* d)
{
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    return XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                         CWEventMask, &attrs);
}

// The next event that match accepts, dropping the others; false after ms
// milliseconds without one.
template <typename Match>
bool waitFor(Display* d, Match match, int ms, XEvent& ev)
{
    // A fixed deadline, so a stream of unrelated events cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Xlib may already have read events into its own queue, where poll on the socket would not
        // see them, so the queue is emptied before each poll.
        while (XPending(d)) {
            XNextEvent(d, &ev);
            if (match(ev))
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, int(left));
    }
}

// A property's whole value: bytes for format 8, 32-bit values for format 32
// (Xlib hands those over as longs), 16-bit for 16. False when it cannot be
// read or is larger than kMaxFetch.
bool readProperty(Display* d, Window w, Atom property, bool remove, std::vector<uint8_t>& out, Atom& type,
                  int& format)
{
    out.clear();
    type = None;
    format = 0;
    long offset = 0;
    for (;;) {
        Atom t = None;
        int f = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, offset, 1L << 20, False, AnyPropertyType, &t, &f, &items, &after,
                               &data) != Success)
            return false;
        if (t == None) {
            if (data)
                XFree(data);
            return false;
        }
        type = t;
        format = f;
        // The unit is the size on the wire, not in memory: a format 32 item is 4 bytes in out even
        // where a long takes 8.
        const std::size_t unit = f == 32 ? 4 : f == 16 ? 2 : 1;
        if (out.size() + items * unit > kMaxFetch) {
            XFree(data);
            return false;
        }
        if (f == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < items; ++i) {
                const uint32_t v = uint32_t(values[i]);
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            }
        } else if (f == 16) {
            const short* values = reinterpret_cast<const short*>(data);
            for (unsigned long i = 0; i < items; ++i) {
                const uint16_t v = uint16_t(values[i]);
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
            }
        } else {
            out.insert(out.end(), data, data + items);
        }
        XFree(data);
        // The offset counts 4-byte units: 10 items of format 32 advance it by 10, 10 of format 16
        // by 5.
        offset += long(items * unit / 4);
        if (after == 0)
            break;
        // Without progress the loop would ask for the same offset forever.
        if (items == 0)
            return false;
    }
    // Deleted only after the last round, since the deletion tells an INCR owner to write the next
    // piece over this one.
    if (remove)
        XDeleteProperty(d, w, property);
    return true;
}

// Splits the work over two connections so that the program can fetch even from its own selection:
// the serving thread answers on m_dpy while the caller waits on m_fetchDpy. Callers reach the
// serving thread only through the numbered commands in m_commands, under m_mutex; the offer, cache
// and transfers belong to that thread and have no lock. Fetches run on the caller's thread, one at
// a time under m_fetchMutex.
class Service : public SelectionService {
public:
    Service(Display* serve, Display* fetch)
        : m_dpy(serve), m_fetchDpy(fetch), m_atoms(serve), m_fetchAtoms(fetch)
    {
        m_window = makeWindow(m_dpy);
        m_fetchWindow = makeWindow(m_fetchDpy);
        long maxRequest = XExtendedMaxRequestSize(m_dpy);
        if (maxRequest <= 0)
            maxRequest = XMaxRequestSize(m_dpy);
        // One request of 4-byte units, less room for the request's header.
        m_chunk = std::clamp<std::size_t>(std::size_t(maxRequest) * 4 / 2, 4096, std::size_t(1) << 20);
        XFlush(m_dpy);
        XFlush(m_fetchDpy);
        // Without a pipe the service still works: run polls for at most 200 ms at a time and then
        // looks at the queue again.
        if (pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        // Started last, because run uses the window, the atoms, the chunk size and the pipe at
        // once.
        m_thread = std::thread([this] { run(); });
    }
    ~Service() override { shutdown(); }

    void offer(std::shared_ptr<const SelectionOffer> offer) override { command(Command::Offer, std::move(offer)); }
    void withdraw() override { command(Command::Withdraw, nullptr); }
    bool owned() const override { return m_owned.load(); }

    // Asks the owner for TIMESTAMP first and TARGETS second. False means no owner or no usable
    // target list; identity may be set even then. An empty list, or names that cannot be looked
    // up, still gives true with no names.
    bool targets(std::vector<std::string>& names, uint64_t& identity) override
    {
        names.clear();
        identity = 0;
        std::lock_guard<std::mutex> lock(m_fetchMutex);
        const Window owner = m_fetchDpy ? XGetSelectionOwner(m_fetchDpy, m_fetchAtoms.clipboard) : None;
        if (owner == None)
            return false;
        std::vector<uint8_t> bytes;
        Atom type = None;
        uint32_t stamp = 0;
        if (fetchLocked(m_fetchAtoms.timestamp, bytes, type) && bytes.size() >= 4)
            std::memcpy(&stamp, bytes.data(), 4);
        // The owner's window in the high half, its timestamp in the low: owner 0x2400001 with
        // stamp 5 gives 0x0240000100000005. An owner that does not answer TIMESTAMP leaves the low
        // half 0, so a new copy by the same window then looks unchanged.
        identity = uint64_t(owner) << 32 | stamp;
        if (!fetchLocked(m_fetchAtoms.targets, bytes, type) || bytes.size() % 4)
            return false;
        std::vector<Atom> atoms;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + i, 4);
            if (v)
                atoms.push_back(Atom(v));
        }
        if (atoms.empty())
            return true;
        std::vector<char*> got(atoms.size(), nullptr);
        if (!XGetAtomNames(m_fetchDpy, atoms.data(), int(atoms.size()), got.data()))
            return true;
        for (char* name : got)
            if (name) {
                names.emplace_back(name);
                XFree(name);
            }
        return true;
    }

    bool fetch(const std::string& target, std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_fetchMutex);
        if (!m_fetchDpy)
            return false;
        Atom type = None;
        return fetchLocked(XInternAtom(m_fetchDpy, target.c_str(), False), bytes, type);
    }

    // The order matters: the withdrawal gives a clipboard manager its chance to save while the
    // thread still serves, then Stop ends the thread, and only after the join are the pipe ends
    // closed. A second call finds the thread no longer joinable and does nothing. The serving
    // connection is closed by run itself.
    void shutdown() override
    {
        if (!m_thread.joinable())
            return;
        withdraw();
        command(Command::Stop, nullptr);
        m_thread.join();
        {
            std::lock_guard<std::mutex> lock(m_fetchMutex);
            XDestroyWindow(m_fetchDpy, m_fetchWindow);
            XCloseDisplay(m_fetchDpy);
            // Under the lock, so a later targets or fetch sees null and returns false.
            m_fetchDpy = nullptr;
        }
        for (int fd : m_wake)
            if (fd >= 0)
                close(fd);
    }

private:
    // Numbers rise in queue order, and finishing one releases the waiters of all lower numbers
    // too.
    struct Command {
        enum Kind { Offer, Withdraw, Stop } kind;
        std::shared_ptr<const SelectionOffer> offer;
        uint64_t number;
    };

    // One INCR transfer under way. It shares ownership of the bytes, so it can run to its end
    // after the offer was replaced or withdrawn. offset counts the bytes already written, and last
    // is when the requestor last moved it on.
    struct Transfer {
        Window requestor;
        Atom property;
        Atom type;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::size_t offset;
        Clock::time_point last;
    };

    // --- the calling threads ---

    // Queues a command for the serving thread and waits until it is done.
    void command(Command::Kind kind, std::shared_ptr<const SelectionOffer> offer)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        const uint64_t number = ++m_queued;
        m_commands.push_back(Command{kind, std::move(offer), number});
        if (m_wake[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
        }
        // Waits at most 3000 + 2000 = 5000 ms, longer than a manager may take to save, so a
        // withdrawal normally ends by its own deadline first. On a timeout the command stays
        // queued and the caller goes on.
        m_done.wait_for(lock, std::chrono::milliseconds(kSaveMs + 2000), [&] { return m_finished >= number; });
    }

    // Needs m_fetchMutex held and m_fetchDpy open. Sends one conversion request and collects the
    // answer in the fetch property, in one value or, for INCR, in pieces. On failure bytes may
    // hold a part of the data.
    bool fetchLocked(Atom target, std::vector<uint8_t>& bytes, Atom& type)
    {
        bytes.clear();
        Display* d = m_fetchDpy;
        const Window w = m_fetchWindow;
        const Atom property = m_fetchAtoms.fetch;
        // Removes what an earlier, abandoned fetch may have left, so that it is not read as this
        // answer.
        XDeleteProperty(d, w, property);
        XConvertSelection(d, m_fetchAtoms.clipboard, target, property, w, CurrentTime);
        XFlush(d);
        XEvent ev;
        const bool answered = waitFor(
            d, [&](XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == w; }, kAnswerMs, ev);
        if (!answered || ev.xselection.property == None)
            return false;
        int format = 0;
        // For an INCR answer this read also starts the transfer, as it deletes the property. The
        // PropertyNotify of the INCR value itself came before the SelectionNotify and was dropped
        // by waitFor, so it is not mistaken for the first piece.
        if (!readProperty(d, w, property, true, bytes, type, format))
            return false;
        if (type != m_fetchAtoms.incr)
            return true;
        // INCR: each new value is a piece, deleting it asks for the next, an
        // empty one ends the data.
        bytes.clear();
        for (;;) {
            const bool more = waitFor(
                d,
                [&](XEvent& e) {
                    // Deleting the property raises a PropertyNotify as well; only a new value
                    // means that a piece has arrived.
                    return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == property &&
                           e.xproperty.state == PropertyNewValue;
                },
                kAnswerMs, ev);
            if (!more)
                return false;
            std::vector<uint8_t> piece;
            if (!readProperty(d, w, property, true, piece, type, format))
                return false;
            if (piece.empty())
                return true;
            if (bytes.size() + piece.size() > kMaxFetch)
                return false;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }

    // --- the serving thread ---

    void run()
    {
        for (;;) {
            std::vector<Command> commands;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Swapped out so that the lock is not held while commands run; finish takes the
                // same mutex.
                commands.swap(m_commands);
            }
            bool stop = false;
            for (Command& c : commands) {
                switch (c.kind) {
                case Command::Offer:
                    take(std::move(c.offer));
                    finish(c.number);
                    break;
                case Command::Withdraw:
                    // Not finished here: the number is released once the manager has answered, the
                    // deadline has passed or another command has ended the withdrawal.
                    startWithdraw(c.number);
                    break;
                case Command::Stop:
                    stop = true;
                    finish(c.number);
                    break;
                }
            }
            if (stop)
                break;
            while (XPending(m_dpy)) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                handle(ev);
            }
            const auto now = Clock::now();
            m_transfers.erase(std::remove_if(m_transfers.begin(), m_transfers.end(),
                                             [&](const Transfer& t) { return now - t.last > kTransferIdle; }),
                              m_transfers.end());
            if (m_saving && now > m_saveDeadline)
                endWithdraw();
            XFlush(m_dpy);
            pollfd p[2] = {{ConnectionNumber(m_dpy), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            // The 200 ms limit lets idle transfers and the save deadline be checked when no event
            // arrives. If the pipe is absent only the first entry is polled, and p[1].revents
            // stays 0 from its initialiser.
            poll(p, m_wake[0] >= 0 ? 2 : 1, 200);
            if (p[1].revents & POLLIN) {
                char buffer[64];
                [[maybe_unused]] const ssize_t n = read(m_wake[0], buffer, sizeof buffer);
            }
        }
        XDestroyWindow(m_dpy, m_window);
        XCloseDisplay(m_dpy);
        m_dpy = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set together with m_finished under the lock: a caller already waiting is released, and a
        // later one returns at once instead of queueing for a thread that is gone.
        m_stopped = true;
        m_finished = m_queued;
        m_done.notify_all();
    }

    void finish(uint64_t number)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // max keeps the count from going back when a withdrawal is finished after a later command.
        m_finished = std::max(m_finished, number);
        m_done.notify_all();
    }

    // The server's time now, from a change of the window's own property.
    Time serverTime()
    {
        // Appending nothing leaves the property's content as it is but still raises a
        // PropertyNotify that carries the server's time.
        XChangeProperty(m_dpy, m_window, m_atoms.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent ev;
        // Takes only the matching event out of the queue; selection requests that arrive meanwhile
        // stay there for run.
        XIfEvent(
            m_dpy, &ev,
            [](Display*, XEvent* e, XPointer arg) -> Bool {
                auto* self = reinterpret_cast<Service*>(arg);
                return e->type == PropertyNotify && e->xproperty.window == self->m_window &&
                       e->xproperty.atom == self->m_atoms.stamp;
            },
            reinterpret_cast<XPointer>(this));
        return ev.xproperty.time;
    }

    // Installs the offer before claiming the selection, so a request that follows the claim finds
    // its data. The cache has to go with the old offer, as its bytes are keyed by target alone.
    void take(std::shared_ptr<const SelectionOffer> offer)
    {
        m_offer = std::move(offer);
        m_cache.clear();
        m_targets.clear();
        if (m_offer)
            for (const std::string& name : m_offer->targets)
                m_targets.push_back(XInternAtom(m_dpy, name.c_str(), False));
        // A new offer ends a withdrawal still waiting for the manager.
        if (m_saving) {
            m_saving = false;
            finish(m_withdrawNumber);
        }
        // A real server time is needed here, not CurrentTime: it answers TIMESTAMP, rejects
        // requests older than the claim and is used again to give the selection up.
        m_ownTime = serverTime();
        XSetSelectionOwner(m_dpy, m_atoms.clipboard, m_window, m_ownTime);
        // The server ignores a claim that is older than the selection's last change, so the result
        // is read back.
        m_owned = XGetSelectionOwner(m_dpy, m_atoms.clipboard) == m_window;
    }

    // Only asks the manager to save and returns to the loop, because the manager then requests the
    // data from this very thread. With nothing owned, or no manager running, the withdrawal ends
    // at once.
    void startWithdraw(uint64_t number)
    {
        if (!m_owned || !m_offer) {
            finish(number);
            return;
        }
        if (m_saving) {
            // A second withdrawal replaces the first; its waiter is let go before the number is
            // overwritten.
            finish(m_withdrawNumber);
        }
        m_withdrawNumber = number;
        if (XGetSelectionOwner(m_dpy, m_atoms.manager) == None) {
            endWithdraw();
            return;
        }
        XConvertSelection(m_dpy, m_atoms.manager, m_atoms.saveTargets, m_atoms.save, m_window, m_ownTime);
        m_saving = true;
        m_saveDeadline = Clock::now() + std::chrono::milliseconds(kSaveMs);
    }

    void endWithdraw()
    {
        m_saving = false;
        // Gives the selection up only while it is still ours, so another client's newer claim is
        // left alone.
        if (m_owned && XGetSelectionOwner(m_dpy, m_atoms.clipboard) == m_window)
            XSetSelectionOwner(m_dpy, m_atoms.clipboard, None, m_ownTime);
        m_owned = false;
        m_offer.reset();
        m_cache.clear();
        m_targets.clear();
        finish(m_withdrawNumber);
    }

    void handle(XEvent& ev)
    {
        switch (ev.type) {
        case SelectionRequest:
            serve(ev.xselectionrequest);
            break;
        case SelectionClear:
            // Another owner took over: there is nothing left to save, so a waiting withdrawal is
            // finished too. Running transfers are kept and still complete.
            if (ev.xselectionclear.selection == m_atoms.clipboard && ev.xselectionclear.window == m_window) {
                m_owned = false;
                m_offer.reset();
                m_cache.clear();
                m_targets.clear();
                if (m_saving) {
                    m_saving = false;
                    finish(m_withdrawNumber);
                }
            }
            break;
        case SelectionNotify:
            // The manager's answer ends the wait whether it saved the data or refused.
            if (ev.xselection.selection == m_atoms.manager && m_saving)
                endWithdraw();
            break;
        case PropertyNotify:
            if (ev.xproperty.state == PropertyDelete)
                continueTransfer(ev.xproperty.window, ev.xproperty.atom);
            break;
        default:
            break;
        }
    }

    // Answers every request, since the requestor waits for a SelectionNotify; None as its property
    // means refusal. The data must be in place before the reply is sent.
    void serve(const XSelectionRequestEvent& r)
    {
        XEvent reply{};
        XSelectionEvent& n = reply.xselection;
        n.type = SelectionNotify;
        n.display = m_dpy;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.time = r.time;
        n.property = None;
        // Older clients may leave the property out; the target's atom then names it.
        const Atom property = r.property != None ? r.property : r.target;
        if (r.selection == m_atoms.clipboard && r.owner == m_window && m_owned && m_offer &&
            (r.time == CurrentTime || r.time >= m_ownTime) && convert(r.requestor, r.target, property, true))
            n.property = property;
        XSendEvent(m_dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(m_dpy);
    }

    // Writes one target into the requestor's property and returns false when it cannot. TARGETS,
    // TIMESTAMP and MULTIPLE are answered here; other targets must come from the offer. For
    // MULTIPLE it calls itself once per pair, with multipleAllowed false so that the nesting stops
    // at one level.
    bool convert(Window requestor, Atom target, Atom property, bool multipleAllowed)
    {
        if (target == m_atoms.targets) {
            std::vector<long> list = {long(m_atoms.targets), long(m_atoms.timestamp), long(m_atoms.multiple)};
            for (Atom a : m_targets)
                list.push_back(long(a));
            XChangeProperty(m_dpy, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
            return true;
        }
        if (target == m_atoms.timestamp) {
            const long stamp = long(m_ownTime);
            XChangeProperty(m_dpy, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            return true;
        }
        if (target == m_atoms.multiple) {
            if (!multipleAllowed)
                return false;
            std::vector<uint8_t> bytes;
            Atom type = None;
            int format = 0;
            if (!readProperty(m_dpy, requestor, property, false, bytes, type, format) || format != 32)
                return false;
            std::vector<long> pairs;
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
                uint32_t v = 0;
                std::memcpy(&v, bytes.data() + i, 4);
                pairs.push_back(long(v));
            }
            // The property holds target and property in turn. For {A, p1, B, p2} with B not
            // available, {A, p1, B, None} is written back, which tells the requestor which pair
            // failed.
            for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
                if (!pairs[i + 1] || !convert(requestor, Atom(pairs[i]), Atom(pairs[i + 1]), false))
                    pairs[i + 1] = long(None);
            XChangeProperty(m_dpy, requestor, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
            return true;
        }
        const auto at = std::find(m_targets.begin(), m_targets.end(), target);
        if (at == m_targets.end())
            return false;
        std::shared_ptr<const std::vector<uint8_t>> bytes = data(m_offer->targets[std::size_t(at - m_targets.begin())],
                                                                 target);
        if (!bytes)
            return false;
        if (bytes->size() <= m_chunk) {
            XChangeProperty(m_dpy, requestor, property, target, 8, PropModeReplace, bytes->data(),
                            int(bytes->size()));
            return true;
        }
        // Too large for one request: the requestor fetches it piece by piece
        // as it deletes the property.
        XSelectInput(m_dpy, requestor, PropertyChangeMask);
        // The announced size is capped to fit 32 bits; the end of the data is marked by the empty
        // piece, not by this number.
        const long size = long(std::min<std::size_t>(bytes->size(), std::size_t(INT32_MAX)));
        XChangeProperty(m_dpy, requestor, property, m_atoms.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        m_transfers.push_back(Transfer{requestor, property, target, bytes, 0, Clock::now()});
        return true;
    }

    // Converts on first request and keeps the result until the offer changes. A failure is cached
    // as null, so the offer's convert runs at most once per target; it runs on the serving thread.
    std::shared_ptr<const std::vector<uint8_t>> data(const std::string& name, Atom target)
    {
        auto it = m_cache.find(target);
        if (it != m_cache.end())
            return it->second;
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        if (!m_offer->convert || !m_offer->convert(name, *bytes))
            bytes.reset();
        m_cache[target] = bytes;
        return bytes;
    }

    // A deleted property means that the requestor has taken the last piece. With a chunk of
    // 131070, 300000 bytes go out as 131070, 131070, 37860 and 0. Deletions that match no transfer
    // are ignored.
    void continueTransfer(Window requestor, Atom property)
    {
        for (auto t = m_transfers.begin(); t != m_transfers.end(); ++t) {
            if (t->requestor != requestor || t->property != property)
                continue;
            const std::size_t left = t->bytes->size() - t->offset;
            const std::size_t n = std::min(left, m_chunk);
            XChangeProperty(m_dpy, requestor, property, t->type, 8, PropModeReplace, t->bytes->data() + t->offset,
                            int(n));
            t->offset += n;
            t->last = Clock::now();
            // The empty piece after the last one ends the transfer.
            if (n == 0) {
                m_transfers.erase(t);
                const bool more = std::any_of(m_transfers.begin(), m_transfers.end(),
                                              [&](const Transfer& o) { return o.requestor == requestor; });
                // The event mask belongs to the window, not to one transfer, so it is cleared only
                // when no other transfer to this requestor remains.
                if (!more)
                    XSelectInput(m_dpy, requestor, NoEventMask);
            }
            XFlush(m_dpy);
            return;
        }
    }

    Display* m_dpy;
    Display* m_fetchDpy;
    Atoms m_atoms;
    Atoms m_fetchAtoms;
    Window m_window = 0;
    Window m_fetchWindow = 0;
    std::size_t m_chunk = 65536;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};

    // Guards m_commands, m_queued, m_finished and m_stopped.
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<Command> m_commands;
    uint64_t m_queued = 0;
    uint64_t m_finished = 0;
    bool m_stopped = false;

    std::mutex m_fetchMutex;

    // The serving thread's own.
    std::atomic<bool> m_owned{false};
    std::shared_ptr<const SelectionOffer> m_offer;
    std::vector<Atom> m_targets;
    std::map<Atom, std::shared_ptr<const std::vector<uint8_t>>> m_cache;
    std::vector<Transfer> m_transfers;
    Time m_ownTime = CurrentTime;
    bool m_saving = false;
    Clock::time_point m_saveDeadline;
    uint64_t m_withdrawNumber = 0;
};

}  // namespace

// Opens both connections or neither: when the second fails, the first is closed again. The Service
// takes over both and closes them.
std::unique_ptr<SelectionService> SelectionService::open(std::string& error)
{
    Display* serve = XOpenDisplay(nullptr);
    Display* fetch = serve ? XOpenDisplay(nullptr) : nullptr;
    if (!fetch) {
        if (serve)
            XCloseDisplay(serve);
        error = "cannot open the X display";
        return nullptr;
    }
    return std::make_unique<Service>(serve, fetch);
}

}  // namespace plat::x11
