#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace otdr {

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Error,
};

/// The buttons of a question, and the one the user chose.
enum class Answer
{
    Yes,
    No,
    Save,
    Discard,
    Cancel,
};

/// Where the core reports what the user must see: one fixed text with an OK button.
/// The desktop program shows a modal message box, the command-line tool prints to stderr,
/// tests record the texts.
class MessageSink
{
public:
    virtual ~MessageSink() = default;

    /// Shows text and returns when the user has acknowledged it. An empty caption means the
    /// program's own name.
    virtual void Show(std::string_view text, std::string_view caption = {}, MessageIcon icon = MessageIcon::None) = 0;

    /// Asks text with these buttons, the first being the default, and returns the one chosen.
    /// A sink that cannot ask anyone gives the last button, which callers make the one that
    /// changes nothing (No, Cancel).
    virtual Answer Ask(std::string_view text, std::initializer_list<Answer> answers, std::string_view caption = {})
    {
        (void)text;
        (void)caption;
        return answers.size() == 0 ? Answer::Cancel : *(answers.end() - 1);
    }

    /// Shows text as the headline of one message with detail below it (which file, and why).
    /// A sink without a place for the detail shows both as one text.
    virtual void ShowWithDetail(std::string_view text,
                                std::string_view detail,
                                std::string_view caption = {},
                                MessageIcon icon = MessageIcon::None)
    {
        std::string both(text);
        both.append("\n").append(detail);
        Show(both, caption, icon);
    }
};

/// One message as it was shown.
struct ShownMessage
{
    std::string text;
    std::string detail;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
};

/// Records every message, for tests; questions are recorded too and answered from
/// m_Answers in order, or with the last button once those run out.
class RecordingMessageSink : public MessageSink
{
public:
    void Show(std::string_view text, std::string_view caption = {}, MessageIcon icon = MessageIcon::None) override
    {
        m_Messages.push_back({std::string(text), {}, std::string(caption), icon});
    }

    void ShowWithDetail(std::string_view text,
                        std::string_view detail,
                        std::string_view caption = {},
                        MessageIcon icon = MessageIcon::None) override
    {
        m_Messages.push_back({std::string(text), std::string(detail), std::string(caption), icon});
    }

    Answer Ask(std::string_view text, std::initializer_list<Answer> answers, std::string_view caption = {}) override
    {
        m_Questions.emplace_back(text);
        if (m_Answers.empty())
            return MessageSink::Ask(text, answers, caption);
        const Answer a = m_Answers.front();
        m_Answers.pop_front();
        return a;
    }

    /// The texts shown, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : m_Messages)
            texts.push_back(m.text);
        return texts;
    }

    std::vector<ShownMessage> m_Messages;
    std::vector<std::string> m_Questions;  // the texts asked, in order
    std::deque<Answer> m_Answers;          // what the next questions are answered
};

/// Drops every message, for callers that report failures through return codes alone.
class NullMessageSink : public MessageSink
{
public:
    void Show(std::string_view, std::string_view = {}, MessageIcon = MessageIcon::None) override {}

    void
    ShowWithDetail(std::string_view, std::string_view, std::string_view = {}, MessageIcon = MessageIcon::None) override
    {}
};

}  // namespace otdr
