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

// The buttons of a question and its answers, numbered as the desktop's
// message box numbers them. Cancel is also the answer of a box closed
// without a button.
enum class MessageButtons { YesNo = 3, YesNoCancel = 4 };
enum class MessageAnswer { Cancel = 1, Yes = 3, No = 4 };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a box with only an OK button and returns when it is closed.
    virtual void show(const Message& message) = 0;
    // Asks a question. Without a user to answer it, a sink shows the text
    // and answers Cancel, as a box closed without a button would.
    virtual MessageAnswer ask(const Message& message, MessageButtons buttons);
};

// The headless default: one line to stderr per message.
MessageSink& stderrMessageSink();

// Installs a sink (not owned) and returns the one it replaces; null restores
// the headless default.
MessageSink* setMessageSink(MessageSink* sink);

// Hands a message to the current sink. Safe from any thread.
void showMessage(const std::string& text, const std::string& caption, MessageIcon icon);
// Asks the current sink a question and returns its answer.
MessageAnswer askMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons);

// Keeps every message it is shown; for tests.
class RecordingMessageSink : public MessageSink {
public:
    void show(const Message& message) override;
    // Records the question among the messages and gives the next scripted
    // answer, or Yes when none is left.
    MessageAnswer ask(const Message& message, MessageButtons buttons) override;
    void scriptAnswers(const std::vector<MessageAnswer>& answers);
    std::vector<Message> messages() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    std::vector<MessageAnswer> m_answers;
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
    void scriptAnswers(const std::vector<MessageAnswer>& answers) { m_recorder.scriptAnswers(answers); }

private:
    RecordingMessageSink m_recorder;
    MessageSink* m_previous;
};

}  // namespace plat
