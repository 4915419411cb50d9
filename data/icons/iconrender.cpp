// SPDX-License-Identifier: GPL-3.0-or-later
// orvo-iconrender SVG SIZE PNG: renders the program's icon at one of the sizes that the icon theme
// asks for. Run by the build only, so that the PNG icons and the window icon are always the same
// picture as the SVG.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool sizeOk = false;
    const int size = args.size() == 4 ? args.at(2).toInt(&sizeOk) : 0;
    if (!sizeOk || size <= 0) {
        std::fputs("Usage: orvo-iconrender SVG SIZE PNG\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a picture this renderer can draw\n", qPrintable(args.at(1)));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (!image.save(args.at(3), "PNG")) {
        std::fprintf(stderr, "%s: cannot be written\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
