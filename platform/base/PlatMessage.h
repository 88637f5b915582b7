#pragma once
// The message sink: where message boxes go on a machine without the desktop's
// own dialogs. The headless default writes one line to stderr and never waits
// for input; tests install a recorder to read what would have been shown.

#include <mutex>
#include <string>
#include <vector>

namespace plat {

enum class MessageIcon { None, Information, Warning, Stop };

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a box with only an OK button and returns when it is closed.
    virtual void show(const Message& message) = 0;
};

// Installs a sink (not owned) and returns the one it replaces; null restores
// the headless default.
MessageSink* setMessageSink(MessageSink* sink);

// Hands a message to the current sink. Safe from any thread.
void showMessage(const std::string& text, const std::string& caption, MessageIcon icon);

// Keeps every message it is shown; for tests.
class RecordingMessageSink : public MessageSink {
public:
    void show(const Message& message) override;
    std::vector<Message> messages() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

// Installs a recorder for the lifetime of the object, then restores the previous sink.
class ScopedMessageRecorder {
public:
    ScopedMessageRecorder();
    ~ScopedMessageRecorder();
    ScopedMessageRecorder(const ScopedMessageRecorder&) = delete;
    ScopedMessageRecorder& operator=(const ScopedMessageRecorder&) = delete;

    std::vector<Message> messages() const { return m_recorder.messages(); }
    void clear() { m_recorder.clear(); }

private:
    RecordingMessageSink m_recorder;
    MessageSink* m_previous;
};

}  // namespace plat
