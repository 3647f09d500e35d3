#include "Client/Account/Cli/AcctCliTemplate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Os/Linux/OsDirAt.h"
#include "Base/Rtl/IdMgr.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/BitIo.h"
#include "Client/Account/Cli/AcctCliContext.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <string.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

static const char16_t* const s_directory[ACCOUNT_TEMPLATE_TYPES] = {u"Templates\\Skills", u"Templates\\Equipment"};
constexpr unsigned TEMPLATE_DATA_WORDS = 50;
constexpr unsigned TEMPLATE_SCAN_DEPTH = 16;
constexpr uint32_t TEMPLATE_SKILL_TYPE_BAR = 1;

struct TemplateDir {
    uint32_t id;
    uint32_t type;
    std::u16string name;
};

struct TemplateRec {
    uint32_t id;
    uint32_t type;
    uint32_t store;
    std::u16string name;
    std::vector<std::string> path;  // the file's folders and name below the root, as on disk
    uint32_t data[TEMPLATE_DATA_WORDS];  // first word 0: nothing cached
};

// Names without letter case, as keys.
static std::u16string Fold(const std::u16string& name) {
    std::u16string key = name;
    for (char16_t& c : key)
        if (c >= 'a' && c <= 'z')
            c = (char16_t)(c - 'a' + 'A');
    return key;
}

struct AcctCliTemplateStore {
    uint32_t state[ACCOUNT_TEMPLATE_TYPES] = {};
    // Raised by every unload, so that a scan begun before it is not applied after it.
    uint32_t generation[ACCOUNT_TEMPLATE_TYPES] = {};
    EventContext* handlerContext = nullptr;  // where the scans' handler is set
    IdMgr dirIds;
    IdMgr templateIds;
    std::unordered_map<std::u16string, TemplateDir*> dirs[ACCOUNT_TEMPLATE_TYPES];
    std::unordered_map<std::u16string, TemplateRec*> templates[ACCOUNT_TEMPLATE_TYPES];
};

static AcctCliTemplateStore* Store() {
    return IAccountCliGetContext()->templates;
}

static void Broadcast(uint32_t msgId, uint32_t word) {
    FrameBroadcastMessage(msgId, word, 0);
}

static uint32_t* ErrorWord(uint32_t* error, uint32_t* local) {
    uint32_t* word = error ? error : local;
    *word = ACCOUNT_TEMPLATE_ERROR_NONE;
    return word;
}

static unsigned DataWords(uint32_t type) {
    return type == ACCOUNT_TEMPLATE_TYPE_SKILL ? sizeof(AccountTemplateDataSkill) / 4 : TEMPLATE_DATA_WORDS;
}

// Names

static bool IsBlank(char16_t c) {
    return c <= 32;
}

static bool IsDropped(char16_t c) {
    return c < 32 || c == '.' || c == '*' || c == ':' || c == '/' || c == '<' || c == '>' || c == '|' || c == '?' ||
           c == '"';
}

// A part of the raw name, between separators, that climbs or stays put.
static bool ClimbsOut(const char16_t* name) {
    const char16_t* at = name;
    while (*at && IsBlank(*at))
        ++at;
    if (*at == '\\' || *at == '/')
        return true;
    while (*at) {
        const char16_t* end = at;
        while (*end && *end != '\\' && *end != '/')
            ++end;
        const char16_t* a = at;
        const char16_t* b = end;
        while (a < b && IsBlank(*a))
            ++a;
        while (b > a && IsBlank(b[-1]))
            --b;
        if ((b - a == 1 && a[0] == '.') || (b - a == 2 && a[0] == '.' && a[1] == '.'))
            return true;
        at = *end ? end + 1 : end;
    }
    return false;
}

bool IAcctCliTemplateCleanName(const char16_t* name, char16_t* clean, unsigned chars) {
    ASSERT(name && clean && chars);
    clean[0] = 0;
    if (ClimbsOut(name))
        return false;
    const char16_t* at = name;
    while (*at && IsBlank(*at))
        ++at;
    while (*at == '.')
        ++at;
    std::u16string text;
    for (; *at && text.size() + 1 < ACCOUNT_TEMPLATE_NAME_CHARS; ++at)
        if (!IsDropped(*at))
            text.push_back(*at);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    // Folders at the backslashes, without empty parts.
    std::u16string joined;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == std::u16string::npos)
            end = text.size();
        if (end > start) {
            if (!joined.empty())
                joined.push_back(u'\\');
            joined.append(text, start, end - start);
        }
        start = end + 1;
    }
    if (joined.empty() || joined.size() + 1 > chars)
        return false;
    StrCopy(clean, joined.c_str(), chars);
    return true;
}

