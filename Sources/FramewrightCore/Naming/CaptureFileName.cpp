#include "FramewrightCore/Naming/CaptureFileName.h"

#include "FramewrightCore/Text/UnicodeText.h"

#include <array>

namespace {

const QLatin1String productName("Lumatrope");

constexpr qsizetype stemByteLimit = 200;
constexpr qsizetype titleCharacterLimit = 60;
constexpr qsizetype titleWordLimit = 8;
constexpr qsizetype titleByteLimit = 150;
constexpr int titleLetterMinimum = 3;
constexpr qsizetype timestampLength = 22;
constexpr qsizetype fileNameStemLimit = 160;

constexpr std::array<const char *, 13> rejectedTitles {
    "untitled",
    "untitled document",
    "new tab",
    "new window",
    "home",
    "desktop",
    "file",
    "edit",
    "view",
    "window",
    "help",
    "luma trope",
    "lumatrope",
};

const std::array<QString, 5> &titleSeparators()
{
    static const std::array<QString, 5> separators {
        QStringLiteral(" - "),
        QStringLiteral(" | "),
        QStringLiteral(" \u00B7 "),
        QStringLiteral("\u2014"),
        QStringLiteral("\u2013"),
    };
    return separators;
}

bool isForbiddenInStem(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
        return true;
    default:
        break;
    }
    // Controls and format characters (bidirectional overrides among them) never belong in a file name.
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Letters in the broad sense of letter sets: letters and combining marks.
bool isLetterScalar(char32_t scalar)
{
    return QChar::isLetter(scalar) || QChar::isMark(scalar);
}

// Removes trailing clusters until the UTF-8 form fits.
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    const QList<qsizetype> bounds = UnicodeText::boundaries(text);
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 1; i < bounds.size(); ++i) {
        const qsizetype clusterBytes
            = QStringView(text).mid(bounds.at(i - 1), bounds.at(i) - bounds.at(i - 1)).toUtf8().size();
        if (bytes + clusterBytes > maxBytes)
            break;
        bytes += clusterBytes;
        end = bounds.at(i);
    }
    return text.left(end);
}

QString trimDotsAndSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isTrimmed = [](QChar c) { return c == u'.' || c == u' '; };
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString CaptureFileName::originRawValue(Origin origin)
{
    switch (origin) {
    case Origin::date:
        return QStringLiteral("date");
    case Origin::automatic:
        return QStringLiteral("automatic");
    case Origin::manual:
        return QStringLiteral("manual");
    }
    Q_UNREACHABLE();
}

std::optional<CaptureFileName::Origin> CaptureFileName::originFromRawValue(QStringView raw)
{
    for (Origin origin : { Origin::date, Origin::automatic, Origin::manual }) {
        if (raw == originRawValue(origin))
            return origin;
    }
    return std::nullopt;
}

QString CaptureFileName::timestamp(const QDateTime &at, const QTimeZone &timeZone)
{
    // QDateTime::toString with a format always uses the C locale and the Gregorian calendar.
    return at.toTimeZone(timeZone).toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

CaptureFileName CaptureFileName::dated(
    const QDateTime &at, const std::optional<QString> &title, const QTimeZone &timeZone)
{
    const std::optional<QString> cleaned = cleanedTitle(title);
    const QString stem = cleaned.value_or(productName) + QLatin1Char(' ') + timestamp(at, timeZone);
    return CaptureFileName(stem, cleaned ? Origin::automatic : Origin::date);
}

std::optional<QString> CaptureFileName::cleanedStem(const QString &text, qsizetype limit)
{
    QString replaced;
    replaced.reserve(text.size());
    UnicodeText::forEachScalar(text, [&](char32_t scalar, qsizetype start, qsizetype length) {
        if (isForbiddenInStem(scalar))
            replaced.append(QLatin1Char(' '));
        else
            replaced.append(QStringView(text).mid(start, length));
    });

    // Collapse every run of whitespace to one space, dropping it at both ends.
    QString collapsed;
    collapsed.reserve(replaced.size());
    bool pendingSpace = false;
    UnicodeText::forEachScalar(replaced, [&](char32_t scalar, qsizetype start, qsizetype length) {
        if (QChar::isSpace(scalar)) {
            pendingSpace = !collapsed.isEmpty();
            return;
        }
        if (pendingSpace)
            collapsed.append(QLatin1Char(' '));
        pendingSpace = false;
        collapsed.append(QStringView(replaced).mid(start, length));
    });

    const QString result
        = trimDotsAndSpaces(cutToUtf8Bytes(UnicodeText::firstCharacters(collapsed, limit), stemByteLimit));
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QString> CaptureFileName::cleanedTitle(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<QString> stem = cleanedStem(*text, titleCharacterLimit);
    if (!stem)
        return std::nullopt;
    const QStringList words = stem->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString title = cutToUtf8Bytes(words.mid(0, titleWordLimit).join(QLatin1Char(' ')), titleByteLimit);

    int letters = 0;
    UnicodeText::forEachScalar(
        title, [&](char32_t scalar, qsizetype, qsizetype) { letters += isLetterScalar(scalar) ? 1 : 0; });
    if (letters < titleLetterMinimum)
        return std::nullopt;

    const QString lowered = title.toLower();
    for (const char *rejected : rejectedTitles) {
        if (lowered == QLatin1String(rejected))
            return std::nullopt;
    }
    return title;
}

std::optional<QString> CaptureFileName::windowTitle(const std::optional<CaptureApp> &app)
{
    if (!app || !app->windowTitle)
        return std::nullopt;
    QString title = *app->windowTitle;
    for (const QString &separator : titleSeparators()) {
        const QString ending = separator + app->name;
        if (title.endsWith(ending))
            title.chop(ending.size());
    }
    return cleanedTitle(title);
}

std::optional<QString> CaptureFileName::automaticTitle(
    const std::optional<CaptureApp> &app, const QStringList &recognizedLines)
{
    if (auto title = windowTitle(app))
        return title;
    for (const QString &line : recognizedLines) {
        if (auto title = cleanedTitle(line))
            return title;
    }
    if (!app)
        return std::nullopt;
    return cleanedTitle(app->name);
}

CaptureFileName CaptureFileName::withoutAutomaticTitle() const
{
    if (origin != Origin::automatic)
        return *this;
    return CaptureFileName(
        productName + QLatin1Char(' ') + UnicodeText::lastCharacters(stem, timestampLength), Origin::date);
}

QString CaptureFileName::fileName(const QString &extension) const
{
    QString cleanExtension;
    for (const QChar c : extension.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            cleanExtension.append(c);
    }
    if (cleanExtension.isEmpty())
        cleanExtension = QStringLiteral("dat");
    return cleanedStem(stem, fileNameStemLimit).value_or(productName) + QLatin1Char('.') + cleanExtension;
}
