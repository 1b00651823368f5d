#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// One release's notes, as the What's New window shows them and the release-notes files and
// update feeds carry them (one JSON object per release).
struct ReleaseNotes
{
    struct Feature
    {
        QString title;
        QString detail;
        std::optional<QString> picture; // base name of a picture among the resources

        friend bool operator==(const Feature &, const Feature &) = default;
    };

    QString version; // dotted numbers, compared by AppVersion
    QString date; // year, month and day joined by hyphens, e.g. 2025-03-14
    QList<Feature> newFeatures; // the "new" list
    QStringList fixed;

    // Keys "version", "date", "new" (feature objects with "title", "detail" and an optional
    // "picture") and "fixed" (texts); other keys are ignored. None when a required key is missing
    // or any value has the wrong type.
    static std::optional<ReleaseNotes> fromJson(const QJsonObject &object);
    static std::optional<ReleaseNotes> fromJson(const QByteArray &json);
    // "picture" is written only when present.
    QJsonObject toJson() const;

    // The date at 12:00 UTC in the Gregorian calendar, from exactly three numeric pieces of `date`
    // (non-numeric pieces are skipped); none otherwise.
    std::optional<QDateTime> releaseDate() const;
    // The day of the month and the full month name in the locale's order and words, no year, in UTC.
    std::optional<QString> displayDate(const QLocale &locale) const;

    friend bool operator==(const ReleaseNotes &, const ReleaseNotes &) = default;
};
