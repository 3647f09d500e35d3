#include "Engine/Sound/SndScript.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndEnvelope.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/SndSound.h"

#include <string.h>
#include <vector>

constexpr uint32_t HANDLE_KEY_CODE = HandleKey("scod");
constexpr uint32_t HANDLE_KEY_CONTEXT = HandleKey("sctx");
constexpr uint32_t CHILD_FLAGS = 0x8001A000;  // what children keep of the script sound's flags
constexpr uint32_t CHILD_TYPE = 1;
constexpr uint32_t MODE3D_UNKNOWN = 3;
constexpr uint32_t VAR_MUSIC_VARIANT = 0x9735747C;
constexpr unsigned PATH_CHARS = 260;
constexpr unsigned MUSIC_TYPE = 3;

static RandomPm s_random;
static bool s_debug;

void SndScriptSeed(uint32_t seed) {
    RandomPmInit(&s_random, seed);
}

void SndScriptSetDebug(bool on) {
    s_debug = on;
}

// Code.

class CSndScriptCode final : public CRefObject {
public:
    std::vector<uint8_t> code;
    std::vector<char16_t> chars;
    std::vector<uint32_t> names;  // where each name starts in chars
    char16_t folder[PATH_CHARS] = {};

    // The path of name index, joined to the folder; null past the table.
    const char16_t* Name(int32_t index, char16_t* buffer) const {
        if (index < 0 || (uint32_t)index >= names.size())
            return nullptr;
        const char16_t* name = &chars[names[(uint32_t)index]];
        if (!folder[0])
            return name;
        PathCombine(buffer, PATH_CHARS, folder, name);
        return buffer;
    }
};

static const void* ReadChunk(HRiff riff, uint32_t id, uint32_t* bytes) {
    *bytes = 0;
    return riff ? RiffReadChunk(riff, id, bytes) : nullptr;
}

HSndScriptCode SndScriptCodeLoad(const char16_t* path, HRiff container) {
    CSndScriptCode* code = new CSndScriptCode;
    uint32_t bytes = 0;
    if (const void* data = ReadChunk(container, SND_SCRIPT_CHUNK_CODE, &bytes)) {
        code->code.assign((const uint8_t*)data, (const uint8_t*)data + bytes);
        RiffReleaseChunk(container, SND_SCRIPT_CHUNK_CODE);
    }
    // Every program ends, whatever its last instruction.
    code->code.push_back(SND_SCRIPT_OP_END);
    if (const void* data = ReadChunk(container, SND_SCRIPT_CHUNK_NAMES, &bytes)) {
        const uint8_t* p = (const uint8_t*)data;
        code->chars.reserve(bytes / 2 + 1);
        for (uint32_t i = 0; i + 1 < bytes; i += 2)
            code->chars.push_back((char16_t)(p[i] | (p[i + 1] << 8)));
        RiffReleaseChunk(container, SND_SCRIPT_CHUNK_NAMES);
    }
    uint32_t start = 0;
    for (uint32_t i = 0; i < code->chars.size(); ++i)
        if (!code->chars[i]) {
            code->names.push_back(start);
            start = i + 1;
        }
    if (start < code->chars.size())
        code->names.push_back(start);
    code->chars.push_back(0);
    if (path && !ArchivePathToId(path, nullptr))
        PathGetFolder(code->folder, path, PATH_CHARS);
    return HandleCreate(code, "HSndScriptCode", HANDLE_KEY_CODE);
}

static CSndScriptCode* CodeOf(HSndScriptCode code) {
    CSndScriptCode* object = static_cast<CSndScriptCode*>(HandleGetObject(code, HANDLE_KEY_CODE));
    ASSERT_MSG(object, "code");
    return object;
}

unsigned SndScriptCodeNameCount(HSndScriptCode code) {
    return (unsigned)CodeOf(code)->names.size();
}

// Context.

struct LocalVar : THashKeyVal<uint32_t> {
    explicit LocalVar(uint32_t key) : THashKeyVal(key) {}
    THashLink m_hashLink;
    int32_t value = 0;
};

class CSndScriptContext final : public CRefObject {
public:
    CSndScriptContext(CSndScriptCode* code, const SndVector* position, float distance, uint32_t flags);
    ~CSndScriptContext() override;

