#include "Platform/D3d9/StandIn/D3d9StandInObjects.h"

namespace {

struct FormatRow {
    uint32_t format;
    StandInFormatInfo info;
};

const FormatRow FORMATS[] = {
    {D3DFMT_R8G8B8, {24, 0, false, false}},      {D3DFMT_A8R8G8B8, {32, 0, false, false}},
    {D3DFMT_X8R8G8B8, {32, 0, false, false}},    {D3DFMT_R5G6B5, {16, 0, false, false}},
    {D3DFMT_X1R5G5B5, {16, 0, false, false}},    {D3DFMT_A1R5G5B5, {16, 0, false, false}},
    {D3DFMT_A4R4G4B4, {16, 0, false, false}},    {D3DFMT_R3G3B2, {8, 0, false, false}},
    {D3DFMT_A8, {8, 0, false, false}},           {D3DFMT_A8R3G3B2, {16, 0, false, false}},
    {D3DFMT_X4R4G4B4, {16, 0, false, false}},    {D3DFMT_A2B10G10R10, {32, 0, false, false}},
    {D3DFMT_A8B8G8R8, {32, 0, false, false}},    {D3DFMT_X8B8G8R8, {32, 0, false, false}},
    {D3DFMT_G16R16, {32, 0, false, false}},      {D3DFMT_A8P8, {16, 0, false, false}},
    {D3DFMT_P8, {8, 0, false, false}},           {D3DFMT_L8, {8, 0, false, false}},
    {D3DFMT_A8L8, {16, 0, false, false}},        {D3DFMT_A4L4, {8, 0, false, false}},
    {D3DFMT_V8U8, {16, 0, false, false}},        {D3DFMT_V16U16, {32, 0, false, false}},
    {D3DFMT_D16_LOCKABLE, {16, 0, true, false}}, {D3DFMT_D32, {32, 0, true, false}},
    {D3DFMT_D24S8, {32, 0, true, true}},         {D3DFMT_D24X8, {32, 0, true, false}},
    {D3DFMT_D16, {16, 0, true, false}},          {D3DFMT_INDEX16, {16, 0, false, false}},
    {D3DFMT_INDEX32, {32, 0, false, false}},     {D3DFMT_R32F, {32, 0, false, false}},
    {D3DFMT_DXT1, {4, 8, false, false}},         {D3DFMT_DXT2, {8, 16, false, false}},
    {D3DFMT_DXT3, {8, 16, false, false}},        {D3DFMT_DXT4, {8, 16, false, false}},
    {D3DFMT_DXT5, {8, 16, false, false}},        {D3DFMT_INTZ, {32, 0, true, true}},
};

uint32_t MaxLevels(uint32_t width, uint32_t height) {
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace

bool StandInGetFormat(uint32_t format, StandInFormatInfo* info) {
    for (const FormatRow& row : FORMATS)
        if (row.format == format) {
            *info = row.info;
            return true;
        }
    return false;
}

uint32_t StandInFvfSize(uint32_t fvf) {
    constexpr uint32_t KNOWN = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                               D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR;
    // Above bit 15 lie the texture-coordinate sizes; every set here is two floats.
    if (fvf & ~KNOWN)
        return 0;
    uint32_t size;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        size = 12;
        break;
    case D3DFVF_XYZRHW:
    case 0x4002:  // XYZW
        size = 16;
        break;
    case 0x6:
    case 0x8:
    case 0xA:
    case 0xC:
    case 0xE:  // XYZB1 to XYZB5: one float or packed word per weight
        size = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - 4) / 2);
        break;
    default:
        return 0;
    }
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_PSIZE)
        size += 4;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8)
        return 0;
    return size + 8 * sets;
}

// Surfaces.

CStandInSurface::CStandInSurface(CStandInRoot* root, std::string name, CStandInDevice* device,
                                 const D3DSURFACE_DESC& desc, bool lockable)
    : CStandInObject(root, std::move(name)), m_device(device), m_lockable(lockable) {
    Reshape(desc);
}

