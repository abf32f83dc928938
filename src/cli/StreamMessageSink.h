#pragma once

#include "platform/MessageSink.h"

#include <ostream>

namespace otdr::cli {

/// Prints each message the core would show in a message box as one line on a stream,
/// "velkrin-cli: " first, and a message's detail after its text on the same line.
class StreamMessageSink : public MessageSink
{
public:
    explicit StreamMessageSink(std::ostream& stream)
        : m_Stream(stream)
    {}

    void Show(std::string_view text, std::string_view = {}, MessageIcon = MessageIcon::None) override
    {
        m_Stream << "velkrin-cli: " << text << '\n';
    }

    void ShowWithDetail(std::string_view text,
                        std::string_view detail,
                        std::string_view = {},
                        MessageIcon = MessageIcon::None) override
    {
        m_Stream << "velkrin-cli: " << text << ' ' << detail << '\n';
    }

private:
    std::ostream& m_Stream;
};

}  // namespace otdr::cli