static std::string Utf8(const std::u16string& text) {
    std::string out(text.size() * 3 + 1, '\0');
    unsigned bytes = StrUtf16ToUtf8(&out[0], (unsigned)out.size(), text.c_str());
    out.resize(bytes);
    return out;
}

// The clean name's folders and file, as entry names.
static std::vector<std::string> PathOf(const std::u16string& clean) {
    std::vector<std::string> path;
    size_t start = 0;
    while (start <= clean.size()) {
        size_t end = clean.find(u'\\', start);
        if (end == std::u16string::npos)
            end = clean.size();
        path.push_back(Utf8(clean.substr(start, end - start)));
        start = end + 1;
    }
    path.back() += ".txt";
    return path;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF) into UTF-16.
static bool FromUtf8(const std::string& text, std::u16string* out) {
    out->clear();
    const uint8_t* s = (const uint8_t*)text.data();
    size_t n = text.size(), i = 0;
    while (i < n) {
        uint32_t c = s[i];
        unsigned extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (extra == 9 || i + extra >= n + (extra ? 0 : 1))
            return false;
        if (extra)
            c &= 0x3F >> extra;
        for (unsigned k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t s_least[4] = {0, 0x80, 0x800, 0x10000};
        if (c < s_least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out->push_back((char16_t)(0xD800 + (c >> 10)));
            out->push_back((char16_t)(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back((char16_t)c);
        }
        i += extra + 1;
    }
    return true;
}

// Files

static void RootPath(uint32_t type, char16_t* path, unsigned chars) {
    char16_t userData[ACCOUNT_TEMPLATE_NAME_CHARS];
    InGetUserDataPath(userData, ACCOUNT_TEMPLATE_NAME_CHARS);
    path[0] = 0;
    if (userData[0])
        StrPrintf(path, chars, u"%s\\%s", userData, s_directory[type]);
}

// The folder holding a path's file, reached from the type's root; OS_DIR_NONE on failure.
static int OpenFolder(uint32_t type, const std::vector<std::string>& path, bool create) {
    char16_t root[ACCOUNT_TEMPLATE_NAME_CHARS];
    RootPath(type, root, ACCOUNT_TEMPLATE_NAME_CHARS);
    if (!root[0])
        return OS_DIR_NONE;
    int dir = OsDirOpenRoot(root, create);
    for (size_t i = 0; dir != OS_DIR_NONE && i + 1 < path.size(); ++i) {
        int next = OsDirOpenAt(dir, path[i].c_str(), create);
        OsDirClose(dir);
        dir = next;
    }
    return dir;
}

static bool DecodeBytes(uint32_t type, const std::vector<uint8_t>& bytes, uint32_t* data) {
    TArray<uint8_t> bits(256);
    TemplateCodeTextToBits((const char*)bytes.data(), (unsigned)bytes.size(), &bits);
    BitReader reader;
    BitReaderInitArray(&reader, &bits);
    if (type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        return AcctTemplateSkillReadBits(&reader, (AccountTemplateDataSkill*)data);
    return AcctTemplateEquipReadBits(&reader, (AccountTemplateDataEquip*)data);
}

// Reads and decodes a template's file: ACCOUNT_TEMPLATE_ERROR_NONE and data, or the error.
static uint32_t ReadTemplate(uint32_t type, const std::vector<std::string>& path, uint32_t* data) {
    memset(data, 0, TEMPLATE_DATA_WORDS * 4);
    int dir = OpenFolder(type, path, false);
    std::vector<uint8_t> bytes;
    unsigned result = dir == OS_DIR_NONE ? OS_DIR_READ_FAILED
                                         : OsDirReadFile(dir, path.back().c_str(), ACCOUNT_TEMPLATE_FILE_MAX_BYTES, &bytes);
    OsDirClose(dir);
    if (result == OS_DIR_READ_FAILED)
        return ACCOUNT_TEMPLATE_ERROR_FILE;
    if (result == OS_DIR_READ_TOO_LONG) {
        LogWrite(LOG_TYPE_ERROR, "AccountCliTemplate: %s is over %u bytes", path.back().c_str(),
                 ACCOUNT_TEMPLATE_FILE_MAX_BYTES);
        return ACCOUNT_TEMPLATE_ERROR_INVALID;
    }
    if (!DecodeBytes(type, bytes, data)) {
        memset(data, 0, TEMPLATE_DATA_WORDS * 4);
        return ACCOUNT_TEMPLATE_ERROR_INVALID;
    }
    return ACCOUNT_TEMPLATE_ERROR_NONE;
}

// Scan

struct ScanFile {
    std::u16string name;  // relative, without the extension, not yet cleaned
    std::vector<std::string> path;
    uint32_t data[TEMPLATE_DATA_WORDS];
};

struct ScanResult {
    std::vector<std::u16string> dirs;
    std::vector<ScanFile> files;
};

static bool HasTxt(const std::string& name) {
    size_t n = name.size();
    return n > 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 't' && (name[n - 2] | 0x20) == 'x' &&
           (name[n - 1] | 0x20) == 't';
}

static void ScanFolder(uint32_t type, int dir, const std::vector<std::string>& folders, const std::u16string& prefix,
                       unsigned depth, ScanResult* result) {
    std::vector<OsDirEntry> entries;
    OsDirList(dir, &entries);
    for (const OsDirEntry& entry : entries) {
        std::u16string name;
        if (entry.name.find('\\') != std::string::npos || !FromUtf8(entry.name, &name)) {
            LogWrite(LOG_TYPE_ERROR, "AccountCliTemplateLoad: skipped a name with a backslash or bad UTF-8");
            continue;
        }
        std::u16string relative = prefix.empty() ? name : prefix + u"\\" + name;
        if (relative.size() + 1 > ACCOUNT_TEMPLATE_NAME_CHARS) {
            LogWrite(LOG_TYPE_ERROR, "AccountCliTemplateLoad: skipped a name over %u characters",
                     ACCOUNT_TEMPLATE_NAME_CHARS);
            continue;
        }
        std::vector<std::string> path = folders;
        path.push_back(entry.name);
        if (entry.folder) {
            if (depth + 1 >= TEMPLATE_SCAN_DEPTH) {
                LogWrite(LOG_TYPE_ERROR, "AccountCliTemplateLoad: skipped a folder %u deep", depth + 1);
                continue;
            }
            result->dirs.push_back(relative);
            int sub = OsDirOpenAt(dir, entry.name.c_str(), false);
            if (sub != OS_DIR_NONE)
                ScanFolder(type, sub, path, relative, depth + 1, result);
            OsDirClose(sub);
        } else if (HasTxt(entry.name)) {
            ScanFile file;
            file.name = relative.substr(0, relative.size() - 4);
            file.path = path;
            std::vector<uint8_t> bytes;
            memset(file.data, 0, sizeof(file.data));
            // What does not read as valid stays uncached, so a get reports its error.
            if (OsDirReadFile(dir, entry.name.c_str(), ACCOUNT_TEMPLATE_FILE_MAX_BYTES, &bytes) == OS_DIR_READ_OK &&
                !DecodeBytes(type, bytes, file.data))
                memset(file.data, 0, sizeof(file.data));
            result->files.push_back(std::move(file));
        }
    }
}

static void Scan(uint32_t type, ScanResult* result) {
    char16_t root[ACCOUNT_TEMPLATE_NAME_CHARS];
    RootPath(type, root, ACCOUNT_TEMPLATE_NAME_CHARS);
    int dir = root[0] ? OsDirOpenRoot(root, false) : OS_DIR_NONE;
    if (dir == OS_DIR_NONE)
        return;
    ScanFolder(type, dir, {}, u"", 0, result);
    OsDirClose(dir);
}

static TemplateRec* NewTemplate(AcctCliTemplateStore* store, uint32_t type, const std::u16string& name,
                                std::vector<std::string> path, const uint32_t* data) {
    TemplateRec* record = new TemplateRec;
    record->type = type;
    record->store = ACCOUNT_TEMPLATE_STORE_LOCAL;
    record->name = name;
    record->path = std::move(path);
    memcpy(record->data, data, sizeof(record->data));
    record->id = IdMgrAdd(&store->templateIds, record);
    store->templates[type][Fold(name)] = record;
    return record;
}

static void FreeTemplate(AcctCliTemplateStore* store, TemplateRec* record, bool broadcast) {
    uint32_t id = record->id;
    store->templates[record->type].erase(Fold(record->name));
    IdMgrRemove(&store->templateIds, id);
    delete record;
    if (broadcast)
        Broadcast(UI_MSG_TEMPLATE_REMOVED, id);
}

static void ApplyScan(AcctCliTemplateStore* store, uint32_t type, ScanResult* result) {
    char16_t clean[ACCOUNT_TEMPLATE_NAME_CHARS];
    for (const std::u16string& name : result->dirs) {
        if (!IAcctCliTemplateCleanName(name.c_str(), clean, ACCOUNT_TEMPLATE_NAME_CHARS))
            continue;
        std::u16string key = Fold(clean);
        if (store->dirs[type].count(key))
            continue;
        TemplateDir* dir = new TemplateDir{0, type, clean};
        dir->id = IdMgrAdd(&store->dirIds, dir);
        store->dirs[type][key] = dir;
    }
    for (ScanFile& file : result->files) {
        if (!IAcctCliTemplateCleanName(file.name.c_str(), clean, ACCOUNT_TEMPLATE_NAME_CHARS))
            continue;
        if (store->templates[type].count(Fold(clean))) {
            LogWriteW(LOG_TYPE_ERROR, u"AccountCliTemplateLoad: %s is listed once; another file has its name",
                      clean);
            continue;
        }
        NewTemplate(store, type, clean, std::move(file.path), file.data);
    }
}

// Store

AcctCliTemplateStore* IAcctCliTemplateStoreCreate() {
    return new AcctCliTemplateStore;
}

static void ClearType(AcctCliTemplateStore* store, uint32_t type) {
    for (auto& [key, dir] : store->dirs[type]) {
        IdMgrRemove(&store->dirIds, dir->id);
        delete dir;
    }
    store->dirs[type].clear();
    while (!store->templates[type].empty())
        FreeTemplate(store, store->templates[type].begin()->second, true);
    store->state[type] = ACCOUNT_TEMPLATE_STATE_NONE;
    ++store->generation[type];
}

static void CancelJobs(const AcctCliTemplateStore* store);

void IAcctCliTemplateStoreFree(AcctCliTemplateStore* store) {
    if (!store)
        return;
    CancelJobs(store);
    for (uint32_t type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
        ClearType(store, type);
    delete store;
}

// Scans off the user-interface thread: a worker of the pool scans the tree, reading and
// decoding every file, and posts the job's number to the context that asked; its handler
// makes the records there. The number, not a pointer, crosses the event queue, so a recorded
// or stale post finds no job and changes nothing.
constexpr uint32_t ACCOUNT_TEMPLATE_EVENT_SCANNED = 0x41435401;

struct ScanJob {
    uint32_t id;
    EventContext* context;  // null once the store that asked is gone
    const AcctCliTemplateStore* store;
    uint32_t type;
    uint32_t generation;
    ScanResult result;
};

static std::mutex s_jobLock;
static std::unordered_map<uint32_t, ScanJob*> s_jobs;
static uint32_t s_lastJob;

static void FinishLoad(AcctCliTemplateStore* store, uint32_t type, ScanResult* result) {
    ApplyScan(store, type, result);
    store->state[type] = ACCOUNT_TEMPLATE_STATE_READY;
    Broadcast(UI_MSG_TEMPLATE_STORE_READY, type);
}

static void ScanWorker(void* param) {
    ScanJob* job = (ScanJob*)param;
    Scan(job->type, &job->result);
    std::lock_guard<std::mutex> guard(s_jobLock);
    uint32_t id = job->id;
    if (job->context && EventPost(job->context, 0, ACCOUNT_TEMPLATE_EVENT_SCANNED, &id, sizeof(id)))
        return;
    s_jobs.erase(id);
    delete job;
}

static void OnScanned(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message) || message.messageId != ACCOUNT_TEMPLATE_EVENT_SCANNED ||
        message.bytes != sizeof(uint32_t))
        return;
    uint32_t id = EventGetU32(message.data, 0);
    ScanJob* job = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_jobLock);
        auto found = s_jobs.find(id);
        if (found == s_jobs.end())
            return;
        job = found->second;
        s_jobs.erase(found);
    }
    AccountCliContext* context = (AccountCliContext*)PropGetSlot(PROP_SLOT_ACCOUNT);
    AcctCliTemplateStore* store = context ? context->templates : nullptr;
    if (store && store == job->store && store->generation[job->type] == job->generation &&
        store->state[job->type] == ACCOUNT_TEMPLATE_STATE_LOADING)
        FinishLoad(store, job->type, &job->result);
    delete job;
}

// Jobs of a store that goes are not posted; those already posted find no store.
static void CancelJobs(const AcctCliTemplateStore* store) {
    std::lock_guard<std::mutex> guard(s_jobLock);
    for (auto& [id, job] : s_jobs)
        if (job->store == store)
            job->context = nullptr;
}

void AccountCliTemplateLoad(uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(m_state)");
    AcctCliTemplateStore* store = Store();
    if (store->state[type] != ACCOUNT_TEMPLATE_STATE_NONE)
        return;
    store->state[type] = ACCOUNT_TEMPLATE_STATE_LOADING;
    // Without an interactive event loop to post back to (tools, a replay) the scan runs here.
    EventContext* events = EventContextGetActive();
    if (!events || !(EventContextGetFlags(events) & EVENT_CONTEXT_FLAG_INTERACTIVE) ||
        (EventContextGetFlags(events) & EVENT_CONTEXT_FLAG_PLAYBACK)) {
        ScanResult result;
        Scan(type, &result);
        FinishLoad(store, type, &result);
        return;
    }
    if (store->handlerContext != events) {
        EventSetHandler(EVENT_MESSAGE, OnScanned, 0);
        store->handlerContext = events;
    }
    ScanJob* job = new ScanJob{0, events, store, type, store->generation[type], {}};
    {
        std::lock_guard<std::mutex> guard(s_jobLock);
        job->id = ++s_lastJob ? s_lastJob : ++s_lastJob;
        s_jobs[job->id] = job;
    }
    IoPostCall(ScanWorker, job);
}

uint32_t AccountCliTemplateGetState(uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(m_state)");
    return Store()->state[type];
}

uint32_t AccountCliTemplateIsReady(uint32_t type) {
    return AccountCliTemplateGetState(type) == ACCOUNT_TEMPLATE_STATE_READY;
}

void AccountCliTemplateUnload(uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(m_state)");
    ClearType(Store(), type);
}

// Enumeration

static bool MatchesFilter(const std::u16string& name, const char16_t* filter) {
    std::u16string folded = Fold(name);
    size_t at = folded.find(Fold(filter));
    if (at == std::u16string::npos)
        return false;
    return folded.find(u'\\', at + StrLen(filter)) == std::u16string::npos;
}

uint32_t AccountCliTemplateDirGetNext(uint32_t type, const char16_t* filterPath, uint32_t* dirId) {
    ASSERT_MSG(filterPath, "filterPath");
    ASSERT_MSG(dirId, "dirId");
    AcctCliTemplateStore* store = Store();
    if (*dirId) {
        ASSERT_MSG(IdMgrExists(&store->dirIds, *dirId), "m_templateDirIdManager.Validate(dirId)");
        ASSERT_MSG(((TemplateDir*)IdMgrGet(&store->dirIds, *dirId))->type == type, "record->type == type");
    }
    for (uint32_t id = *dirId + 1; id < store->dirIds.m_refArray.Count(); ++id) {
        const TemplateDir* dir = (const TemplateDir*)store->dirIds.m_refArray[id];
        if (dir && dir->type == type && MatchesFilter(dir->name, filterPath)) {
            *dirId = id;
            return 1;
        }
    }
    *dirId = 0;
    return 0;
}

uint32_t AccountCliTemplateGetNextInDir(uint32_t type, const char16_t* filterPath, uint32_t* templateId) {
    ASSERT_MSG(filterPath, "filterPath");
    ASSERT_MSG(templateId, "templateId");
    AcctCliTemplateStore* store = Store();
    if (*templateId) {
        ASSERT_MSG(IdMgrExists(&store->templateIds, *templateId), "m_templateIdManager.Validate(templateId)");
        const TemplateRec* record = (const TemplateRec*)IdMgrGet(&store->templateIds, *templateId);
        ASSERT_MSG(record->type == type, "record->type == type");
        ASSERT_MSG(record->store == ACCOUNT_TEMPLATE_STORE_LOCAL, "record->store == store");
    }
    for (uint32_t id = *templateId + 1; id < store->templateIds.m_refArray.Count(); ++id) {
        const TemplateRec* record = (const TemplateRec*)store->templateIds.m_refArray[id];
        if (record && record->type == type && MatchesFilter(record->name, filterPath)) {
            *templateId = id;
            return 1;
        }
    }
    *templateId = 0;
    return 0;
}

static TemplateRec* Template(uint32_t templateId) {
    AcctCliTemplateStore* store = Store();
    ASSERT_MSG(templateId && IdMgrExists(&store->templateIds, templateId), "m_templateIdManager.Validate(templateId)");
    return (TemplateRec*)IdMgrGet(&store->templateIds, templateId);
}

const char16_t* AccountCliTemplateGetDirName(uint32_t dirId) {
    AcctCliTemplateStore* store = Store();
    ASSERT_MSG(dirId && IdMgrExists(&store->dirIds, dirId), "m_templateDirIdManager.Validate(dirId)");
    return ((const TemplateDir*)IdMgrGet(&store->dirIds, dirId))->name.c_str();
}

void AccountCliTemplateGetDirPath(uint32_t type, char16_t* path, unsigned chars) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(s_directory)");
    RootPath(type, path, chars);
}