    uint32_t Run();
    void CloseChildren();
    void CloseMusic();
    void SetLocal(uint32_t key, int32_t value);
    int32_t GetLocal(uint32_t key) const;

    CSndScriptCode* m_code;
    SoundParams m_params = {};
    SndVolumeEnvelope m_volumeEnvelope;
    SndFloatEnvelope m_frequencyEnvelope;
    SndFloatEnvelope m_panEnvelope;
    std::vector<HSound> m_children;
    HMusic m_music = nullptr;
    bool m_reverbMark = false;
    int32_t m_reverb = -1;
    uint32_t m_baseFlags;
    uint32_t m_mode3d = MODE3D_UNKNOWN;
    int32_t m_pc = 0;  // -1: ended
    unsigned m_sp = 0;
    int32_t m_stack[SND_SCRIPT_STACK] = {};
    int32_t m_vars[SND_SCRIPT_VARS] = {};
    THash<LocalVar, THashKeyVal<uint32_t>> m_locals{&LocalVar::m_hashLink};

private:
    int32_t Pop() {
        if (!m_sp)
            return m_stack[0];  // an empty stack yields its stale bottom value
        return m_stack[--m_sp];
    }
    void Push(int32_t value) {
        if (m_sp < SND_SCRIPT_STACK)
            m_stack[m_sp++] = value;
    }
    int32_t Random(int32_t a, int32_t b);
    bool HasChildren() const { return !m_children.empty() || m_music; }
    void Play(int32_t index);
    void StartMusic(int32_t index, int32_t value1, int32_t value2, int32_t value3);
    void ResetParams();
};

CSndScriptContext::CSndScriptContext(CSndScriptCode* code, const SndVector* position, float distance,
                                     uint32_t flags)
    : m_code(code) {
    code->IncRef();
    m_params.flags = (flags & CHILD_FLAGS) | CHILD_TYPE;
    m_params.position = *position;
    m_params.distance = distance;
    m_baseFlags = m_params.flags;
    m_children.reserve(4);
}

CSndScriptContext::~CSndScriptContext() {
    while (LocalVar* var = m_locals.Head()) {
        m_locals.Unlink(var);
        delete var;
    }
    CloseChildren();
    CloseMusic();
    m_code->DecRef();
}

void CSndScriptContext::CloseChildren() {
    // A child's close may end other sounds, never this array.
    while (!m_children.empty()) {
        HSound child = m_children.back();
        m_children.pop_back();
        HandleClose(child);
    }
}

void CSndScriptContext::CloseMusic() {
    if (HMusic music = m_music) {
        m_music = nullptr;
        HandleClose(music);
    }
}

void CSndScriptContext::SetLocal(uint32_t key, int32_t value) {
    LocalVar* var = m_locals.Find(THashKeyVal<uint32_t>(key));
    if (!var) {
        var = new LocalVar(key);
        m_locals.Add(var);
    }
    var->value = value;
}

int32_t CSndScriptContext::GetLocal(uint32_t key) const {
    const LocalVar* var = m_locals.Find(THashKeyVal<uint32_t>(key));
    return var ? var->value : 0;
}

// Between min(a, b) and max(a, b), both included.
int32_t CSndScriptContext::Random(int32_t a, int32_t b) {
    int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    return (int32_t)(lo + RandomPmNextRange(&s_random, 0, (uint32_t)(hi - lo)));
}

void CSndScriptContext::ResetParams() {
    m_params.flags = m_baseFlags;
    m_volumeEnvelope.Clear();
    m_frequencyEnvelope.Clear();
    m_panEnvelope.Clear();
}

void CSndScriptContext::StartMusic(int32_t index, int32_t value1, int32_t value2, int32_t value3) {
    char16_t buffer[PATH_CHARS];
    const char16_t* name = m_code->Name(index, buffer);
    if (!name)
        return;
    m_params.flags = (m_params.flags & ~SND_FLAG_TYPE_MASK) | MUSIC_TYPE;
    SndSetMusicScriptValues(value1, value2, value3);
    CloseMusic();
    m_music = SndMusicPlay(name, &m_params);
}

