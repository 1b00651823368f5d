#pragma once

// A reproducible library of window captures with recognised text, as a long-used library holds
// them, for the benchmarks of the library store and of what reads it.

#include "FramewrightCore/Library/LibraryItem.h"

#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

namespace SyntheticLibrary {

inline QString recognisedText(QRandomGenerator &random)
{
    static const QStringList words { QStringLiteral("invoice"), QStringLiteral("total"), QStringLiteral("Straße"),
        QStringLiteral("meeting"), QStringLiteral("2024-11"), QStringLiteral("café"), QStringLiteral("deploy"),
        QStringLiteral("error:"), QStringLiteral("\"quoted\"") };
    QString text;
    while (text.size() < 300)
        text += words.at(random.bounded(int(words.size()))) + (random.bounded(8) == 0 ? u'\n' : u' ');
    return text;
}

inline QList<LibraryItem> make(int count)
{
    QRandomGenerator random(42);
    QList<LibraryItem> items;
    items.reserve(count);
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QDateTime at = start.addSecs(qint64(i) * 600);
        const CaptureFileName name = CaptureFileName::dated(at, QStringLiteral("Window %1").arg(i), QTimeZone::utc());
        items << LibraryItem(QUuid::createUuid(), LibraryMediaKind::image,
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('/')
                + name.fileName(QStringLiteral("png")),
            at, 2880, 1800, std::nullopt, recognisedText(random), LibraryCaptureSource::area,
            CaptureApp(QStringLiteral("Firefox"), QStringLiteral("firefox"),
                QStringLiteral("Report %1 — Mozilla Firefox").arg(i)),
            std::nullopt, name);
    }
    return items;
}

} // namespace SyntheticLibrary
