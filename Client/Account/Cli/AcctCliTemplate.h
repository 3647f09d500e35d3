#pragma once
// The local template store: the player's skill and equipment templates, one template code a
// ".txt" file under "Templates/Skills" and "Templates/Equipment" in the user data folder, each
// folder and template known by a small id (0 none). The template windows list, read, save,
// rename and delete them here and hear of each change by UI broadcasts, with the id (or, for
// UI_MSG_TEMPLATE_STORE_READY, the type) as the first word: UI_MSG_TEMPLATE_ADDED,
// UI_MSG_TEMPLATE_UPDATED, UI_MSG_TEMPLATE_REMOVED.
//
// Names are outside input. A name is cleaned (blanks and dots at its start, the characters
// . * : / < > | ? " and controls anywhere, blanks at its end dropped) and split into folders at
// its backslashes, empty parts dropped; a name that climbs ("." or "..") or starts at a root
// is refused with ACCOUNT_TEMPLATE_ERROR_NAME. Names compare without letter case. Every file is
// reached from the type's root folder without following a symbolic link. Template files hold
// at most ACCOUNT_TEMPLATE_FILE_MAX_BYTES; a longer one is invalid (error 0).
//
// A wrong type or store, a stale id or a null argument is the caller's mistake and stops the
// program. Error words are ACCOUNT_TEMPLATE_ERROR_*; a null error word is allowed.

#include "Client/Account/AcctTemplate.h"

#include <stdint.h>

struct AcctCliTemplateStore;

constexpr uint32_t ACCOUNT_TEMPLATE_STORE_LOCAL = 0;
constexpr uint32_t ACCOUNT_TEMPLATE_STORES = 1;
constexpr unsigned ACCOUNT_TEMPLATE_FILE_MAX_BYTES = 4096;
constexpr unsigned ACCOUNT_TEMPLATE_NAME_CHARS = 260;

enum : uint32_t {
    ACCOUNT_TEMPLATE_STATE_NONE = 0,
    ACCOUNT_TEMPLATE_STATE_LOADING = 1,
    ACCOUNT_TEMPLATE_STATE_READY = 2,
};

// Scans the type's tree once; nothing while it is loading or ready. In an interactive event
// loop a worker of the pool scans and decodes the files and the type stays loading until its
// post reaches this context, where the records are made and UI_MSG_TEMPLATE_STORE_READY is
// broadcast; elsewhere (no loop, a replay) the scan runs at once.
void AccountCliTemplateLoad(uint32_t type);
uint32_t AccountCliTemplateIsReady(uint32_t type);
uint32_t AccountCliTemplateGetState(uint32_t type);
void AccountCliTemplateUnload(uint32_t type);

// Enumeration from id 0: the next folder or template of the type whose name holds the filter
// (a folder name with its trailing backslash, or "" for the top level) with no backslash after
// it. 1 and the id, or 0 and id 0 at the end.
uint32_t AccountCliTemplateDirGetNext(uint32_t type, const char16_t* filterPath, uint32_t* dirId);
uint32_t AccountCliTemplateGetNextInDir(uint32_t type, const char16_t* filterPath, uint32_t* templateId);
const char16_t* AccountCliTemplateGetDirName(uint32_t dirId);
void AccountCliTemplateGetDirPath(uint32_t type, char16_t* path, unsigned chars);
// The part of the name after its last backslash.
const char16_t* AccountCliTemplateGetName(uint32_t templateId);
// The whole name, folders included.
const char16_t* AccountCliTemplateGetFullName(uint32_t templateId);
uint32_t AccountCliTemplateGetType(uint32_t templateId);
uint32_t AccountCliTemplateGetStore(uint32_t templateId);

// The data, read from the file when not cached (an empty template every time).
uint32_t AccountCliTemplateGetSkills(uint32_t templateId, AccountTemplateDataSkill* data, uint32_t* error);
uint32_t AccountCliTemplateGetEquipment(uint32_t templateId, AccountTemplateDataEquip* data, uint32_t* error);
// Writes the named file (over an existing one; the name of an existing record in another
// letter case writes that record's file). A failed write keeps the old file and the records.
uint32_t AccountCliTemplateSaveSkills(uint32_t store, const char16_t* name, const AccountTemplateDataSkill& data,
                                      uint32_t* error);
uint32_t AccountCliTemplateSaveEquipment(uint32_t store, const char16_t* name, const AccountTemplateDataEquip& data,
                                         uint32_t* error);
// Moves the file byte for byte to the new name (missing folders made); a taken name gives
// ACCOUNT_TEMPLATE_ERROR_FILE. The template gets a new id.
uint32_t AccountCliTemplateRename(uint32_t templateId, const char16_t* newName, uint32_t* error);
uint32_t AccountCliTemplateDelete(uint32_t templateId, uint32_t* error);

// The slot's factory and destructor use these.
AcctCliTemplateStore* IAcctCliTemplateStoreCreate();
void IAcctCliTemplateStoreFree(AcctCliTemplateStore* store);
// The cleaning above: false for an empty result or a name that leaves its root.
bool IAcctCliTemplateCleanName(const char16_t* name, char16_t* clean, unsigned chars);
