#include "windowicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvo {

QIcon AppIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // The tag: a rounded body with a pointed left end and a hole.
    QPainterPath tag;
    tag.moveTo(0.5, 8);
    tag.lineTo(5, 1.5);
    tag.lineTo(15.5, 1.5);
    tag.lineTo(15.5, 14.5);
    tag.lineTo(5, 14.5);
    tag.closeSubpath();
    painter.setPen(QPen(QColor(120, 70, 0), 1));
    painter.setBrush(QColor(255, 200, 60));
    painter.drawPath(tag);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(4.5, 8), 1.3, 1.3);

    // The note: a stem with a flag and a head.
    painter.setPen(QPen(QColor(20, 20, 90), 1.4));
    painter.drawLine(QPointF(12, 3.5), QPointF(12, 11));
    painter.drawLine(QPointF(12, 3.5), QPointF(14.5, 5.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 90));
    painter.drawEllipse(QPointF(10, 11.5), 2.3, 1.7);
    painter.end();
    return QIcon(pixmap);
}

} // namespace orvo
