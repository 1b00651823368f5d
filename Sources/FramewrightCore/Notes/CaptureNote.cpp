#include "FramewrightCore/Notes/CaptureNote.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

// Full case folding, so that "STRASSE" is found in "Straße".
QString folded(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    result.truncate(length);
    return result;
}

} // namespace

namespace CaptureNote {

std::optional<QString> cleaned(const std::optional<QString> &note)
{
    if (!note)
        return std::nullopt;
    QString trimmed = note->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString adding(const QString &text, const QString &note)
{
    if (note.trimmed().isEmpty())
        return text;
    if (folded(note).contains(folded(text)))
        return note;
    qsizetype end = note.size();
    while (end > 0 && note.at(end - 1).isSpace())
        --end;
    return note.left(end) + QLatin1Char('\n') + text;
}

} // namespace CaptureNote
