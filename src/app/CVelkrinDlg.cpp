#include "app/CVelkrinDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

namespace otdr {

CVelkrinDlg::CVelkrinDlg(QWidget* parent)
    : QMainWindow(parent)
    , m_pStore(std::make_unique<WaveStore>())
{
    setObjectName(QStringLiteral("CVelkrinDlg"));
    setWindowTitle(QString::fromUtf8(Title));
    ResetWaveStore(*m_pStore, m_nMarkSample);
    resize(InitialWidth, InitialHeight);
    CentreOnScreen();
}

CVelkrinDlg::~CVelkrinDlg() = default;

void CVelkrinDlg::CentreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace otdr