void CSndScriptContext::Play(int32_t index) {
    if ((m_params.flags & SND_FLAG_TYPE_MASK) == MUSIC_TYPE) {
        m_params.flags |= SND_FLAG_MUSIC_NO_PLUGIN;
        StartMusic(index, 0, 0, 0);
        return;
    }
    if (m_mode3d == MODE3D_UNKNOWN)
        m_mode3d = SndCategoryGet(m_params.flags & SND_FLAG_CATEGORY ? m_params.categoryId : SND_CATEGORY_DEFAULT)
                       ->mode3d;
    if (m_mode3d == 1)
        m_params.flags |= SND_FLAG_3D | SND_FLAG_DISTANCE;
    else if (m_mode3d == 2)
        m_params.flags |= SND_FLAG_3D | SND_FLAG_MOVING | SND_FLAG_DISTANCE;
    char16_t buffer[PATH_CHARS];
    const char16_t* name = m_code->Name(index, buffer);
    if (!name)
        return;
    if (s_debug)
        LogWriteW(LOG_TYPE_DEBUG, u"[%0x] %s SndFile(%s)", (unsigned)(uintptr_t)this,
                  m_params.flags & SND_FLAG_3D ? u"3D" : u"2D", name);
    if (HSound child = SndCreate(name, &m_params))
        m_children.push_back(child);
}

// Operand bytes after the opcode.
static unsigned OperandBytes(uint8_t op) {
    switch (op) {
        case SND_SCRIPT_OP_PUSHVAR:
        case SND_SCRIPT_OP_STOREVAR: return 1;
        case SND_SCRIPT_OP_PUSH: return 4;
        case SND_SCRIPT_OP_JZ:
        case SND_SCRIPT_OP_JNZ:
        case SND_SCRIPT_OP_JMP: return 2;
        default: return 0;
    }
}

static float Hundredths(int32_t value) {
    return (float)value / 100.0f;
}

static float InRangeOr(float value, float low, float high, float fallback) {
    return value >= low && value <= high ? value : fallback;
}

static int32_t AttenuationOr(int32_t value) {
    return value >= SND_ATTENUATION_SILENT && value <= 0 ? value : SND_ATTENUATION_SILENT;
}

