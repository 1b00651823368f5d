#include "FramewrightCore/Library/LibrarySearch.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <QRegularExpression>

namespace LibrarySearch {

QString fold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    UnicodeText::forEachScalar(decomposed, [&](char32_t scalar, qsizetype start, qsizetype length) {
        switch (QChar::category(scalar)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return;
        default:
            bare.append(QStringView(decomposed).mid(start, length));
        }
    });
    return bare.toCaseFolded();
}

QStringList words(const QString &query)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return query.split(space, Qt::SkipEmptyParts);
}

namespace {

QString kindWord(const LibraryItem &item)
{
    switch (item.kind) {
    case LibraryMediaKind::image:
        if (item.source == LibraryCaptureSource::text)
            return QStringLiteral("Text capture");
        if (item.source == LibraryCaptureSource::scrolling)
            return QStringLiteral("Scrolling capture");
        if (item.source == LibraryCaptureSource::window)
            return QStringLiteral("Window");
        return QStringLiteral("Screenshot");
    case LibraryMediaKind::movie:
        return QStringLiteral("Recording");
    case LibraryMediaKind::gif:
        return QStringLiteral("GIF");
    }
    return {};
}

} // namespace

QString searchText(const LibraryItem &item, const LibraryCalendar &calendar, const QDateTime &now)
{
    QStringList parts {
        item.note.value_or(QString()),
        item.ocrText.value_or(QString()),
        kindWord(item),
        item.kind == LibraryMediaKind::movie ? QStringLiteral("Video Movie Screen recording") : QString(),
        LibraryItems::sourceTitle(item).value_or(QString()),
        item.app ? item.app->name : QString(),
        item.app ? item.app->windowTitle.value_or(QString()) : QString(),
        calendar.dayTitle(item.createdAt, now),
        calendar.dateText(item.createdAt, now, true),
        item.fileName,
    };
    for (LibraryFilter filter : LibraryFilters::allCases()) {
        if (filter != LibraryFilter::all && LibraryFilters::passes(filter, item))
            parts.append(LibraryFilters::title(filter));
    }
    return parts.join(QLatin1Char(' '));
}

bool matches(const QString &foldedText, const QStringList &foldedWords)
{
    for (const QString &word : foldedWords) {
        if (!foldedText.contains(word))
            return false;
    }
    return true;
}

} // namespace LibrarySearch