uint32_t CStandInSurface::Rows() const {
    StandInFormatInfo info{};
    StandInGetFormat(m_desc.Format, &info);
    return info.blockBytes ? (m_desc.Height + 3) / 4 : m_desc.Height;
}

void CStandInSurface::Reshape(const D3DSURFACE_DESC& desc) {
    m_desc = desc;
    StandInFormatInfo info{};
    StandInGetFormat(desc.Format, &info);
    m_pitch = info.blockBytes ? (desc.Width + 3) / 4 * info.blockBytes : desc.Width * info.bits / 8;
    m_bits.assign((size_t)m_pitch * Rows(), 0);
    m_locked = false;
}

HRESULT CStandInSurface::GetDesc(D3DSURFACE_DESC* desc) {
    CStandInCall call(this, "GetDesc");
    if (call.Injected())
        return call.Result();
    if (!desc)
        return call.Done(D3DERR_INVALIDCALL);
    *desc = m_desc;
    return call.Done(D3D_OK);
}

HRESULT CStandInSurface::Lock(D3DLOCKED_RECT* locked, const RECT* rect) {
    if (!locked || m_locked || !m_lockable)
        return D3DERR_INVALIDCALL;
    StandInFormatInfo info{};
    StandInGetFormat(m_desc.Format, &info);
    RECT whole = {0, 0, (int32_t)m_desc.Width, (int32_t)m_desc.Height};
    const RECT& r = rect ? *rect : whole;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    size_t offset;
    if (info.blockBytes) {
        if ((r.left | r.top) & 3)
            return D3DERR_INVALIDCALL;
        offset = (size_t)(r.top / 4) * m_pitch + (size_t)(r.left / 4) * info.blockBytes;
    } else {
        offset = (size_t)r.top * m_pitch + (size_t)r.left * info.bits / 8;
    }
    locked->Pitch = (int32_t)m_pitch;
    locked->pBits = m_bits.data() + offset;
    m_locked = true;
    return D3D_OK;
}

HRESULT CStandInSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
    CStandInCall call(this, "LockRect", "%s, 0x%x", StandInRect(rect).c_str(), flags);
    if (call.Injected())
        return call.Result();
    return call.Done(Lock(locked, rect));
}

HRESULT CStandInSurface::UnlockRect() {
    CStandInCall call(this, "UnlockRect");
    if (call.Injected())
        return call.Result();
    if (!m_locked)
        return call.Done(D3DERR_INVALIDCALL);
    m_locked = false;
    return call.Done(D3D_OK);
}

// Textures.

CStandInTextureBase::CStandInTextureBase(CStandInRoot* root, std::string name, CStandInDevice* device, bool cube,
                                         uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                         uint32_t format, uint32_t pool)
    : CStandInObject(root, std::move(name)), m_device(device), m_cube(cube), m_width(width), m_height(height),
      m_usage(usage), m_format(format), m_pool(pool) {
    if (!levels)
        levels = MaxLevels(width, height);
    // A default-pool texture can be locked only when it is dynamic.
    bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    for (unsigned face = 0; face < (cube ? 6u : 1u); ++face)
        for (uint32_t level = 0; level < levels; ++level) {
            uint32_t w = width >> level, h = height >> level;
            D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, 0, 0, w ? w : 1, h ? h : 1};
            std::string levelName = m_name + (cube ? "[" + std::to_string(face) + "]" : "") + "[" +
                                    std::to_string(level) + "]";
            CStandInSurface* surface = root->MakeNamed<CStandInSurface>(levelName, device, desc, lockable);
            surface->m_refs = 0;
            surface->m_container = this;
            m_faces[face].push_back(surface);
        }
}

uint32_t CStandInTextureBase::DoSetPriority(uint32_t priority) {
    CStandInCall call(this, "SetPriority", "%u", priority);
    uint32_t previous = m_priority;
    if (m_pool == D3DPOOL_MANAGED)
        m_priority = priority;
    return m_pool == D3DPOOL_MANAGED ? previous : 0;
}

