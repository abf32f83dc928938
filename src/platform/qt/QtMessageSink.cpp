#include "platform/qt/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace otdr {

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
