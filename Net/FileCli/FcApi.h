#pragma once
// The file client: fetches data files of the local data archive from the file servers.
// Callers ask by base id; each request becomes a task, expanded through the dependency
// table into the versions needed (dependencies first); the archive side says which are
// present, the missing ones are requested from the current server in batches of 16 (at
// most 32 in flight), and a task finishes when all its files are stored. One lock guards
// tasks, file records and counters; it is taken before the connection's and the archive
// side's.

#include "Net/FileCli/FcTypes.h"

#include <stdint.h>

struct ExeFile;
struct PropContext;

// FileCliAddTask's flags: the priority in bits 0-1.
enum : unsigned {
    FILECLI_TASK_NO_DEPENDENCIES = 0x20,
    FILECLI_TASK_ALL_FILES = 0x40,
};

// How often a dependency table that fails its checks is fetched again before the tasks that
// wait for it fail.
constexpr unsigned FILECLI_DEP_TABLE_TRIES = 3;
// How often a file is fetched while its deliveries fail their checks or their expansion: it
// comes from a server, and one that always fails must not be fetched for ever.
constexpr unsigned FILECLI_FILE_TRIES = 3;

// On the event context that will call FileCliPump (none: the background timer does all).
void FileCliStart(ExeFile* primary, ExeFile* staticArchive, unsigned nameFlags);
void FileCliStop();
uint32_t FileCliAddTask(const uint32_t* baseIds, unsigned count, unsigned flags);
void FileCliCancel(uint32_t sequence);
// 3 once the task of the caller's property context is finished or never was; 4 when it
// failed; else the connection state.
EFileCliState FileCliGetTaskState(uint32_t sequence);
EFileCliState FileCliGetState(uint32_t* programFileId);
EFileCliState FileCliGetProgress(FileCliProgress* progress);
uint32_t FileCliCheckProgramFile();
unsigned FileCliGetPort();
PropContext* FileCliGetPropContext();
// Bits 0-1 the archive side's work limit, bit 30 its incremental flag, bit 31 background mode.
void FileCliSetMode(uint32_t mode);
// The per-frame call on the client event context; true when work finished.
bool FileCliPump();
void FileCliUpdate(bool completed);

// From the archive side. False, fetching nothing, once the file has failed
// FILECLI_FILE_TRIES times: the caller then fails it (FileCliFail).
bool FileCliRetry(uint32_t fileId, uint32_t baseId);
uint32_t FileCliOnDepTable(uint32_t baseId, uint32_t bytes, const void* data);
void FileCliCheckCorrupt(uint32_t fileId, uint32_t baseId, uint32_t error);
// The version cannot be stored: the tasks that need it fail.
void FileCliFail(uint32_t fileId, uint32_t baseId, const char* reason);

// The calls the server connection makes up into the file client, for the fuzz target that
// plays the server above the packet receiver.
struct FileSrvClient;
const FileSrvClient* IFileCliServerClient();
