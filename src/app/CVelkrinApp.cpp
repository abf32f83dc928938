#include "app/CVelkrinApp.h"

#include "app/CVelkrinDlg.h"

#include <QString>

namespace otdr {

CVelkrinApp::CVelkrinApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("velkrin"));
    setApplicationDisplayName(QString::fromUtf8(CVelkrinDlg::Title));
}

int CVelkrinApp::Run()
{
    CVelkrinDlg dlg;
    dlg.show();
    return exec();
}

}  // namespace otdr
