/*
 * Gives GoogleTest global PrintTo overloads, found by argument-dependent lookup when an assertion
 * on one of these types fails.
 */
#pragma once

// Readable failure messages for the Qt values the widget tests compare.

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

// Position, then size: QRect(3, 4, 10, 5) prints as "QRect(3, 4, 10x5)".
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << "QSize(" << s.width() << "x" << s.height() << ")";
}
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "QPoint(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QMargins& m, std::ostream* os) {
    *os << "QMargins(" << m.left() << ", " << m.top() << ", " << m.right() << ", " << m.bottom()
        << ")";
}
// name() gives #rrggbb without alpha, so colours differing only in alpha print alike.
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << c.name().toStdString();
}
// The quotes make empty text and outer spaces visible; null and empty strings both print as "".
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
