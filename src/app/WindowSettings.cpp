#include "app/WindowSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace otdr {

namespace {

const QString GeometryKey = QStringLiteral("window/geometry");
const QString EventListHeightKey = QStringLiteral("window/eventListHeight");
const QString LengthUnitKey = QStringLiteral("window/lengthUnit");
const QString RecentFilesKey = QStringLiteral("recentFiles");

QString FolderKey(const QString& dialog)
{
    return QStringLiteral("folders/") + dialog;
}

// A file QSettings could not parse is not trusted for any value.
bool Readable(const QSettings& settings)
{
    return settings.status() != QSettings::FormatError;
}

}  // namespace

QString WindowSettings::LastFolder(const QSettings& settings, const QString& dialog)
{
    if (!Readable(settings))
        return {};
    const QVariant v = settings.value(FolderKey(dialog));
    if (v.typeId() != QMetaType::QString)
        return {};
    const QString folder = v.toString();
    // A folder removed or unmounted since is no place to start a dialog in.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void WindowSettings::SetLastFolder(QSettings& settings, const QString& dialog, const QString& folder)
{
    settings.setValue(FolderKey(dialog), QDir(folder).absolutePath());
}

QByteArray WindowSettings::Geometry(const QSettings& settings)
{
    if (!Readable(settings))
        return {};
    const QVariant v = settings.value(GeometryKey);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void WindowSettings::SetGeometry(QSettings& settings, const QByteArray& geometry)
{
    settings.setValue(GeometryKey, geometry);
}

int WindowSettings::EventListHeight(const QSettings& settings)
{
    if (!Readable(settings))
        return 0;
    bool ok = false;
    const int height = settings.value(EventListHeightKey).toInt(&ok);
    // Beyond any screen's height the value was not written by this window.
    return ok && height > 0 && height <= 100000 ? height : 0;
}

void WindowSettings::SetEventListHeight(QSettings& settings, int height)
{
    settings.setValue(EventListHeightKey, height);
}

int WindowSettings::LengthUnit(const QSettings& settings)
{
    if (!Readable(settings))
        return 0;
    bool ok = false;
    const int unit = settings.value(LengthUnitKey).toInt(&ok);
    return ok && unit >= 0 && unit <= 2 ? unit : 0;
}

void WindowSettings::SetLengthUnit(QSettings& settings, int unit)
{
    settings.setValue(LengthUnitKey, unit);
}

QStringList WindowSettings::RecentFiles(const QSettings& settings)
{
    if (!Readable(settings))
        return {};
    const QVariant v = settings.value(RecentFilesKey);
    QStringList files;
    // One path is read back as a plain string, several as a list.
    const QStringList stored = v.typeId() == QMetaType::QString ? QStringList{v.toString()} : v.toStringList();
    for (const QString& f : stored) {
        if (!f.isEmpty() && !files.contains(f) && files.size() < MaxRecentFiles)
            files.append(f);
    }
    return files;
}

QStringList WindowSettings::WithRecentFile(QStringList files, const QString& path)
{
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    return files;
}

void WindowSettings::SetRecentFiles(QSettings& settings, const QStringList& files)
{
    settings.setValue(RecentFilesKey, files);
}

}  // namespace otdr
