// What the music stream does, as the player tells it to the window and the
// desktop. Apart from the façade so that the audio piece can name it without
// depending on the façade above it.
#pragma once

namespace velmo::player {

// Paused music is neither playing nor stopped, and a track that has played
// to its end is stopped.
enum class SoundState { stopped, playing, paused };

}  // namespace velmo::player
