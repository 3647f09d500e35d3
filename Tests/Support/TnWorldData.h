#pragma once
// The generated world (Tests/Support/TnWorld.h), made from this folder's fixture writers: a
// shipped map of flat terrain with its zones, props, path data, environment (sky, haze,
// water colours) and spawn points; the composite data naming one player model (a skeleton
// with its idle and walking sequences, an animation file with two more, a body part); the
// pre-game scene's models (plain shapes: a ground with the characters' standing place, a sky,
// a low stage, the selected character's plate and marker); the sound system's category and reverb files; one sound and one music track (silent MPEG
// audio frames, generated: no recording ships with the tree); language 0's string files of
// generated labels. Test data, not game data.

#include "Tests/Support/TnWorldFiles.h"

#include <string>
#include <vector>

// The sequences the skeleton holds itself and the ones its animation file adds.
constexpr uint32_t TN_WORLD_SEQ_IDLE = 0x33E48DF5;
constexpr uint32_t TN_WORLD_SEQ_WALK = 0x33E48D3C;
constexpr uint32_t TN_WORLD_SEQ_RUN = 0x33E46F23;

// Every file of the world, each after the files it needs. False, with *error, when a part
// cannot be made (the map's own conversion checks it before it is shipped). It runs with a
// default archive of its own (in a temporary folder), and leaves none set.
bool TnWorldBuild(std::vector<TnWorldFile>* files, std::string* error);
// Text as the program's profile and text files are: UTF-16 little-endian with its mark, lines
// ended by CR LF.
std::string TnWorldUtf16Text(const std::string& text);
