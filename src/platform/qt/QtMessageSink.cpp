#include "platform/qt/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace otdr {

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::StandardButton ButtonOf(Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Save:
        return QMessageBox::Save;
    case Answer::Discard:
        return QMessageBox::Discard;
    case Answer::Cancel:
        break;
    }
    return QMessageBox::Cancel;
}

}  // namespace

Answer QtMessageSink::Ask(std::string_view text, std::initializer_list<Answer> answers, std::string_view caption)
{
    const QString title = caption.empty() ? QApplication::applicationDisplayName() : FromUtf8(caption);
    QMessageBox box(QMessageBox::Question, title, FromUtf8(text), QMessageBox::NoButton, m_pParent);
    for (Answer a : answers)
        box.addButton(ButtonOf(a));
    if (answers.size() != 0) {
        box.setDefaultButton(ButtonOf(*answers.begin()));
        // Esc and the close box give the button that changes nothing.
        box.setEscapeButton(box.button(ButtonOf(*(answers.end() - 1))));
    }
    const int chosen = box.exec();
    for (Answer a : answers) {
        if (chosen == ButtonOf(a))
            return a;
    }
    return answers.size() == 0 ? Answer::Cancel : *(answers.end() - 1);
}

void QtMessageSink::Show(std::string_view text, std::string_view caption, MessageIcon icon)
{
    ShowWithDetail(text, {}, caption, icon);
}

void QtMessageSink::ShowWithDetail(std::string_view text,
                                   std::string_view detail,
                                   std::string_view caption,
                                   MessageIcon icon)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::Information:
        qicon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    case MessageIcon::Error:
        qicon = QMessageBox::Critical;
        break;
    case MessageIcon::None:
        break;
    }
    const QString title = caption.empty() ? QApplication::applicationDisplayName()
                                          : QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    QMessageBox box(
        qicon, title, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, m_pParent);
    if (!detail.empty())
        box.setInformativeText(QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
    box.exec();
}

}  // namespace otdr
