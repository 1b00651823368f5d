#pragma once

#include "FramewrightCore/Search/ScreenshotSearchProvider.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// A web search query that passed validation: typed by the user or written by the local model.
class ScreenshotSearchQuery
{
public:
    // Why a text or a model answer was refused. No message of its own: the caller words it.
    enum class Invalid {
        query, // not an acceptable search query
        response, // the model's answer is unusable (too long, or no JSON object in it)
        noSubject, // the model's answer says it found no subject
    };

    // The JSON decoder's own refusal of a braced text that is not the expected object.
    struct DecodingError
    {
        QString message;
        friend bool operator==(const DecodingError &, const DecodingError &) = default;
    };

    using DecodeResult = std::variant<ScreenshotSearchQuery, Invalid, DecodingError>;

    // The longest query, in characters, the model is asked to write (the "maxLength" of "query" in
    // the answer schema); shortening starts at the same length.
    static constexpr int answerLimit = 120;

    // Trimmed; 2 to 180 characters, at most 30 space-separated words, no control or format
    // characters, no web address or search operator. None means Invalid::query.
    static std::optional<ScreenshotSearchQuery> validating(const QString &text);

    // The model's answer: the JSON object between its first "{" and its last "}" whose "query" holds
    // the words, cleaned of a stock preamble (and, when asked, of people's names), refused when it
    // gives up, shortened, then validated.
    static DecodeResult decode(const QString &answer, bool withoutPeople);

    const QString &text() const { return m_text; }

    // https://<host><path>?q=<text>, the text percent-encoded so that "+", "&", "=" and "#" survive.
    QUrl url(ScreenshotSearchProvider provider) const;

    friend bool operator==(const ScreenshotSearchQuery &, const ScreenshotSearchQuery &) = default;

private:
    explicit ScreenshotSearchQuery(const QString &text) : m_text(text) { }
    QString m_text;
};
