#pragma once
// The test player on the chickens track: it holds the finger down all the way
// round and slides it to steer the leader over the mud pools ahead (a dirty
// leader paints), keeping to the middle of the track between them.

namespace autoplay {

// One frame of play; holding says whether the finger is already down and is
// updated. False when this is not a chickens track being played.
bool PlayChickensTrack(bool& holding);

}  // namespace autoplay
