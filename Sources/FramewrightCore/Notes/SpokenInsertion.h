#pragma once

#include <QString>
#include <QStringView>

// Fits dictated words in at the caret: a space before and after where the surrounding text asks for
// one, and the first letter in upper case at the start of a sentence, in lower case inside one
// (unless the word keeps its capital, such as "I" or "NASA").
struct SpokenInsertion
{
    bool spaceBefore = false;
    bool spaceAfter = false;
    bool startsSentence = true;

    SpokenInsertion() = default;
    // The note's text before and after the caret (around the selection when there is one).
    SpokenInsertion(QStringView before, QStringView after);

    // The exact text to insert for the dictated words; empty for blank words.
    QString text(QStringView spoken) const;

    // Characters after which no space is put.
    static bool isOpening(QStringView character);
    // Characters before which no space is put.
    static bool isClosing(QStringView character);
    // Characters after which a sentence starts.
    static bool isSentenceEnd(QStringView character);

    // Whether dictated words keep their first capital inside a sentence: "I", "I'm", acronyms.
    static bool keepsCapital(QStringView words);

    friend bool operator==(const SpokenInsertion &, const SpokenInsertion &) = default;
};
