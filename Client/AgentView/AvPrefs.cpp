#include "Client/AgentView/AvPrefs.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvShadow.h"

uint32_t AvPrefsGet(uint32_t pref) {
    switch (pref) {
    case AV_PREF_SHADOW_QUALITY:
        return AvShadowGetQuality();
    }
    ASSERT_SWITCH(pref);
}

void AvPrefsSet(uint32_t pref, uint32_t value) {
    switch (pref) {
    case AV_PREF_SHADOW_QUALITY:
        AvShadowSetQuality(value);
        return;
    }
    ASSERT_SWITCH(pref);
}
