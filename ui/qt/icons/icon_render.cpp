// Build-time tool: renders an SVG icon into square PNGs for the hicolor
// theme, or into bare pixels for the program's resources. The program itself
// then needs no SVG renderer, which would cost every start a library and a
// plugin, and no PNG decoder either.
//
//   zephrant_icon_render [--pixels] ICON.svg OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/apps/ICON.png for each size; with --pixels
// ICON.argb instead: the rows of QImage::Format_ARGB32, as a PNG of the same
// icon reads back, without padding.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstring>

namespace {

bool WritePixels(const QImage& rendered, const QString& file) {
    // PNG keeps colours unpremultiplied; the same conversion here makes the
    // pixels equal to those the PNG would give back.
    const QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(image.constScanLine(y));
        const qint64 length = static_cast<qint64>(image.width()) * 4;
        if (out.write(row, length) != length) {
            return false;
        }
    }
    return out.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool pixels = argc > 1 && std::strcmp(argv[1], "--pixels") == 0;
    if (pixels) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s [--pixels] ICON.svg OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a readable SVG file\n", argv[1]);
        return 1;
    }
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[1])).completeBaseName();
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "%s: not an icon size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file =
            output.filePath(folder + QLatin1Char('/') + name +
                            (pixels ? QStringLiteral(".argb") : QStringLiteral(".png")));
        if (!output.mkpath(folder) ||
            !(pixels ? WritePixels(image, file) : image.save(file, "PNG"))) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
