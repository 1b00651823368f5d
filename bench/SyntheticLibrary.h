#pragma once

// A reproducible library of window captures with recognised text, as a long-used library holds
// them, for the benchmarks of the library store and of what reads it.

#include "Framewright/Library/CaptureLibrary.h"
#include "FramewrightCore/Library/LibraryHistoryStore.h"
#include "FramewrightCore/Library/LibraryItem.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <utility>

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

// The synthetic library stored in a folder of its own and opened by the program's library, with
// preferences of its own beside it. The library's files for the clipboard go to that folder too, so
// that a run leaves nothing behind.
class Opened
{
public:
    explicit Opened(int count, CaptureLibrary::Environment environment = {}) : items(make(count))
    {
        if (!m_dir.isValid() || !LibraryHistoryStore(root()).save(items))
            return;
        if (!environment.transferFolder)
            environment.transferFolder = [this] { return path(QStringLiteral("Transfers")); };
        preferences = std::make_unique<PreferencesStore>(path(QStringLiteral("preferences.json")));
        library = std::make_unique<CaptureLibrary>(std::move(environment), *preferences, root());
    }
    bool isValid() const { return library != nullptr; }
    QString root() const { return path(QStringLiteral("library")); }
    // A path in the folder, beside the library.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    // Before the library, so that the folder outlives the writes the library finishes as it goes.
    QTemporaryDir m_dir;

public:
    const QList<LibraryItem> items;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<CaptureLibrary> library;
};

} // namespace SyntheticLibrary
