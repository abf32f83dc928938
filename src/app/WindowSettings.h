#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QSettings;

namespace otdr {

/// What the main window keeps between runs: the last folder of each file dialog (the batch
/// dialogs' too), the window's geometry and the height of its event table, the length unit and
/// the recent files. Every value read is checked, so a missing,
/// broken or foreign settings file gives the defaults (no folder, the opening size, km, no
/// recent files) rather than a wrong value.
struct WindowSettings
{
    static constexpr int MaxRecentFiles = 10;

    /// The last folder of a file dialog ("open", "save", "add", "batprint", "conversion"); empty
    /// when unknown or gone.
    static QString LastFolder(const QSettings& settings, const QString& dialog);
    static void SetLastFolder(QSettings& settings, const QString& dialog, const QString& folder);

    /// The bytes QWidget::saveGeometry wrote; empty when none were kept.
    static QByteArray Geometry(const QSettings& settings);
    static void SetGeometry(QSettings& settings, const QByteArray& geometry);

    /// The event table's height in pixels as the user left it; 0 when none was kept or the
    /// value is not a plausible height. The window bounds it by its own size.
    static int EventListHeight(const QSettings& settings);
    static void SetEventListHeight(QSettings& settings, int height);

    /// 0 km, 1 kft, 2 mi; 0 when missing or out of range.
    static int LengthUnit(const QSettings& settings);
    static void SetLengthUnit(QSettings& settings, int unit);

    /// The recent files, newest first, at most MaxRecentFiles.
    static QStringList RecentFiles(const QSettings& settings);
    /// Puts path first in the list (once), dropping the oldest beyond MaxRecentFiles.
    static QStringList WithRecentFile(QStringList files, const QString& path);
    static void SetRecentFiles(QSettings& settings, const QStringList& files);
};

}  // namespace otdr
