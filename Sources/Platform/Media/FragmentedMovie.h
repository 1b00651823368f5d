#pragma once

#include <QtGlobal>

class QIODevice;

// A fragmented MPEG-4 file as a take writes it: a header without samples, then fragments (an index
// box "moof" and the data box "mdat" it describes), each complete on disk before the next begins.
namespace FragmentedMovie {

// How much of the file's beginning a player can read: whole top-level boxes through the last complete
// fragment, without the pieces of one that was being written when the writing stopped. 0 when it
// holds no complete fragment, and so no picture.
qint64 playableLength(QIODevice &file);

} // namespace FragmentedMovie
