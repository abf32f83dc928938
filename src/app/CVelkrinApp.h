#pragma once

#include <QApplication>

namespace otdr {

/// The desktop program: opens the main window and runs until it closes.
class CVelkrinApp : public QApplication
{
    Q_OBJECT

public:
    CVelkrinApp(int& argc, char** argv);

    /// Shows the main window and returns the program's exit status when it closes.
    int Run();
};

}  // namespace otdr
