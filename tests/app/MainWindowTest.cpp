#include "app/CVelkrinDlg.h"

#include <QApplication>
#include <QTest>

using namespace otdr;

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:

    void opensWithTitleAndSize()
    {
        CVelkrinDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("OTDR Analyse SoftWare"));
        QCOMPARE(dlg.size(), QSize(940, 650));
    }

    void startsWithAnEmptyStore()
    {
        CVelkrinDlg dlg;
        QCOMPARE(int(dlg.Store().m_nWaveCount), 0);
        QCOMPARE(int(dlg.Store().m_nPointCount), 16384);
        QCOMPARE(QString::fromStdString(dlg.Store().m_strDataFlag[0]), QStringLiteral("BC"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
