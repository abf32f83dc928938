#pragma once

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

/// Records every message, for tests.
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

    /// The texts shown, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : m_Messages)
            texts.push_back(m.text);
        return texts;
    }

    std::vector<ShownMessage> m_Messages;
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
