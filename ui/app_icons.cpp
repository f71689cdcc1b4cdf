#include "ui/app_icons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace zephrant {
namespace {

// Every size of the named icon under :/icons/SIZExSIZE/apps/. Read as PNG
// with the built-in reader only: given a file name, or left to guess, Qt
// would look for (and load) icon engine and image format plugins, the SVG
// ones among them.
QIcon FromResources(const QString& name) {
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& size : folder.entryList(QDir::Dirs)) {
        // Not every icon comes in every size; a reader of a missing file
        // complains on standard error.
        const QString file = folder.filePath(size + QStringLiteral("/apps/") + name);
        if (!QFile::exists(file)) {
            continue;
        }
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return FromResources(QStringLiteral("zephrant.png"));
}

QIcon BrowseIcon() {
    return FromResources(QStringLiteral("browse.png"));
}

}  // namespace zephrant
