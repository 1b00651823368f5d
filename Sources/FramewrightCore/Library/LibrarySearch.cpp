#include "FramewrightCore/Library/LibrarySearch.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <QRegularExpression>

namespace LibrarySearch {

namespace {

// Decomposes, drops the combining marks and folds the case: the rule itself, for text beyond ASCII.
// A lone surrogate, which the decomposition keeps or replaces depending on what surrounds it, is
// replaced always, so that a run folds as it would within the whole text.
QString foldBeyondAscii(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    UnicodeText::forEachScalar(decomposed, [&](char32_t scalar, qsizetype start, qsizetype length) {
        switch (QChar::category(scalar)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return;
        default:
            // A lone surrogate reads as the replacement character wherever it stands.
            if (scalar == 0xFFFD)
                bare.append(QChar(0xFFFD));
            else
                bare.append(QStringView(decomposed).mid(start, length));
        }
    });
    return bare.toCaseFolded();
}

} // namespace

QString fold(const QString &text)
{
    // Nearly all of a record's text is ASCII, which decomposes to itself, has no marks and folds to its
    // lower case. An ASCII character stands alone in the rule too: it is never part of a decomposition
    // or a reordering of marks, and case folds one character at a time. So ASCII runs are copied and
    // lowered, and only the runs between them go through the rule.
    QString folded;
    folded.reserve(text.size());
    const QChar *const characters = text.constData();
    const qsizetype size = text.size();
    for (qsizetype start = 0; start < size;) {
        const bool ascii = characters[start].unicode() < 0x80;
        qsizetype end = start + 1;
        while (end < size && (characters[end].unicode() < 0x80) == ascii)
            ++end;
        const QStringView run(characters + start, end - start);
        if (ascii) {
            const qsizetype at = folded.size();
            folded.append(run);
            QChar *out = folded.data() + at;
            for (qsizetype i = 0; i < run.size(); ++i) {
                const char16_t c = out[i].unicode();
                if (c >= u'A' && c <= u'Z')
                    out[i] = QChar(char16_t(c + (u'a' - u'A')));
            }
        } else {
            folded.append(foldBeyondAscii(run));
        }
        start = end;
    }
    return folded;
}

QStringList words(const QString &query)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return query.split(space, Qt::SkipEmptyParts);
}

UndatedText undatedText(const LibraryItem &item)
{
    const QStringList before {
        item.note.value_or(QString()),
        item.ocrText.value_or(QString()),
        LibraryItems::kindWord(item),
        item.kind == LibraryMediaKind::movie ? QStringLiteral("Video Movie Screen recording") : QString(),
        LibraryItems::sourceTitle(item).value_or(QString()),
        item.app ? item.app->name : QString(),
        item.app ? item.app->windowTitle.value_or(QString()) : QString(),
    };
    QStringList after { item.fileName };
    for (LibraryFilter filter : LibraryFilters::allCases()) {
        if (filter != LibraryFilter::all && LibraryFilters::passes(filter, item))
            after.append(LibraryFilters::title(filter));
    }
    return { before.join(QLatin1Char(' ')), after.join(QLatin1Char(' ')) };
}

QString searchText(const LibraryItem &item, const LibraryCalendar &calendar, const QDateTime &now)
{
    const UndatedText undated = undatedText(item);
    return QStringList { undated.beforeDay, calendar.dayTitle(item.createdAt, now),
        calendar.dateText(item.createdAt, now, true), undated.afterDate }
        .join(QLatin1Char(' '));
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
