#pragma once

#include <functional>
#include <memory>

class CaptureLibrary;
class DesktopEnvironment;
class EditorWindowSet;
class InterfaceSound;
class LibraryTextRecognition;
class LibraryWindowService;
class MediaTitleReading;
class PinBoard;
class PreferencesStore;
struct ProgramSearch;
class ShortcutStore;
class Thumbnails;
class WindowArrivals;

// The program's library with what lives as long as it: the recognised-text toast, the thumbnails,
// the background text reader, the notes' dictation and writer, and the library window over it. The
// editors and the pins it opens are made first; the services keep them.
struct ProgramLibrary
{
    std::unique_ptr<CaptureLibrary> library;
    std::unique_ptr<EditorWindowSet> editors;
    std::unique_ptr<PinBoard> pins;
    // Its windowMade signal is for the shell.
    std::unique_ptr<LibraryWindowService> window;
    // One cache of thumbnails for the library window, the cards, the history and the viewers; the
    // library holds it, and outlives every one of them.
    Thumbnails *thumbnails = nullptr;
    // The whole-text recognition, which a text capture prepares while its area is being chosen.
    std::shared_ptr<LibraryTextRecognition> recognition;
    // The text a movie or GIF shows, read by the recogniser that names captures by their content
    // (made when first asked for); the library, the takes and the recording delivery share it.
    std::shared_ptr<MediaTitleReading> titles;
};

struct ProgramLibraryParts
{
    DesktopEnvironment &environment;
    PreferencesStore &preferences;
    const ShortcutStore &shortcuts;
    // The library starts and stops the web search of its captures; the notes write with its model.
    const ProgramSearch &search;
    // The interface sounds; the library window plays "Delete" as captures go to the trash.
    std::shared_ptr<InterfaceSound> sound;
    // Where the text toast announces its window.
    WindowArrivals &arrivals;
};

ProgramLibrary makeProgramLibrary(const ProgramLibraryParts &parts);
