#include "ui/qt/app_icons.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <cstring>

namespace zephrant {
namespace {

// Every size of the named icon under :/icons/SIZExSIZE/apps/, stored as bare
// ARGB32 pixels (see icons/icon_render.cpp): no image reader, so no PNG
// decoding and no image format or icon engine plugin at start-up.
QIcon FromResources(const QString& name) {
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& size : folder.entryList(QDir::Dirs)) {
        // Not every icon comes in every size.
        const QResource pixels(folder.filePath(size + QStringLiteral("/apps/") + name));
        const int side = size.section(QLatin1Char('x'), 0, 0).toInt();
        const qint64 length = static_cast<qint64>(side) * side * 4;
        if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
            side <= 0 || pixels.size() != length) {
            continue;
        }
        QImage image(side, side, QImage::Format_ARGB32);
        if (image.isNull() || image.bytesPerLine() != side * 4) {
            continue;
        }
        std::memcpy(image.bits(), pixels.data(), static_cast<std::size_t>(length));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

QIcon ProgramIcon() {
    return FromResources(QStringLiteral("zephrant.argb"));
}

QIcon BrowseIcon() {
    return FromResources(QStringLiteral("browse.argb"));
}

}  // namespace zephrant
