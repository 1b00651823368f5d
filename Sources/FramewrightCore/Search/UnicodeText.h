#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The Unicode rules the query, note and search texts are written in terms of, through ICU.
namespace UnicodeText {

// User-perceived characters (extended grapheme clusters).
QStringList characters(const QString &text);
qsizetype characterCount(const QString &text);
qsizetype scalarCount(const QString &text);

// Split at code points with the White_Space property, empty pieces dropped.
QStringList splitAtWhiteSpace(const QString &text);
// Split at the space character U+0020 only, empty pieces dropped.
QStringList splitAtSpace(const QString &text);
// Trims White_Space code points from both ends.
QString trimmedWhiteSpace(const QString &text);

// Locale-independent full case mapping.
QString lowercased(const QString &text);
QString uppercased(const QString &text);

// A compiled ICU regular expression; immutable and shareable between threads.
class Regex
{
public:
    // caseInsensitive adds ICU's case-insensitive flag to whatever the pattern says itself.
    explicit Regex(const QString &pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    bool isValid() const { return m_compiled != nullptr; }
    bool containsMatch(const QString &text) const;
    // The end (in UTF-16 units) of a match that begins at the start of the text, if any.
    std::optional<qsizetype> matchAtStart(const QString &text) const;
    QString replaceAll(const QString &text, const QString &replacement) const;
    // Every match from the start, each search beginning where the previous match ended.
    QStringList matches(const QString &text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace UnicodeText
