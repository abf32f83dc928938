#pragma once

#include "store/TestHeader.h"
#include "store/WaveStore.h"

#include <QMainWindow>

#include <memory>

namespace otdr {

/// The main window: trace plot, event table, panels and file list, with the menus, toolbar and
/// keys that drive them. It owns the one wave store of the program.
class CVelkrinDlg : public QMainWindow
{
    Q_OBJECT

public:
    /// The window's title.
    static constexpr const char* Title = "OTDR Analyse SoftWare";
    /// Size of the window when it opens.
    static constexpr int InitialWidth = 940;
    static constexpr int InitialHeight = 650;

    explicit CVelkrinDlg(QWidget* parent = nullptr);
    ~CVelkrinDlg() override;

    /// The loaded traces.
    WaveStore& Store() { return *m_pStore; }

private:
    void CentreOnScreen();

    std::unique_ptr<WaveStore> m_pStore;
    TestHeader m_TestHeader;
    MarkSamples m_nMarkSample{};
};

}  // namespace otdr
