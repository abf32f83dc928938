#pragma once

#include "platform/MessageSink.h"

class QWidget;

namespace otdr {

/// Shows each message in a modal message box over the given window.
class QtMessageSink : public MessageSink
{
public:
    explicit QtMessageSink(QWidget* parent = nullptr)
        : m_pParent(parent)
    {}

    void Show(std::string_view text, std::string_view caption = {}, MessageIcon icon = MessageIcon::None) override;
    Answer Ask(std::string_view text, std::initializer_list<Answer> answers, std::string_view caption = {}) override;
    /// One box: text as its headline, detail as its informative text below.
    void ShowWithDetail(std::string_view text,
                        std::string_view detail,
                        std::string_view caption = {},
                        MessageIcon icon = MessageIcon::None) override;

private:
    QWidget* m_pParent;
};

}  // namespace otdr
