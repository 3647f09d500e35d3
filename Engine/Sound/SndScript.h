#pragma once
// Sound scripts: small byte-code programs with a table of sound file names, kept in a chunk
// container of type 8 (chunk 1 the names, UTF-16 each ended by 0; chunk 2 the code). A script
// sound's context runs its program from the sound update: it picks files, sets volume, pan,
// pitch, envelopes, distance and category, starts child sounds and music, waits, keeps
// variables, calls callbacks and chooses a reverb preset. Nothing a program holds stops the
// program: bad opcodes, cut instructions and runaway loops end it, and out-of-range values
// fall back. Game-logic side only.

#include "Base/Rtl/Handle.h"
#include "Base/Services/Riff.h"
#include "Engine/Sound/SndDevice.h"

#include <stdint.h>

typedef HandleRec* HSndScriptCode;
typedef HandleRec* HSndScriptContext;

// Instructions: the opcode byte, then 1 variable index byte (0, 1), a 32-bit little-endian
// immediate (2) or a 16-bit little-endian code offset (7, 8, 9); the others stand alone and
// take their operands from the stack. Values are 32-bit ints, fractions in hundredths.
enum SndScriptOp : uint8_t {
    SND_SCRIPT_OP_PUSHVAR = 0,
    SND_SCRIPT_OP_STOREVAR = 1,
    SND_SCRIPT_OP_PUSH = 2,
    SND_SCRIPT_OP_POP = 3,
    SND_SCRIPT_OP_ADD = 4,
    SND_SCRIPT_OP_SUB = 5,
    SND_SCRIPT_OP_LESS = 6,
    SND_SCRIPT_OP_JZ = 7,
    SND_SCRIPT_OP_JNZ = 8,
    SND_SCRIPT_OP_JMP = 9,
    SND_SCRIPT_OP_END = 10,
    SND_SCRIPT_OP_WAIT = 11,
    SND_SCRIPT_OP_RANDOM = 12,
    SND_SCRIPT_OP_PLAY = 13,
    SND_SCRIPT_OP_PAN = 14,
    SND_SCRIPT_OP_VOLUME = 15,
    SND_SCRIPT_OP_PITCH = 16,
    SND_SCRIPT_OP_POSITIONED = 17,
    SND_SCRIPT_OP_DROP = 18,
    SND_SCRIPT_OP_LOOP = 19,
    SND_SCRIPT_OP_VOLUMEKEY = 20,
    SND_SCRIPT_OP_PANKEY = 21,
    SND_SCRIPT_OP_PITCHKEY = 22,
    SND_SCRIPT_OP_VOLUMEDB = 23,
    SND_SCRIPT_OP_CATEGORY = 24,
    SND_SCRIPT_OP_GETMUSICMODE = 25,
    SND_SCRIPT_OP_MUSIC = 26,
    SND_SCRIPT_OP_WAITCHILDREN = 27,
    SND_SCRIPT_OP_EQUAL = 28,
    SND_SCRIPT_OP_REVERB = 29,
    SND_SCRIPT_OP_MUSICPLAYING = 30,
    SND_SCRIPT_OP_MUSICSTOP = 31,
    SND_SCRIPT_OP_SETMUSICMODE = 32,
    SND_SCRIPT_OP_PUSHPRIORITY = 33,
    SND_SCRIPT_OP_GETVARIANT = 34,
    SND_SCRIPT_OP_TESTVARIANT = 35,
    SND_SCRIPT_OP_METER = 36,
    SND_SCRIPT_OP_CALLBACK = 37,
    SND_SCRIPT_OP_MUSICFADE = 38,
    SND_SCRIPT_OP_RANDOMOTHER = 39,
    SND_SCRIPT_OP_NOTEQUAL = 40,
    SND_SCRIPT_OP_FADETYPE = 41,
    SND_SCRIPT_OP_FADEOCCLUSION = 42,
    SND_SCRIPT_OP_DISTANCE = 43,
    SND_SCRIPT_OP_SETLOCAL = 44,
    SND_SCRIPT_OP_GETLOCAL = 45,
    SND_SCRIPT_OP_SETGLOBAL = 46,
    SND_SCRIPT_OP_GETGLOBAL = 47,
    SND_SCRIPT_OP_COUNT = 48,
};

constexpr unsigned SND_SCRIPT_RIFF_TYPE = 8;
constexpr uint32_t SND_SCRIPT_CHUNK_NAMES = 1;
constexpr uint32_t SND_SCRIPT_CHUNK_CODE = 2;
constexpr unsigned SND_SCRIPT_STACK = 32;
constexpr unsigned SND_SCRIPT_VARS = 32;
constexpr unsigned SND_SCRIPT_RUN_LIMIT = 499;         // instructions per run
constexpr uint32_t SND_SCRIPT_WAIT_MAX_MS = 300000;
constexpr uint32_t SND_SCRIPT_CHILD_POLL_MS = 500;     // waiting for the children
constexpr uint32_t SND_SCRIPT_ENDED_POLL_MS = 100;     // ended, children still playing

// The code of a container (the script file's path gives the folder its names are joined to;
// an archive path gives none). A container without code holds a program that only ends.
HSndScriptCode SndScriptCodeLoad(const char16_t* path, HRiff container);
unsigned SndScriptCodeNameCount(HSndScriptCode code);

// flags are the script sound's: its children keep (flags & 0x8001A000) and type 1.
HSndScriptContext SndScriptContextCreate(HSndScriptCode code, const SndVector* position, float distance,
                                         uint32_t flags);
// Runs the program from where it stopped: the delay until the next run, 0 once the program
// has ended and no child sound or music is left.
uint32_t SndScriptRun(HSndScriptContext context);
// The program ends; the children stop with the fade and the music goes.
void SndScriptContextStop(HSndScriptContext context, uint32_t fadeMs);
void SndScriptContextSetPosition(HSndScriptContext context, const SndVector* position);
void SndScriptContextSetVolume(HSndScriptContext context, float volume);
void SndScriptContextSetVar(HSndScriptContext context, uint32_t key, int32_t value);
// The first non-zero level among the children.
float SndScriptContextGetLevel(HSndScriptContext context);
// The preset index the program chose, -1 for none.
int32_t SndScriptContextGetReverb(HSndScriptContext context);
// True once after each run that chose a preset.
bool SndScriptContextTakeReverbMark(HSndScriptContext context);
// Children and music closed, the program back at its start with the stack and variables
// zeroed.
void SndScriptContextReset(HSndScriptContext context);
unsigned SndScriptContextChildCount(HSndScriptContext context);
// The generator every script draws from.
void SndScriptSeed(uint32_t seed);
// While on, every child a script plays is logged with its context, "3D" or "2D" and its path.
void SndScriptSetDebug(bool on);