uint32_t CStandInTextureBase::DoSetLOD(uint32_t lod) {
    CStandInCall call(this, "SetLOD", "%u", lod);
    if (m_pool != D3DPOOL_MANAGED)
        return 0;
    uint32_t previous = m_lod;
    m_lod = lod < LevelCount() ? lod : LevelCount() - 1;
    return previous;
}

void CStandInTextureBase::DoPreLoad() {
    CStandInCall call(this, "PreLoad");
}

bool CStandInTextureBase::AnyLocked() const {
    for (const std::vector<CStandInSurface*>& face : m_faces)
        for (const CStandInSurface* surface : face)
            if (surface->m_locked)
                return true;
    return false;
}

HRESULT CStandInTextureBase::DoLockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                                        uint32_t, CStandInCall* call) {
    if (call->Injected())
        return call->Result();
    if (face >= (m_cube ? 6u : 1u) || level >= LevelCount())
        return call->Done(D3DERR_INVALIDCALL);
    return call->Done(m_faces[face][level]->Lock(locked, rect));
}

HRESULT CStandInTextureBase::DoUnlockRect(uint32_t face, uint32_t level, CStandInCall* call) {
    if (call->Injected())
        return call->Result();
    if (face >= (m_cube ? 6u : 1u) || level >= LevelCount() || !m_faces[face][level]->m_locked)
        return call->Done(D3DERR_INVALIDCALL);
    m_faces[face][level]->m_locked = false;
    return call->Done(D3D_OK);
}

HRESULT CStandInTexture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) {
    CStandInCall call(this, "LockRect", "%u, %s, 0x%x", level, StandInRect(rect).c_str(), flags);
    return DoLockRect(0, level, locked, rect, flags, &call);
}

HRESULT CStandInTexture::UnlockRect(uint32_t level) {
    CStandInCall call(this, "UnlockRect", "%u", level);
    return DoUnlockRect(0, level, &call);
}

HRESULT CStandInTexture::AddDirtyRect(const RECT* rect) {
    CStandInCall call(this, "AddDirtyRect", "%s", StandInRect(rect).c_str());
    if (call.Injected())
        return call.Result();
    return call.Done(D3D_OK);
}

HRESULT CStandInTexture::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) {
    CStandInCall call(this, "GetSurfaceLevel", "%u", level);
    if (call.Injected())
        return call.Result();
    if (!surface || level >= LevelCount())
        return call.Done(D3DERR_INVALIDCALL);
    CStandInSurface* found = m_faces[0][level];
    ++found->m_refs;
    *surface = found;
    return call.Done(D3D_OK, found);
}

HRESULT CStandInCubeTexture::LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                                      uint32_t flags) {
    CStandInCall call(this, "LockRect", "%u, %u, %s, 0x%x", face, level, StandInRect(rect).c_str(), flags);
    return DoLockRect(face, level, locked, rect, flags, &call);
}

HRESULT CStandInCubeTexture::UnlockRect(uint32_t face, uint32_t level) {
    CStandInCall call(this, "UnlockRect", "%u, %u", face, level);
    return DoUnlockRect(face, level, &call);
}

// Buffers.

HRESULT CStandInBuffer::DoLock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    CStandInCall call(this, "Lock", "%u, %u, 0x%x", offset, size, flags);
    if (call.Injected())
        return call.Result();
    uint32_t length = (uint32_t)m_bytes.size();
    if (!size && offset <= length)
        size = length - offset;
    if (!data || offset > length || size > length - offset)
        return call.Done(D3DERR_INVALIDCALL);
    // Discarding and not overwriting are promises only a dynamic buffer can take.
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) && !(m_usage & D3DUSAGE_DYNAMIC))
        return call.Done(D3DERR_INVALIDCALL);
    ++m_locks;
    *data = m_bytes.data() + offset;
    return call.Done(D3D_OK);
}

HRESULT CStandInBuffer::DoUnlock() {
    CStandInCall call(this, "Unlock");
    if (call.Injected())
        return call.Result();
    if (!m_locks)
        return call.Done(D3DERR_INVALIDCALL);
    --m_locks;
    return call.Done(D3D_OK);
}
