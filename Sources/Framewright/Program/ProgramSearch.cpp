/*
 * Makes the search engines on demand and builds the search controller over them. The model store
 * and the recogniser are each created by the first call that asks and returned again by later
 * ones. The controller and the caller share one SearchEngines, so both reach the same two objects.
 */
#include "Framewright/Program/ProgramSearch.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Search/SearchSetup.h"
#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Runner/RecognitionTurns.h"
#include "FramewrightSearch/Store/SearchModelStore.h"

#include <QDesktopServices>

namespace {

class ProgramSearchDesktop : public SearchDesktop
{
public:
    // xdg-open (or the desktop's opener) gets the address as one argument: no shell sees the words.
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool reduceMotion() override { return Motion::reduceMotion(); }
};

} // namespace

// The recogniser's turns exist from the start; the recogniser itself only once asked for.
struct SearchEngines::Recognition
{
    // Declared before the recogniser, whose setup is given the address of these turns: members are
    // destroyed in reverse order, so the turns outlast it.
    RecognitionTurns turns;
    std::unique_ptr<LocalScreenshotRecognizer> recognizer;
};

SearchEngines::SearchEngines() : m_recognition(std::make_unique<Recognition>())
{ }

SearchEngines::~SearchEngines() = default;

SearchModelStore &SearchEngines::modelStore()
{
    if (!m_store)
        m_store = std::make_unique<SearchModelStore>(SearchSetup::modelStore());
    return *m_store;
}

LocalScreenshotRecognizer &SearchEngines::recognizer()
{
    if (!m_recognition->recognizer)
        m_recognition->recognizer
            = std::make_unique<LocalScreenshotRecognizer>(SearchSetup::recognizer(&m_recognition->turns));
    return *m_recognition->recognizer;
}

ProgramSearch makeProgramSearch(PreferencesStore &preferences)
{
    auto engines = std::make_shared<SearchEngines>();
    auto controller = std::make_unique<LocalScreenshotSearchController>(
        engines, std::make_unique<ProgramSearchDesktop>(), preferences);
    // Taken before the return, whose braces are evaluated left to right: by the second place
    // `controller` has been moved from and would give null.
    QPointer<LocalScreenshotSearchController> guard = controller.get();
    return { std::move(controller), guard, std::move(engines) };
}