static float Clamp01(float value) {
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

uint32_t CSndScriptContext::Run() {
    for (size_t i = m_children.size(); i-- > 0;)
        if (!SndIsPlaying(m_children[i])) {
            HandleClose(m_children[i]);
            m_children[i] = m_children.back();
            m_children.pop_back();
        }
    if (m_music && !SndMusicIsPlaying(m_music))
        CloseMusic();
    const std::vector<uint8_t>& code = m_code->code;
    for (unsigned count = 0; m_pc >= 0; ++count) {
        if (count == SND_SCRIPT_RUN_LIMIT) {
            m_pc = -1;
            break;
        }
        uint32_t pc = (uint32_t)m_pc;
        uint8_t op = pc < code.size() ? code[pc] : (uint8_t)SND_SCRIPT_OP_COUNT;
        unsigned operand = OperandBytes(op);
        if (op >= SND_SCRIPT_OP_COUNT || pc + 1 + operand > code.size()) {
            m_pc = -1;
            break;
        }
        const uint8_t* arg = &code[pc + 1];
        m_pc = (int32_t)(pc + 1 + operand);
        switch (op) {
            case SND_SCRIPT_OP_PUSHVAR: Push(m_vars[arg[0] < SND_SCRIPT_VARS ? arg[0] : 0]); break;
            case SND_SCRIPT_OP_STOREVAR: {
                if (!m_sp)
                    m_sp = 1;  // the stale bottom value becomes the one value held
                m_vars[arg[0] < SND_SCRIPT_VARS ? arg[0] : 0] = m_stack[m_sp - 1];
                break;
            }
            case SND_SCRIPT_OP_PUSH:
                Push((int32_t)((uint32_t)arg[0] | (uint32_t)arg[1] << 8 | (uint32_t)arg[2] << 16 |
                               (uint32_t)arg[3] << 24));
                break;
            case SND_SCRIPT_OP_POP:
            case SND_SCRIPT_OP_DROP: Pop(); break;
            case SND_SCRIPT_OP_ADD: {
                uint32_t b = (uint32_t)Pop(), a = (uint32_t)Pop();
                Push((int32_t)(a + b));
                break;
            }
            case SND_SCRIPT_OP_SUB: {
                uint32_t b = (uint32_t)Pop(), a = (uint32_t)Pop();
                Push((int32_t)(a - b));
                break;
            }
            case SND_SCRIPT_OP_LESS: {
                int32_t b = Pop(), a = Pop();
                Push(a < b ? 1 : 0);
                break;
            }
            case SND_SCRIPT_OP_EQUAL: {
                int32_t b = Pop(), a = Pop();
                Push(a == b ? 1 : 0);
                break;
            }
            case SND_SCRIPT_OP_NOTEQUAL: {
                int32_t b = Pop(), a = Pop();
                Push(a != b ? 1 : 0);
                break;
            }
            case SND_SCRIPT_OP_JZ:
            case SND_SCRIPT_OP_JNZ: {
                bool zero = Pop() == 0;
                if (zero == (op == SND_SCRIPT_OP_JZ))
                    m_pc = arg[0] | arg[1] << 8;
                break;
            }
            case SND_SCRIPT_OP_JMP: m_pc = arg[0] | arg[1] << 8; break;
            case SND_SCRIPT_OP_END: m_pc = -1; break;
            case SND_SCRIPT_OP_WAIT: {
                int32_t ms = Pop();
                if (ms >= 1 && (uint32_t)ms <= SND_SCRIPT_WAIT_MAX_MS)
                    return (uint32_t)ms;
                m_pc = -1;
                return 1;
            }
            case SND_SCRIPT_OP_RANDOM: {
                int32_t b = Pop(), a = Pop();
                Push(Random(a, b));
                break;
            }
            case SND_SCRIPT_OP_RANDOMOTHER: {
                int32_t b = Pop(), a = Pop(), x = Pop();
                int64_t lo = a < b ? a : b, hi = a < b ? b : a;
                int64_t r = Random(a, b);
                if (r == x) {
                    int64_t span = hi - lo - 1 > 1 ? hi - lo - 1 : 1;
                    r += 1 + RandomPmNextRange(&s_random, 0, (uint32_t)(span - 1));
                    if (r > hi)
                        r += lo - hi - 1;
                }
                Push((int32_t)r);
                break;
            }
            case SND_SCRIPT_OP_PLAY: {
                Play(Pop());
                ResetParams();
                break;
            }
            case SND_SCRIPT_OP_PAN:
                m_params.pan = InRangeOr(Hundredths(Pop()), -1.0f, 1.0f, -1.0f);
                m_params.flags |= SND_FLAG_PAN;
                break;
            case SND_SCRIPT_OP_VOLUME:
                m_params.volumeOffset = SndVolumeToDb(InRangeOr(Hundredths(Pop()), 0.0f, 1.0f, 0.0f));
                m_params.flags |= SND_FLAG_VOLUME_OFFSET;
                break;
            case SND_SCRIPT_OP_PITCH:
                m_params.frequencyRatio = InRangeOr(Hundredths(Pop()), 0.2f, 2.0f, 0.2f);
                m_params.flags |= SND_FLAG_FREQUENCY;
                break;
            case SND_SCRIPT_OP_POSITIONED: {
                int32_t mode = Pop();
                if ((mode == 1 || mode == 2) && !(m_params.flags & SND_FLAG_PAN))
                    m_params.flags |= mode == 1 ? SND_FLAG_3D | SND_FLAG_DISTANCE
                                                : SND_FLAG_3D | SND_FLAG_MOVING | SND_FLAG_DISTANCE;
                break;
            }
            case SND_SCRIPT_OP_LOOP: {
                int32_t n = Pop();
                m_params.duration = (uint32_t)n;
                if (n)
                    m_params.flags |= SND_FLAG_LOOP_SCRIPT;
                else if (!(m_baseFlags & SND_FLAG_HANDLELESS))
                    m_params.flags |= SND_FLAG_LOOPING;
                break;
            }
            case SND_SCRIPT_OP_VOLUMEKEY: {
                int32_t value = Pop(), time = Pop();
                m_params.flags |= SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_VOLUME_OFFSET;
                m_volumeEnvelope.AddKey(AttenuationOr(value), (uint32_t)time);
                m_params.volumeEnvelope = &m_volumeEnvelope;
                break;
            }
            case SND_SCRIPT_OP_PANKEY: {
                int32_t value = Pop(), time = Pop();
                m_params.flags |= SND_FLAG_PAN_ENVELOPE | SND_FLAG_PAN;
                m_panEnvelope.AddKey(InRangeOr(Hundredths(value), -1.0f, 1.0f, -1.0f), (uint32_t)time);
                m_params.panEnvelope = &m_panEnvelope;
                break;
            }
            case SND_SCRIPT_OP_PITCHKEY: {
                int32_t value = Pop(), time = Pop();
                m_params.flags |= SND_FLAG_FREQUENCY_ENVELOPE | SND_FLAG_FREQUENCY;
                m_frequencyEnvelope.AddKey(InRangeOr(Hundredths(value), 0.2f, 2.0f, 0.2f), (uint32_t)time);
                m_params.frequencyEnvelope = &m_frequencyEnvelope;
                break;
            }
            case SND_SCRIPT_OP_VOLUMEDB:
                m_params.volumeOffset = AttenuationOr(Pop());
                m_params.flags |= SND_FLAG_VOLUME_OFFSET;
                break;
            case SND_SCRIPT_OP_CATEGORY: {
                uint32_t id = (uint32_t)Pop();
                m_params.categoryId = id;
                m_params.flags = (m_params.flags & ~SND_FLAG_TYPE_MASK) | SND_FLAG_CATEGORY |
                                 (SndCategoryGet(id)->soundType & SND_FLAG_TYPE_MASK);
                break;
            }
            case SND_SCRIPT_OP_GETMUSICMODE: Push(SndGetMusicMode()); break;
            case SND_SCRIPT_OP_MUSIC: {
                int32_t index = Pop(), value1 = Pop(), value2 = Pop(), value3 = Pop();
                StartMusic(index, value1, value2, value3);
                break;
            }
            case SND_SCRIPT_OP_WAITCHILDREN:
                if (HasChildren()) {
                    m_pc = (int32_t)pc;
                    return SND_SCRIPT_CHILD_POLL_MS;
                }
                break;
            case SND_SCRIPT_OP_REVERB:
                m_reverb = Pop();
                m_reverbMark = true;
                break;
            case SND_SCRIPT_OP_MUSICPLAYING: Push(m_music && SndMusicIsPlaying(m_music) ? 1 : 0); break;
            case SND_SCRIPT_OP_MUSICSTOP: SndMusicStopAll(); break;
            case SND_SCRIPT_OP_SETMUSICMODE: SndSetMusicMode(Pop(), 0); break;
            case SND_SCRIPT_OP_PUSHPRIORITY: Push((int32_t)(m_params.flags & SND_FLAG_PRIORITY)); break;
            case SND_SCRIPT_OP_GETVARIANT: Push(SndGetGlobalVar(VAR_MUSIC_VARIANT)); break;
            case SND_SCRIPT_OP_TESTVARIANT: {
                uint32_t bit = 1u << ((uint32_t)Pop() & 31);
                Push((int32_t)((uint32_t)SndGetGlobalVar(VAR_MUSIC_VARIANT) & bit));
                break;
            }
            case SND_SCRIPT_OP_METER: m_params.flags |= SND_FLAG_LEVEL; break;
            case SND_SCRIPT_OP_CALLBACK: SndRunCallback((uint32_t)Pop()); break;
            case SND_SCRIPT_OP_MUSICFADE: {
                int32_t ms = Pop();
                SndMusicStopFade(ms < 0 ? 0 : (uint32_t)ms);
                break;
            }
            case SND_SCRIPT_OP_FADETYPE: {
                // The front stops on a type or scale out of range: a program's are mended here.
                int32_t type = Pop(), scale = Pop(), ms = Pop();
                if (type >= 0 && type < (int32_t)SND_NUM_TYPES)
                    SndFadeTypeVolume((unsigned)type, Clamp01(Hundredths(scale)), ms < 0 ? 0 : (uint32_t)ms);
                break;
            }
            case SND_SCRIPT_OP_FADEOCCLUSION: {
                int32_t scale = Pop(), ms = Pop();
                SndOcclusionFade(Clamp01(Hundredths(scale)), ms < 0 ? 0 : (uint32_t)ms);
                break;
            }
            case SND_SCRIPT_OP_DISTANCE: {
                int32_t n = Pop();
                m_params.distance = 12.0f * (float)(n < 0 ? 0 : n);
                break;
            }
            case SND_SCRIPT_OP_SETLOCAL: {
                uint32_t key = (uint32_t)Pop();
                SetLocal(key, Pop());
                break;
            }
            case SND_SCRIPT_OP_GETLOCAL: Push(GetLocal((uint32_t)Pop())); break;
            case SND_SCRIPT_OP_SETGLOBAL: {
                uint32_t key = (uint32_t)Pop();
                SndSetGlobalVar(key, Pop());
                break;
            }
            case SND_SCRIPT_OP_GETGLOBAL: Push(SndGetGlobalVar((uint32_t)Pop())); break;
            default: m_pc = -1; break;
        }
    }
    return HasChildren() ? SND_SCRIPT_ENDED_POLL_MS : 0;
}

static CSndScriptContext* ContextOf(HSndScriptContext context) {
    CSndScriptContext* object = static_cast<CSndScriptContext*>(HandleGetObject(context, HANDLE_KEY_CONTEXT));
    ASSERT_MSG(object, "context");
    return object;
}

HSndScriptContext SndScriptContextCreate(HSndScriptCode code, const SndVector* position, float distance,
                                         uint32_t flags) {
    CSndScriptContext* context = new CSndScriptContext(CodeOf(code), position, distance, flags);
    return HandleCreate(context, "HSndScriptContext", HANDLE_KEY_CONTEXT);
}

uint32_t SndScriptRun(HSndScriptContext handle) {
    CSndScriptContext* context = ContextOf(handle);
    // A callback may stop the script sound, and with it this context, in the middle of the run.
    context->IncRef();
    uint32_t delay = context->Run();
    context->DecRef();
    return delay;
}

void SndScriptContextStop(HSndScriptContext handle, uint32_t fadeMs) {
    CSndScriptContext* context = ContextOf(handle);
    context->m_pc = -1;
    while (!context->m_children.empty()) {
        HSound child = context->m_children.back();
        context->m_children.pop_back();
        SndStop(child, fadeMs);
        HandleClose(child);
    }
    context->CloseMusic();
}

void SndScriptContextSetPosition(HSndScriptContext handle, const SndVector* position) {
    CSndScriptContext* context = ContextOf(handle);
    context->m_params.position = *position;
    for (HSound child : context->m_children)
        SndSetPosition(child, position);
}

void SndScriptContextSetVolume(HSndScriptContext handle, float volume) {
    CSndScriptContext* context = ContextOf(handle);
    for (HSound child : context->m_children)
        SndSetVolume(child, volume);
    if (context->m_music)
        SndMusicSetVolume(context->m_music, volume);
}

void SndScriptContextSetVar(HSndScriptContext handle, uint32_t key, int32_t value) {
    ContextOf(handle)->SetLocal(key, value);
}

float SndScriptContextGetLevel(HSndScriptContext handle) {
    for (HSound child : ContextOf(handle)->m_children)
        if (float level = SndGetLevel(child))
            return level;
    return 0.0f;
}

int32_t SndScriptContextGetReverb(HSndScriptContext handle) {
    return ContextOf(handle)->m_reverb;
}

bool SndScriptContextTakeReverbMark(HSndScriptContext handle) {
    CSndScriptContext* context = ContextOf(handle);
    bool mark = context->m_reverbMark;
    context->m_reverbMark = false;
    return mark;
}

void SndScriptContextReset(HSndScriptContext handle) {
    CSndScriptContext* context = ContextOf(handle);
    context->CloseChildren();
    context->CloseMusic();
    context->m_pc = 0;
    context->m_sp = 0;
    memset(context->m_stack, 0, sizeof(context->m_stack));
    memset(context->m_vars, 0, sizeof(context->m_vars));
}

unsigned SndScriptContextChildCount(HSndScriptContext handle) {
    return (unsigned)ContextOf(handle)->m_children.size();
}
