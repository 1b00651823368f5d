#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// One file of a batch written into the export folder.
struct ExportJob
{
    // A picture to encode in the batch's format; when null, `source` is written instead.
    QImage image;
    // A stored file: a picture read and encoded in the batch's format when `encodeSource`, else
    // copied whole (a recording).
    QString source;
    bool encodeSource = false;
    // The name wanted, with its extension. A free one is taken just before the write, so that no two
    // files of a batch, nor a file already there, share a name.
    QString fileName;
};

struct ExportResult
{
    enum class Failure {
        none,
        missing, // no source, or it has gone
        unreadable, // the source picture could not be decoded
        encoding,
        writing,
    };

    std::optional<QString> path; // where the file was written
    Failure failure = Failure::none;
    QString error; // the reason, a sentence for the alert; empty when written
};

using ExportResults = QList<ExportResult>;
