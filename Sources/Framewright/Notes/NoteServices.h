#pragma once

#include "Framewright/Services/LibraryController.h"

#include <QPointer>

#include <functional>

class DictationService;
class NoteWriterBackend;

// What every note field of the program shares: the library the notes are stored in, dictation, and
// the road to the local model for AI notes. Held by the hosts for as long as they live; the program
// keeps the pieces as long as the library.
struct NoteServices
{
    QPointer<LibraryController> library;
    DictationService *dictation = nullptr;
    NoteWriterBackend *writing = nullptr;
    std::function<bool()> reduceMotion;
};