const char16_t* AccountCliTemplateGetName(uint32_t templateId) {
    const std::u16string& name = Template(templateId)->name;
    size_t slash = name.rfind(u'\\');
    return name.c_str() + (slash == std::u16string::npos ? 0 : slash + 1);
}

const char16_t* AccountCliTemplateGetFullName(uint32_t templateId) {
    return Template(templateId)->name.c_str();
}

uint32_t AccountCliTemplateGetType(uint32_t templateId) {
    return Template(templateId)->type;
}

uint32_t AccountCliTemplateGetStore(uint32_t templateId) {
    return Template(templateId)->store;
}

// Get

static uint32_t Get(uint32_t templateId, uint32_t type, uint32_t* data, uint32_t* error) {
    TemplateRec* record = Template(templateId);
    ASSERT_MSG(data, "data");
    ASSERT_MSG(record->type == type, type == ACCOUNT_TEMPLATE_TYPE_SKILL ? "ACCOUNT_TEMPLATE_TYPE_SKILL == recordBase->type"
                                                                          : "recordBase->type == ACCOUNT_TEMPLATE_TYPE_EQUIP");
    unsigned words = DataWords(type);
    memset(data, 0, words * 4);
    if (!record->data[0]) {
        ASSERT_MSG(record->store == ACCOUNT_TEMPLATE_STORE_LOCAL, "ACCOUNT_TEMPLATE_STORE_LOCAL == record->store");
        *error = ReadTemplate(type, record->path, record->data);
        if (*error != ACCOUNT_TEMPLATE_ERROR_NONE)
            return 0;
        if (type == ACCOUNT_TEMPLATE_TYPE_SKILL) {
            AccountTemplateDataSkill* skills = (AccountTemplateDataSkill*)record->data;
            for (uint32_t& skill : skills->skill) {
                const ConstSkillData* row = skill ? ConstSkillFindData(skill) : nullptr;
                if (!row || row->type != TEMPLATE_SKILL_TYPE_BAR)
                    skill = 0;
            }
        }
    }
    memcpy(data, record->data, words * 4);
    return 1;
}

