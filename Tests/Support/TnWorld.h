#pragma once
// The small generated world the program runs in against the stand-ins: the ids and places
// the stand-in servers and the end-to-end tests share with the data generator (TnWorldGen).
// Everything it names is test data made at build time from the fixture writers of this
// folder; nothing comes from any game.
//
// File ids are the archive's base ids, the ones the program opens; the stand-in file server
// serves version TN_WORLD_SERVED_VERSION of each (its dependency table maps one to the other).

#include <stdint.h>

// --- The map ---------------------------------------------------------------------------------
// The map id the game server enters (an outpost of world 1), and the map file it names for it
// (the map-file messages carry this file id).
constexpr uint32_t TN_WORLD_MAP_ID = 143;
constexpr uint32_t TN_WORLD_MAP_FILE_ID = 0x00700001;
// The crate model of the map's three props (east of the other agents' walk).
constexpr uint32_t TN_WORLD_PROP_FILE_ID = 0x00700002;
// The terrain's tiles (grass, sand, mud: generated plain checkers), from this id on.
constexpr uint32_t TN_WORLD_TILE_FILE_ID = 0x00700003;
constexpr unsigned TN_WORLD_TILES = 3;
// The sky dome's texture (a generated blue gradient).
constexpr uint32_t TN_WORLD_SKY_FILE_ID = 0x00700006;
// The map's files, as a map manifest lists them (the map after the files it needs). They are
// in the archive already: the start-up download brought them.
constexpr uint32_t TN_WORLD_MAP_FILES[] = {TN_WORLD_PROP_FILE_ID, TN_WORLD_TILE_FILE_ID, TN_WORLD_TILE_FILE_ID + 1,
                                           TN_WORLD_TILE_FILE_ID + 2, TN_WORLD_SKY_FILE_ID, TN_WORLD_MAP_FILE_ID};
// The square the terrain covers, in world units, centred on the origin; the walkable plane is
// the inner square of half size TN_WORLD_WALK_HALF (its path data cover it; the crates have no
// collision, so nothing blocks it).
constexpr float TN_WORLD_MAP_HALF = 3072.0f;
constexpr float TN_WORLD_WALK_HALF = 2048.0f;
// Heights are world z, and up is -z. The flat ground's z; east of the walkable square the ground
// steps down (to z 64, then 128) into a pond (from the 14th of 16 columns of terrain blocks on)
// under water whose surface is at z TN_WORLD_WATER_Z (the environment's water altitude is its
// negative).
constexpr float TN_WORLD_GROUND_Z = 0.0f;
constexpr unsigned TN_WORLD_POND_FIRST_BLOCK = 14;
constexpr float TN_WORLD_WATER_Z = 40.0f;
// The player's spawn point and facing (as the map-file message carries it: 0 to 255 for a turn).
constexpr float TN_WORLD_SPAWN_X = 0.0f;
constexpr float TN_WORLD_SPAWN_Y = 0.0f;
constexpr uint32_t TN_WORLD_SPAWN_FACING = 0;
// Where the other agents stand and walk: a second spawn point and the end of a walk from it.
constexpr float TN_WORLD_OTHER_X = 400.0f;
constexpr float TN_WORLD_OTHER_Y = 200.0f;
constexpr float TN_WORLD_WALK_TO_X = 400.0f;
constexpr float TN_WORLD_WALK_TO_Y = -600.0f;

// --- The character ---------------------------------------------------------------------------
// The character's appearance word: profession 1, race 0, sex 0, height 0, first face, hair
// and colours. (Fields: face bits 15-19, hair colour 10-14, hair 24-29, profession 20-23,
// race 30-31, height 1-4, sex 0, skin colour 5-9.)
constexpr uint32_t TN_WORLD_PROFESSION = 1;
constexpr uint32_t TN_WORLD_APPEARANCE = TN_WORLD_PROFESSION << 20;
// The composite data file (the program's fixed id) and the files of the one player model it
// lists: a skeleton with its animations and a body part (drawn in a plain material).
constexpr uint32_t TN_WORLD_COMPOSITE_FILE_ID = 13290;
constexpr uint32_t TN_WORLD_SKELETON_FILE_ID = 0x00700010;
constexpr uint32_t TN_WORLD_BODY_FILE_ID = 0x00700011;
constexpr uint32_t TN_WORLD_ANIMATION_FILE_ID = 0x00700013;

