/*
 * Routes messages and questions to one replaceable sink and falls back to standard error when none
 * is set. showMessage and askMessage load the current sink and pass it a Message; the recorder
 * stores what it gets and answers from a script. The sink pointer is not owned, so a sink must
 * outlive its installation.
 */
#include "PlatMessage.h"

#include <atomic>
#include <cstdio>

namespace plat {

namespace {

class StderrMessageSink : public MessageSink {
public:
    void show(const Message& message) override
    {
        // One line: line feeds inside the text are written as "\n".
        std::string line = message.caption + ": ";
        for (char c : message.text) {
            if (c == '\n')
                line += "\\n";
            else
                line += c;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
};

StderrMessageSink g_stderrSink;
std::atomic<MessageSink*> g_sink{nullptr};

}  // namespace

MessageSink& stderrMessageSink() { return g_stderrSink; }

MessageSink* setMessageSink(MessageSink* sink)
{
    // The former sink is returned for restoring; null stands for standard error.
    return g_sink.exchange(sink);
}

void showMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    MessageSink* sink = g_sink.load();
    (sink ? sink : &g_stderrSink)->show(Message{text, caption, icon});
}

// Serves sinks that only implement show, such as the one for standard error: the question is shown
// and counts as cancelled.
MessageAnswer MessageSink::ask(const Message& message, MessageButtons)
{
    show(message);
    return MessageAnswer::Cancel;
}

MessageAnswer askMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons)
{
    MessageSink* sink = g_sink.load();
    return (sink ? sink : &g_stderrSink)->ask(Message{text, caption, icon}, buttons);
}

MessageAnswer RecordingMessageSink::ask(const Message& message, MessageButtons)
{
    // Stores the message itself instead of calling show, which would lock the same mutex again.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    // With {Cancel} scripted, the first question gets Cancel and later ones Yes.
    if (m_answers.empty())
        return MessageAnswer::Yes;
    const MessageAnswer answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

void RecordingMessageSink::scriptAnswers(const std::vector<MessageAnswer>& answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers = answers;
}

void RecordingMessageSink::show(const Message& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
}

std::vector<Message> RecordingMessageSink::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

void RecordingMessageSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_answers.clear();
}

ScopedMessageRecorder::ScopedMessageRecorder() : m_previous(setMessageSink(&m_recorder)) {}

ScopedMessageRecorder::~ScopedMessageRecorder()
{
    // Runs before m_recorder is destroyed, so the global pointer does not outlive it. Nested
    // recorders must end in reverse order.
    setMessageSink(m_previous);
}

}  // namespace plat
