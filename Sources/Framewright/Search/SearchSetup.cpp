/*
 * Fills the setups of the model store and the recogniser from the program's fixed paths.
 */
#include "Framewright/Search/SearchSetup.h"

#include "Framewright/Search/TesseractScreenshotText.h"
#include "Platform/Paths/Paths.h"

#include <QDir>

namespace SearchSetup {

QString programPath()
{
    return QDir(Paths::searchRuntimeFolder()).filePath(QStringLiteral("llama-mtmd-cli"));
}

ModelStoreSetup modelStore()
{
    ModelStoreSetup setup;
    setup.root = Paths::modelFolder();
    return setup;
}

RecognizerSetup recognizer(RecognitionTurns *turns)
{
    RecognizerSetup setup;
    setup.program = programPath();
    setup.runtimeFolder = Paths::searchRuntimeFolder();
    setup.temporaryFolder = Paths::privateTemporaryFolder();
    setup.turns = turns;
    // A factory and not a ready object: the text reader is made when this is called, and the
    // result can be null.
    setup.makeText = [] { return TesseractScreenshotText::create(); };
    return setup;
}

} // namespace SearchSetup