// --- The pre-game scene ----------------------------------------------------------------------
// The landscape behind the log-in and character screens: the scene the pre-game frame builds
// for its default scene preference (the program's model ids of that scene), each model plain
// generated shapes in the plain material. The landscape is a ground reaching past the camera's
// far plane, with the characters' standing place (its placement point, at the origin); the sky
// a ceiling as wide, kept around the viewer; a low kerb about the standing place (the rock of
// either detail) and two steps; a plate under the selected character (its aura), a marker over
// its head, and a glow drawn only with post-processing. The log-in screen's camera turns about
// the standing place: from there the scene looks the same on every side, so its pictures hold.
constexpr uint32_t TN_WORLD_PREGAME_LANDSCAPE_FILE_ID = 301007;
constexpr uint32_t TN_WORLD_PREGAME_HEAD_FILE_ID = 301072;
constexpr uint32_t TN_WORLD_PREGAME_DETAIL_LOW_FILE_ID = 300852;
constexpr uint32_t TN_WORLD_PREGAME_DETAIL_HIGH_FILE_ID = 300851;
constexpr uint32_t TN_WORLD_PREGAME_GLOW_FILE_ID = 229360;
constexpr uint32_t TN_WORLD_PREGAME_AURA_FILE_ID = 164377;
constexpr uint32_t TN_WORLD_PREGAME_STONE_FILE_IDS[2] = {301016, 301026};
constexpr uint32_t TN_WORLD_PREGAME_SKY_FILE_ID = 301069;
// The key of the landscape's placement point.
constexpr uint32_t TN_WORLD_PREGAME_PLACEMENT_KEY = 0x8EBF;

// --- Sound and music -------------------------------------------------------------------------
// The program's own ids of the sound system's category and reverb files.
constexpr uint32_t TN_WORLD_SOUND_CATEGORY_FILE_ID = 175192;
constexpr uint32_t TN_WORLD_SOUND_REVERB_FILE_ID = 175191;
// One sound and one music track, generated silent MPEG audio frames: the pre-game screen's
// own start sound and music (the program's ids), which it plays on the way to the log-in.
constexpr uint32_t TN_WORLD_SOUND_FILE_ID = 96693;
constexpr uint32_t TN_WORLD_MUSIC_FILE_ID = 134812;

// --- Texts -----------------------------------------------------------------------------------
// Language 0's string files that the program's tables name, each of this many strings, every
// one a generated label "Text <string id>".
constexpr uint32_t TN_WORLD_STRINGS_PER_FILE = 1024;
// Except the string made of its one literal argument, which the program builds names and chat
// lines with: it reads that argument, as the game's own does.
constexpr uint32_t TN_WORLD_LITERAL_STRING = 8;

// --- The interface ---------------------------------------------------------------------------
// The interface's material-effects table (the program's id), generated: one effect of this key.
constexpr uint32_t TN_WORLD_UI_EFFECTS_FILE_ID = 206255;
constexpr uint32_t TN_WORLD_UI_EFFECT_KEY = 7;

// --- Fonts and licence agreements ----------------------------------------------------------
// The font table's files of the first three character ranges (the committed fixture fonts) and
// every licence agreement file (generated texts): Tests/Support/TnWorldFonts.h. Their ids are of
// the range the program's tables keep for files the game's data supplies, which no download
// carries: the stand-in writes them into the run's archive before the program starts.

// --- Serving ---------------------------------------------------------------------------------
// The stand-in serves base id b as file id b + TN_WORLD_SERVED_VERSION. Every generated file
// comes with the start-up download (its dependency table makes the start-up manifest's first
// file need them all), so the map is in the archive before the game server names it.
constexpr uint32_t TN_WORLD_SERVED_VERSION = 0x01000000;
// The generator writes the files into TnWorldData under the build's Tests/Support folder
// (Tests/Support/TnWorldFiles.h gives the layout); TnStandIns serves them from there.