uint32_t AccountCliTemplateGetSkills(uint32_t templateId, AccountTemplateDataSkill* data, uint32_t* error) {
    uint32_t local;
    return Get(templateId, ACCOUNT_TEMPLATE_TYPE_SKILL, (uint32_t*)data, ErrorWord(error, &local));
}

uint32_t AccountCliTemplateGetEquipment(uint32_t templateId, AccountTemplateDataEquip* data, uint32_t* error) {
    uint32_t local;
    return Get(templateId, ACCOUNT_TEMPLATE_TYPE_EQUIP, (uint32_t*)data, ErrorWord(error, &local));
}

// Save, rename, delete

static uint32_t Save(uint32_t store, const char16_t* name, uint32_t type, const uint32_t* data, uint32_t* error) {
    ASSERT_MSG(store < ACCOUNT_TEMPLATE_STORES, "store < ACCOUNT_TEMPLATE_STORES");
    ASSERT_MSG(name, "name");
    char16_t clean[ACCOUNT_TEMPLATE_NAME_CHARS];
    if (!IAcctCliTemplateCleanName(name, clean, ACCOUNT_TEMPLATE_NAME_CHARS)) {
        *error = ACCOUNT_TEMPLATE_ERROR_NAME;
        return 0;
    }
    TArray<uint8_t> bytes(256);
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    if (type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        AcctTemplateSkillWriteBits(*(const AccountTemplateDataSkill*)data, &writer);
    else
        AcctTemplateEquipWriteBits(*(const AccountTemplateDataEquip*)data, &writer);
    writer.Flush();
    TArray<char> text(256);
    TemplateCodeBitsToText(bytes.Ptr(), bytes.Count(), &text);

    AcctCliTemplateStore* templates = Store();
    auto found = templates->templates[type].find(Fold(clean));
    TemplateRec* record = found == templates->templates[type].end() ? nullptr : found->second;
    std::vector<std::string> path = record ? record->path : PathOf(clean);
    int dir = OpenFolder(type, path, true);
    bool written = dir != OS_DIR_NONE && OsDirWriteFile(dir, path.back().c_str(), text.Ptr(), text.Count());
    OsDirClose(dir);
    if (!written) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    uint32_t copy[TEMPLATE_DATA_WORDS] = {};
    memcpy(copy, data, DataWords(type) * 4);
    if (record) {
        memcpy(record->data, copy, sizeof(copy));
        Broadcast(UI_MSG_TEMPLATE_UPDATED, record->id);
    } else {
        record = NewTemplate(templates, type, clean, std::move(path), copy);
        Broadcast(UI_MSG_TEMPLATE_ADDED, record->id);
    }
    return 1;
}

uint32_t AccountCliTemplateSaveSkills(uint32_t store, const char16_t* name, const AccountTemplateDataSkill& data,
                                      uint32_t* error) {
    uint32_t local;
    return Save(store, name, ACCOUNT_TEMPLATE_TYPE_SKILL, (const uint32_t*)&data, ErrorWord(error, &local));
}

uint32_t AccountCliTemplateSaveEquipment(uint32_t store, const char16_t* name, const AccountTemplateDataEquip& data,
                                         uint32_t* error) {
    uint32_t local;
    return Save(store, name, ACCOUNT_TEMPLATE_TYPE_EQUIP, (const uint32_t*)&data, ErrorWord(error, &local));
}

uint32_t AccountCliTemplateRename(uint32_t templateId, const char16_t* newName, uint32_t* error) {
    ASSERT_MSG(templateId, "templateId");
    ASSERT_MSG(newName, "newName");
    uint32_t local;
    error = ErrorWord(error, &local);
    TemplateRec* record = Template(templateId);
    char16_t clean[ACCOUNT_TEMPLATE_NAME_CHARS];
    if (!IAcctCliTemplateCleanName(newName, clean, ACCOUNT_TEMPLATE_NAME_CHARS)) {
        *error = ACCOUNT_TEMPLATE_ERROR_NAME;
        return 0;
    }
    AcctCliTemplateStore* store = Store();
    auto found = store->templates[record->type].find(Fold(clean));
    if (found != store->templates[record->type].end() && found->second != record) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    // The file moves as it is, so a template never read keeps its code.
    std::vector<std::string> path = PathOf(clean);
    int from = OpenFolder(record->type, record->path, false);
    int to = OpenFolder(record->type, path, true);
    bool moved = from != OS_DIR_NONE && to != OS_DIR_NONE &&
                 OsDirRenameNoReplace(from, record->path.back().c_str(), to, path.back().c_str());
    OsDirClose(from);
    OsDirClose(to);
    if (!moved) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    uint32_t type = record->type;
    uint32_t data[TEMPLATE_DATA_WORDS];
    memcpy(data, record->data, sizeof(data));
    store->templates[type].erase(Fold(record->name));
    TemplateRec* renamed = NewTemplate(store, type, clean, std::move(path), data);
    Broadcast(UI_MSG_TEMPLATE_ADDED, renamed->id);
    uint32_t oldId = record->id;
    IdMgrRemove(&store->templateIds, oldId);
    delete record;
    Broadcast(UI_MSG_TEMPLATE_REMOVED, oldId);
    return 1;
}

uint32_t AccountCliTemplateDelete(uint32_t templateId, uint32_t* error) {
    uint32_t local;
    error = ErrorWord(error, &local);
    TemplateRec* record = Template(templateId);
    ASSERT_MSG(record->type < ACCOUNT_TEMPLATE_TYPES, "record->type < arrsize(s_directory)");
    int dir = OpenFolder(record->type, record->path, false);
    bool deleted = dir != OS_DIR_NONE && OsDirDeleteFile(dir, record->path.back().c_str());
    OsDirClose(dir);
    if (!deleted) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    FreeTemplate(Store(), record, true);
    return 1;
}
