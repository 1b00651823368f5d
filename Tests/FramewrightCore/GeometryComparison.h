#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// QRectF's own equality is fuzzy; geometry tests compare every component exactly.
inline QByteArray describe(const QRectF &r)
{
    return QByteArray("(") + QByteArray::number(r.x(), 'g', 17) + ", " + QByteArray::number(r.y(), 'g', 17) + ", "
        + QByteArray::number(r.width(), 'g', 17) + ", " + QByteArray::number(r.height(), 'g', 17) + ")";
}

inline bool sameRect(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

#define COMPARE_RECT(actual, expected)                                                                                 \
    do {                                                                                                               \
        const QRectF actualRect_ = (actual), expectedRect_ = (expected);                                               \
        QVERIFY2(sameRect(actualRect_, expectedRect_),                                                                 \
            QByteArray("got " + describe(actualRect_) + ", expected " + describe(expectedRect_)).constData());         \
    } while (false)
