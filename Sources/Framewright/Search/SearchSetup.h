#pragma once

#include "FramewrightSearch/Recognizer/LocalScreenshotRecognizer.h"
#include "FramewrightSearch/Store/ModelStoreSetup.h"

class RecognitionTurns;

// The program's own places for screenshot search: the model folder, the search runtime folder the
// outside program must be installed in, and the private temporary folder. Fixed here, never taken
// from the environment.
namespace SearchSetup {

QString programPath(); // <search runtime folder>/llama-mtmd-cli
ModelStoreSetup modelStore();
RecognizerSetup recognizer(RecognitionTurns *turns);

} // namespace SearchSetup
