#pragma once
// The decode thread ("DsDecodeThread") and its tasks: whole-file MP3 decodes into one device
// sound, streams that keep a device ring buffer filled (from MP3 data or the music plug-in),
// and the volume fade-outs of stopping sounds. Tasks wait on a run list under one lock and
// run one after the other on the thread; finished ones move to a finished list, and the
// game-logic side deletes them (SndThreadReap, from SndUpdate), running their done callbacks
// there. Owners follow their tasks through HDecodeTask handles.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Sound/SndDevice.h"

#include <stdint.h>

class SndFilter;

typedef HandleRec* HDecodeTask;
typedef void* (*SndDecodeDoneFn)(void* param);

// Files larger than this are streamed (but trimmed looping ones).
constexpr uint32_t SND_DECODE_WHOLE_MAX_BYTES = 0x40000;
// An MP3 stream's ring holds this many frames of PCM.
constexpr uint32_t SND_STREAM_RING_FRAMES = 152;
// Bytes kept free between a refill and the play cursor.
constexpr uint32_t SND_STREAM_GUARD_BYTES = 32;
constexpr uint32_t SND_REAP_INTERVAL_MS = 166;

// The optional prefix of an MP3 sound file: "AMP", then the sample frames to drop from the
// start and from the end (int32, little-endian; negative counts as 0).
constexpr uint32_t SND_AMP_HEADER_BYTES = 11;

// Always 1: starts the MP3 decoder, loads the music plug-in, starts the thread.
int SndThreadInitialize();
// Stops the thread and deletes every task, queued or finished, without done callbacks.
void SndThreadShutdown();
void SndThreadReap();

// Whether a sound file is streamed rather than decoded whole.
int SndDecodeWantsStream(const void* data, uint32_t bytes, uint32_t flags);
// file (may be null) is kept open while the task runs; data stays the caller's and must live
// as long. SND_FLAG_STREAMING in flags makes a stream.
HDecodeTask SndDecodeCreate(HFile file, const void* data, uint32_t bytes, uint32_t flags, SndFilter* filter);
HDecodeTask SndDecodeCreatePlugin(uint32_t stream);
// 0 while not ready. Ready: the sound (one reference for the caller, or null), its bytes and
// format. A whole-file result, and a task already gone, close *task and null it.
int SndDecodeGetResult(HDecodeTask* task, SndSound** sound, uint32_t* bytes, WaveFormat* format);
// Fades sound (one reference taken) to silence over ms, offset added to the faded attenuation.
void SndDecodeFadeOut(SndSound* sound, uint32_t ms, int32_t offset);
// The task runs fn (param) on the game-logic side when it is deleted; a task already gone
// runs it now and returns its result.
void* SndDecodeSetDoneCallback(HDecodeTask task, SndDecodeDoneFn fn, void* param);

// Whole-file decodes in progress.
uint32_t SndDecodeGetActiveCount();

// Tests and tools only: the running state without a thread (the decoder started), and one
// pump pass on the caller's thread; returns the next time-out in ms (IO_INFINITE: none).
void ISndThreadStartManual();
uint32_t ISndThreadPump();
// Tasks on the run list and on the finished list.
unsigned ISndThreadQueued();
unsigned ISndThreadFinished();
