#include "Client/Composite/CpsComponent.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsData.h"

constexpr unsigned COMPONENT_LOADING_SHIFT = 5;

bool CompositeComponent::Set(uint32_t compositeId, unsigned sex, unsigned mode, bool* pending) {
    ASSERT(compositeId && sex < 2);
    if (pending)
        *pending = false;
    unsigned records = 0;
    CompositeDataGetRecords(&records);
    if (compositeId >= records) {
        LogWrite(LOG_TYPE_ERROR, "Composite: part %u is not in the composite data: left out", compositeId);
        Clear();
        return false;
    }
    const CompositeRecord& record = *CompositeDataGetRecord(compositeId);
    m_fileBase = sex ? 5 : 0;
    m_flags = 0;
    if (record.header & COMPOSITE_HEADER_OVERLAY)
        m_flags |= COMPOSITE_COMPONENT_OVERLAY;
    if (mode == 1)
        m_flags |= COMPOSITE_COMPONENT_LOW_RES;
    if (CompositeRecordGetType(record) < COMPOSITE_TYPE_ITEM_FIRST) {
        m_flags |= COMPOSITE_COMPONENT_DYE_ARMOUR | COMPOSITE_COMPONENT_DYE_SKIN;
    } else {
        if (record.fileIds[m_fileBase + 2])
            m_flags |= COMPOSITE_COMPONENT_DYE_ARMOUR;
        if (record.fileIds[m_fileBase + 4] || (record.header & COMPOSITE_HEADER_DYE_SKIN))
            m_flags |= COMPOSITE_COMPONENT_DYE_SKIN;
    }
    m_id = compositeId;
    m_geometry = record.fileIds[m_fileBase];
    for (unsigned i = 0; i < COMPOSITE_COMPONENT_TEXTURES; ++i) {
        HandleCloseOptional(m_texture[i]);
        m_texture[i] = nullptr;
        const uint32_t fileId = record.fileIds[m_fileBase + 1 + i];
        // File ids come from the data file: one the cache cannot key is left out.
        if (!fileId || (fileId & COMPOSITE_CACHE_HALF_KEY))
            continue;
        bool placeholder = false;
        m_texture[i] = CompositeCacheGetTexture(
            fileId, m_flags & COMPOSITE_COMPONENT_LOW_RES ? COMPOSITE_CACHE_LOW : COMPOSITE_CACHE_FULL_OR_STAND_IN,
            &placeholder);
        if (placeholder)
            m_flags |= 1u << (COMPONENT_LOADING_SHIFT + i);
    }
    if (pending)
        *pending = (m_flags & COMPOSITE_COMPONENT_LOADING) != 0;
    return true;
}

void CompositeComponent::Clear() {
    for (HGrTexture& texture : m_texture) {
        HandleCloseOptional(texture);
        texture = nullptr;
    }
    m_hasColor[0] = m_hasColor[1] = false;
    m_flags = m_fileBase = m_id = m_geometry = 0;
}

uint32_t CompositeComponent::GetGeometry(bool* overlay) const {
    ASSERT(m_id);
    if (overlay)
        *overlay = (m_flags & COMPOSITE_COMPONENT_OVERLAY) != 0;
    return m_geometry;
}

void CompositeComponent::PollPending(bool* stillPending) {
    if (stillPending)
        *stillPending = false;
    if (!(m_flags & COMPOSITE_COMPONENT_LOADING))
        return;
    const CompositeRecord& record = *CompositeDataGetRecord(m_id);
    for (unsigned i = 0; i < COMPOSITE_COMPONENT_TEXTURES; ++i) {
        const uint32_t bit = 1u << (COMPONENT_LOADING_SHIFT + i);
        if (!(m_flags & bit))
            continue;
        bool placeholder = false;
        HGrTexture texture = CompositeCacheGetTexture(
            record.fileIds[m_fileBase + 1 + i],
            m_flags & COMPOSITE_COMPONENT_LOW_RES ? COMPOSITE_CACHE_LOW : COMPOSITE_CACHE_FULL, &placeholder);
        if (placeholder) {
            HandleClose(texture);
            continue;
        }
        HandleCloseOptional(m_texture[i]);
        m_texture[i] = texture;
        m_flags &= ~bit;
    }
    if (stillPending)
        *stillPending = (m_flags & COMPOSITE_COMPONENT_LOADING) != 0;
}

void CompositeComponent::SetColor(const ColorAdjust& adjust) {
    for (unsigned i = 0; i < 2; ++i) {
        m_color[i].adjust = adjust;
        m_hasColor[i] = true;
    }
}

void CompositeComponent::SetColor0(const ConstColorRecord& entry) {
    ConstColorRecordToAdjust(entry, &m_color[0].adjust);
    m_hasColor[0] = true;
}

void CompositeComponent::SetColor1(const ConstColorRecord& entry) {
    ConstColorRecordToAdjust(entry, &m_color[1].adjust);
    m_hasColor[1] = true;
}

void CompositeComponent::Blit(HModel model, unsigned profession, unsigned sex, unsigned component,
                              unsigned resolution) const {
    ASSERT(model);
    if (m_texture[2]) {
        if ((m_flags & COMPOSITE_COMPONENT_DYE_SKIN) && m_hasColor[1])
            CompositeTexBlitDyed(model, COMPOSITE_BLIT_SKIN, m_texture[2], m_texture[3], m_color[1], profession, sex,
                                 component, resolution, COMPOSITE_BLT_BLEND);
        else
            CompositeTexBlit(model, COMPOSITE_BLIT_SKIN, m_texture[2], profession, sex, component, resolution,
                             COMPOSITE_BLT_BLEND);
    }
    if (m_texture[0]) {
        if ((m_flags & COMPOSITE_COMPONENT_DYE_ARMOUR) && m_hasColor[0])
            CompositeTexBlitDyed(model, COMPOSITE_BLIT_ARMOUR, m_texture[0], m_texture[1], m_color[0], profession,
                                 sex, component, resolution, COMPOSITE_BLT_COPY);
        else
            CompositeTexBlit(model, COMPOSITE_BLIT_ARMOUR, m_texture[0], profession, sex, component, resolution,
                             COMPOSITE_BLT_COPY);
    }
}
