#include "FramewrightCore/Text/RecognizedTextLines.h"

#include "FramewrightCore/Text/UnicodeText.h"

namespace RecognizedTextLines {

QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !UnicodeText::isLineBreak(text.at(i).unicode()))
            continue;
        const QString piece = UnicodeText::trimmedWhiteSpace(QStringView(text).mid(start, i - start));
        if (!piece.isEmpty())
            result.append(piece);
        start = i + 1;
    }
    return result;
}

QString summary(const QString &text)
{
    const qsizetype lineCount = lines(text).size();
    const qsizetype characters = UnicodeText::characterCount(text);
    return QStringLiteral("%1 %2 \u00B7 %3 %4")
        .arg(lineCount)
        .arg(lineCount == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(characters)
        .arg(characters == 1 ? QStringLiteral("character") : QStringLiteral("characters"));
}

} // namespace RecognizedTextLines
