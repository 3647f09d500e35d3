// The character module's two tables, the adapters that hand each server message's fields to
// its operation, and the senders, one per request id. Adapters change the fields' form only
// where a message packs them (points in halves, three lists in one, display records); values
// that index or size something are checked here or in the operation, and what fails is
// logged and dropped while the link goes on.

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharMsgSend.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Composite/CpsSummary.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Net/Msg/MsgModule.h"

#include <math.h>
#include <vector>

#define F_DW0 MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)
#define F_DW MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0)
#define F_DW2 MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0)
#define F_DW3 MSG_FIELD(MSG_FIELD_TYPE_U32X3, 0, 0)
#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_COUNT1(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_COUNT4(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_REPEAT(n) MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

namespace {
// Builds a request record on the stack, field by field in table order.
class CharMsgWriter {
public:
    explicit CharMsgWriter(uint32_t id) { U32(id); }
    void U32(uint32_t value) {
        memcpy(m_record + m_at, &value, 4);
        m_at += 4;
    }
    void Float(float value) {
        memcpy(m_record + m_at, &value, 4);
        m_at += 4;
    }
    // A count word, then count elements at the list's full room.
    void List(uint32_t count, const void* data, unsigned elementBytes, unsigned room) {
        U32(count);
        if (count)
            memcpy(m_record + m_at, data, count * elementBytes);
        memset(m_record + m_at + count * elementBytes, 0, (room - count) * elementBytes);
        m_at += room * elementBytes;
    }
    // Cut to chars - 1 characters and terminated.
    void Str(const char16_t* text, unsigned chars) {
        char16_t room[256];
        StrCopy(room, text ? text : u"", chars);
        memset(m_record + m_at, 0, chars * 2);
        memcpy(m_record + m_at, room, (StrLen(room) + 1) * 2);
        m_at += chars * 2;
    }
    bool Send() { return MsgModuleSend(m_at, m_record); }

private:
    alignas(4) uint8_t m_record[512];
    unsigned m_at = 0;
};
}  // namespace

// Receive descriptors
static const MsgField s_sc48[] = {48, F_WSTR(32), F_U32, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc49[] = {49, F_WSTR(32)};
static const MsgField s_sc50[] = {50, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc51[] = {51, F_WSTR(64)};
static const MsgField s_sc52[] = {52, F_U16, F_DW0};
static const MsgField s_sc53[] = {53, F_DW0, F_U32, F_U32};
static const MsgField s_sc54[] = {54, F_DW0, F_U32};
static const MsgField s_sc55[] = {55, F_DW0, F_U8, F_U8};
static const MsgField s_sc56[] = {56, F_DW0, F_U8};
static const MsgField s_sc57[] = {57, F_DW0, F_U8};
static const MsgField s_sc58[] = {58, F_DW0, F_COUNT4(48)};
static const MsgField s_sc59[] = {59, F_DW0, F_U8, F_U8, F_U8};
static const MsgField s_sc60[] = {60, F_U16, F_U32, F_U32};
static const MsgField s_sc61[] = {61, F_WSTR(8), F_WSTR(128), F_U8, F_U32};
static const MsgField s_sc62[] = {62, F_DW0};
static const MsgField s_sc63[] = {63, F_DW0, F_DW0, F_U16, F_U32, F_U32};
static const MsgField s_sc64[] = {64, F_DW0, F_U32};
static const MsgField s_sc65[] = {65, F_DW0, F_DW0, F_U16, F_U32, F_U32};
static const MsgField s_sc66[] = {66, F_DW0, F_U16, F_U32, F_U32, F_U32};
static const MsgField s_sc67[] = {67, F_DW0, F_U32, F_U32, F_U32};
static const MsgField s_sc68[] = {68, F_DW0, F_U32};
static const MsgField s_sc69[] = {69, F_U32, F_U32};
static const MsgField s_sc70[] = {70, F_U32, F_U32, F_DW0};
static const MsgField s_sc71[] = {71, F_U32, F_U32, F_DW2, F_U16};
static const MsgField s_sc72[] = {72, F_DW0, F_U8};
static const MsgField s_sc73[] = {73, F_U32, F_DW2, F_U16, F_U16, F_U32, F_WSTR(8), F_WSTR(8), F_WSTR(8), F_U16};
static const MsgField s_sc74[] = {74, F_U32};
static const MsgField s_sc75[] = {75, F_COUNT4(64)};
static const MsgField s_sc76[] = {76, F_U32, F_WSTR(128), F_WSTR(128)};
static const MsgField s_sc77[] = {77, F_U32, F_DW2, F_U16, F_U16};
static const MsgField s_sc78[] = {78, F_U32, F_U32, F_U32};
static const MsgField s_sc80[] = {80, F_U32, F_U32, F_WSTR(8), F_WSTR(8), F_WSTR(8), F_U16};
static const MsgField s_sc81[] = {81, F_U32, F_DW2, F_U16, F_U16};
static const MsgField s_sc82[] = {82, F_U32};
static const MsgField s_sc83[] = {83, F_U32, F_DW2, F_U16, F_U16};
static const MsgField s_sc84[] = {84, F_U32, F_WSTR(128)};
static const MsgField s_sc86[] = {86, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U8, F_U8, F_WSTR(8)};
static const MsgField s_sc87[] = {87, F_U32, F_COUNT4(8)};
static const MsgField s_sc88[] = {88, F_U32, F_WSTR(32)};
static const MsgField s_sc89[] = {89, F_U32, F_DW0, F_U32, F_U8, F_U32, F_U32, F_WSTR(32)};
static const MsgField s_sc90[] = {90, F_U32};
static const MsgField s_sc91[] = {91, F_U32};
static const MsgField s_sc92[] = {92, F_DW0, F_DW0, F_U32};
static const MsgField s_sc93[] = {93, F_WSTR(122)};
static const MsgField s_sc94[] = {94, F_U16, F_U8};
static const MsgField s_sc95[] = {95, F_DW0, F_U8, F_WSTR(8)};
static const MsgField s_sc96[] = {96, F_U8, F_WSTR(32), F_WSTR(6)};
static const MsgField s_sc97[] = {97, F_U16, F_U8};
static const MsgField s_sc98[] = {98, F_DW0, F_U32};
static const MsgField s_sc99[] = {99, F_DW0, F_DW0};
static const MsgField s_sc100[] = {100, F_DW0, F_U8, F_U8};
static const MsgField s_sc101[] = {101, F_DW0, F_U8};
static const MsgField s_sc102[] = {102, F_DW0, F_DW2, F_U16};
static const MsgField s_sc103[] = {103, F_DW2, F_U16};
static const MsgField s_sc104[] = {104, F_DW0, F_U16, F_U32};
static const MsgField s_sc105[] = {105, F_DW0};
static const MsgField s_sc106[] = {106, F_U32};
static const MsgField s_sc107[] = {107, F_U8, F_U32};
static const MsgField s_sc108[] = {108, F_U32, F_U32, F_U32};
static const MsgField s_sc109[] = {109, F_DW0, F_U32, F_U32};
static const MsgField s_sc110[] = {110, F_DW0, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc111[] = {111, F_DW0, F_U32, F_U32};
static const MsgField s_sc112[] = {112, F_U8};
static const MsgField s_sc113[] = {113, F_DW0};
static const MsgField s_sc114[] = {114, F_U16, F_DW0, F_U32, F_U32};
static const MsgField s_sc115[] = {115, F_U16, F_U8, F_U8, F_U8, F_U32, F_U32, F_COUNT4(8), F_U8, F_U8};
static const MsgField s_sc116[] = {116, F_U16, F_U8, F_U8, F_U8, F_U32, F_U32, F_U8, F_U8, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_WSTR(32)};
static const MsgField s_sc117[] = {117, F_DW0};
static const MsgField s_sc118[] = {118, F_U16};
static const MsgField s_sc119[] = {119, F_U16};
static const MsgField s_sc120[] = {120, F_U8, F_REPEAT(32), F_U16, F_U8, F_U32, F_U32, F_U8};
static const MsgField s_sc121[] = {121, F_U16, F_U32};
static const MsgField s_sc122[] = {122, F_U32, F_WSTR(8), F_WSTR(8), F_WSTR(8), F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc123[] = {123, F_U32};
static const MsgField s_sc124[] = {124, F_U32};
static const MsgField s_sc125[] = {125, F_U32};
static const MsgField s_sc126[] = {126, F_U8, F_WSTR(128), F_U32, F_U32};
static const MsgField s_sc128[] = {128, F_WSTR(122)};
static const MsgField s_sc129[] = {129, F_DW0};
static const MsgField s_sc130[] = {130, F_DW0, F_U16};
static const MsgField s_sc131[] = {131, F_DW0, F_U8, F_U32};
static const MsgField s_sc132[] = {132, F_COUNT4(16)};
static const MsgField s_sc133[] = {133, F_U8};
static const MsgField s_sc134[] = {134, F_U8};
static const MsgField s_sc135[] = {135, F_U8, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U16, F_U16, F_U16, F_U16, F_U16, F_U8, F_U8, F_U8, F_U8, F_U8};
static const MsgField s_sc136[] = {136, F_U8};
static const MsgField s_sc137[] = {137, F_U8, F_DW3, F_DW2};
static const MsgField s_sc138[] = {138, F_COUNT4(64)};
static const MsgField s_sc139[] = {139, F_U32, F_U32, F_U32};
static const MsgField s_sc140[] = {140, F_U32, F_U32};
static const MsgField s_sc141[] = {141, F_U32, F_DW2, F_U16, F_U8, F_U32, F_U32, F_WSTR(8)};
static const MsgField s_sc142[] = {142, F_U32};
static const MsgField s_sc143[] = {143, F_U32, F_U8};
static const MsgField s_sc144[] = {144, F_U32, F_U32};
static const MsgField s_sc145[] = {145, F_U16, F_U32, F_COUNT4(16)};
static const MsgField s_sc146[] = {146, F_U32, F_U32};
static const MsgField s_sc147[] = {147, F_DW0, F_U32};
static const MsgField s_sc148[] = {148, F_COUNT4(32), F_COUNT4(32), F_COUNT4(32), F_COUNT4(32), F_COUNT4(32)};
static const MsgField s_sc149[] = {149, F_U16, F_U32};
static const MsgField s_sc150[] = {150, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc151[] = {151, F_U8, F_WSTR(128)};
static const MsgField s_sc152[] = {152, F_U8, F_U32, F_U32, F_U32};
static const MsgField s_sc153[] = {153, F_U16, F_U8};
static const MsgField s_sc154[] = {154, F_DW0, F_U32};
static const MsgField s_sc155[] = {155, F_DW0, F_WSTR(32)};
static const MsgField s_sc156[] = {156, F_DW0, F_U32};
static const MsgField s_sc157[] = {157, F_DW0, F_U32, F_U32};
static const MsgField s_sc158[] = {158, F_DW0, F_WSTR(32), F_U8, F_WSTR(122)};
static const MsgField s_sc159[] = {159, F_U32, F_DW0, F_U32};
static const MsgField s_sc160[] = {160, F_U32, F_DW0, F_DW0, F_U32};
static const MsgField s_sc161[] = {161, F_DW2, F_U16, F_DW0, F_U16, F_U8, F_U8};
static const MsgField s_sc162[] = {162, F_U32, F_DW0, F_U32};
static const MsgField s_sc163[] = {163, F_U32, F_DW0, F_DW0, F_U32};
static const MsgField s_sc164[] = {164, F_DW0, F_DW2, F_U16, F_U32, F_U32, F_U32, F_U8};
static const MsgField s_sc165[] = {165, F_DW0, F_WSTR(122)};
static const MsgField s_sc166[] = {166, F_DW0, F_U8, F_U8};
static const MsgField s_sc167[] = {167, F_DW0, F_U32, F_U32};
static const MsgField s_sc168[] = {168, F_DW2, F_U16, F_U32};
static const MsgField s_sc169[] = {169, F_DW0, F_U32};
static const MsgField s_sc170[] = {170, F_DW0, F_U32, F_U32};
static const MsgField s_sc171[] = {171};
static const MsgField s_sc172[] = {172, F_DW0, F_U8};
static const MsgField s_sc173[] = {173, F_U32, F_U8};
static const MsgField s_sc174[] = {174, F_DW0, F_U32};
static const MsgField s_sc175[] = {175, F_WSTR(32)};
static const MsgField s_sc176[] = {176, F_U16, F_U8};
static const MsgField s_sc177[] = {177, F_U16, F_U16};
static const MsgField s_sc178[] = {178, F_DW0, F_DW0, F_WSTR(32), F_U32, F_U32, F_U32};
static const MsgField s_sc179[] = {179, F_DW0};
static const MsgField s_sc180[] = {180, F_DW0, F_WSTR(32)};
static const MsgField s_sc181[] = {181, F_COUNT1(256)};
static const MsgField s_sc182[] = {182, F_DW0, F_U32};
static const MsgField s_sc183[] = {183, F_DW0, F_U8, F_U8, F_U8};
static const MsgField s_sc184[] = {184};
static const MsgField s_sc185[] = {185, F_WSTR(128), F_U32};
static const MsgField s_sc186[] = {186};
static const MsgField s_sc187[] = {187, F_U32, F_U32, F_WSTR(128)};
static const MsgField s_sc188[] = {188, F_U32};
static const MsgField s_sc189[] = {189, F_U32, F_WSTR(128)};
static const MsgField s_sc190[] = {190, F_DW0};
static const MsgField s_sc191[] = {191, F_COUNT4(64)};
static const MsgField s_sc192[] = {192, F_U32, F_U32, F_U32, F_WSTR(128), F_WSTR(128)};
static const MsgField s_sc193[] = {193, F_U32, F_U32};
static const MsgField s_sc194[] = {194, F_U32, F_U32};
static const MsgField s_sc195[] = {195, F_U8, F_U32};
static const MsgField s_sc196[] = {196, F_DW0};
static const MsgField s_sc197[] = {197, F_U8, F_WSTR(122)};
static const MsgField s_sc198[] = {198, F_U8, F_U32};
static const MsgField s_sc199[] = {199, F_U8, F_U32, F_COUNT4(16)};
static const MsgField s_sc200[] = {200, F_U8, F_U32, F_U32};
static const MsgField s_sc201[] = {201, F_U8, F_U8};
static const MsgField s_sc202[] = {202, F_U8, F_U32};
static const MsgField s_sc203[] = {203, F_U8};
static const MsgField s_sc204[] = {204, F_U8};
static const MsgField s_sc205[] = {205, F_U8, F_U32, F_U8, F_U8};
static const MsgField s_sc206[] = {206, F_U32, F_U32};
static const MsgField s_sc207[] = {207, F_DW0, F_U32};
static const MsgField s_sc208[] = {208, F_DW0};
static const MsgField s_sc209[] = {209, F_DW0, F_U16, F_U32, F_U32};
static const MsgField s_sc210[] = {210, F_DW0, F_U16, F_U32};
static const MsgField s_sc211[] = {211, F_COUNT4(128)};
static const MsgField s_sc212[] = {212};
static const MsgField s_sc213[] = {213};
static const MsgField s_sc214[] = {214, F_U16, F_U16, F_U32};
static const MsgField s_sc215[] = {215, F_COUNT4(8)};
static const MsgField s_sc216[] = {216, F_COUNT4(4)};
static const MsgField s_sc217[] = {217, F_DW0, F_U8, F_U16, F_U32};
static const MsgField s_sc218[] = {218, F_DW0, F_COUNT4(8), F_COUNT4(8), F_U8};
static const MsgField s_sc219[] = {219, F_COUNT4(128)};
static const MsgField s_sc220[] = {220, F_U16, F_U32};
static const MsgField s_sc221[] = {221, F_U16, F_U32};
static const MsgField s_sc222[] = {222, F_U16};
static const MsgField s_sc223[] = {223, F_DW0, F_U32};
static const MsgField s_sc224[] = {224, F_U8, F_COUNT4(16)};
static const MsgField s_sc225[] = {225, F_U8};
static const MsgField s_sc226[] = {226, F_DW0, F_U16, F_U32};
static const MsgField s_sc227[] = {227, F_DW0, F_U16, F_U32};
static const MsgField s_sc228[] = {228, F_DW0, F_U16, F_U32};
static const MsgField s_sc229[] = {229, F_DW0, F_U16, F_U32, F_U32};
static const MsgField s_sc230[] = {230, F_DW0, F_U16, F_U32};
static const MsgField s_sc231[] = {231, F_DW0, F_U16, F_U32};
static const MsgField s_sc232[] = {232, F_DW0, F_U16, F_U32, F_U32, F_U32};
static const MsgField s_sc233[] = {233, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc234[] = {234, F_U32};
static const MsgField s_sc235[] = {235, F_U32};
static const MsgField s_sc236[] = {236, F_U32};
static const MsgField s_sc237[] = {237, F_U32};
static const MsgField s_sc238[] = {238, F_U32, F_U32};
static const MsgField s_sc239[] = {239, F_U32, F_U32};
static const MsgField s_sc240[] = {240, F_DW0, F_U32};
static const MsgField s_sc241[] = {241, F_DW0, F_U32};
static const MsgField s_sc242[] = {242, F_U32};
static const MsgField s_sc243[] = {243, F_U32, F_U32, F_U32, F_WSTR(8)};
static const MsgField s_sc244[] = {244, F_U16, F_U32};
static const MsgField s_sc245[] = {245, F_U32, F_U32};
static const MsgField s_sc246[] = {246, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32, F_WSTR(8), F_WSTR(8)};
static const MsgField s_sc247[] = {247, F_U32, F_U32};
static const MsgField s_sc248[] = {248, F_DW0};
static const MsgField s_sc249[] = {249, F_COUNT4(16)};
static const MsgField s_sc250[] = {250, F_COUNT4(32)};
static const MsgField s_sc251[] = {251, F_U16, F_U32, F_U32};
static const MsgField s_sc252[] = {252, F_U32, F_U32};
static const MsgField s_sc253[] = {253, F_WSTR(32), F_U8};

// Send descriptors
static const MsgField s_cs14[] = {14, F_DW0, F_U32, F_U32};
static const MsgField s_cs15[] = {15, F_DW0, F_U32, F_U32};
static const MsgField s_cs16[] = {16, F_DW0, F_COUNT4(16), F_COUNT4(16)};
static const MsgField s_cs17[] = {17, F_U32};
static const MsgField s_cs18[] = {18, F_U32};
static const MsgField s_cs19[] = {19};
static const MsgField s_cs20[] = {20, F_U32, F_U8};
static const MsgField s_cs21[] = {21, F_DW0, F_U32};
static const MsgField s_cs22[] = {22, F_DW0, F_DW0};
static const MsgField s_cs23[] = {23, F_DW0};
static const MsgField s_cs24[] = {24, F_U32};
static const MsgField s_cs25[] = {25, F_DW0, F_U32};
static const MsgField s_cs26[] = {26, F_DW0, F_DW2, F_U32};
static const MsgField s_cs27[] = {27, F_DW2, F_U32};
static const MsgField s_cs28[] = {28, F_DW0, F_U32, F_U32, F_DW0};
static const MsgField s_cs29[] = {29, F_DW0, F_U32, F_U32};
static const MsgField s_cs30[] = {30, F_U16};
static const MsgField s_cs31[] = {31, F_U16};
static const MsgField s_cs32[] = {32, F_U8};
static const MsgField s_cs33[] = {33, F_DW0, F_U32};
static const MsgField s_cs34[] = {34, F_DW0, F_U32};
static const MsgField s_cs35[] = {35, F_U8, F_DW0};
static const MsgField s_cs36[] = {36, F_DW0, F_U32};
static const MsgField s_cs37[] = {37, F_DW0, F_U32, F_U32};
static const MsgField s_cs38[] = {38, F_DW0, F_U8};
static const MsgField s_cs39[] = {39, F_DW0, F_U32, F_U32, F_U8};
static const MsgField s_cs40[] = {40};
static const MsgField s_cs41[] = {41, F_U32};
static const MsgField s_cs42[] = {42, F_U32};
static const MsgField s_cs43[] = {43, F_U32, F_COUNT4(16)};
static const MsgField s_cs44[] = {44, F_U32, F_U8};
static const MsgField s_cs46[] = {46};
static const MsgField s_cs47[] = {47, F_U32};
static const MsgField s_cs48[] = {48, F_U32};
static const MsgField s_cs49[] = {49, F_DW0, F_U32};
static const MsgField s_cs50[] = {50, F_U8};
static const MsgField s_cs51[] = {51, F_DW0};
static const MsgField s_cs52[] = {52, F_U32, F_U8, F_COUNT4(4)};
static const MsgField s_cs53[] = {53, F_U32, F_U8, F_U32};
static const MsgField s_cs54[] = {54, F_U32, F_WSTR(32), F_WSTR(6)};
static const MsgField s_cs55[] = {55, F_U32, F_COUNT4(4)};
static const MsgField s_cs56[] = {56, F_U32, F_U8, F_U8, F_U8, F_U8, F_U8, F_U16, F_U8};
static const MsgField s_cs57[] = {57, F_DW0, F_U8};
static const MsgField s_cs58[] = {58, F_U32, F_COUNT4(4)};
static const MsgField s_cs59[] = {59, F_U32};
static const MsgField s_cs60[] = {60, F_U32};
static const MsgField s_cs61[] = {61, F_DW2, F_U32, F_DW2, F_U32};
static const MsgField s_cs62[] = {62, F_DW2, F_U32};
static const MsgField s_cs63[] = {63, F_DW0, F_U8};
static const MsgField s_cs64[] = {64, F_U32, F_U32};
static const MsgField s_cs65[] = {65, F_DW0, F_U8};
static const MsgField s_cs66[] = {66, F_DW0};
static const MsgField s_cs67[] = {67, F_U8};
static const MsgField s_cs68[] = {68, F_U32};
static const MsgField s_cs69[] = {69, F_COUNT1(256)};
static const MsgField s_cs70[] = {70, F_U32, F_U32, F_DW0, F_U8};
static const MsgField s_cs71[] = {71, F_DW2, F_U32};
static const MsgField s_cs72[] = {72, F_DW2, F_U32};
static const MsgField s_cs73[] = {73, F_DW0};
static const MsgField s_cs74[] = {74, F_U8, F_U32, F_COUNT4(16), F_U32, F_COUNT4(16)};
static const MsgField s_cs75[] = {75, F_U8};
static const MsgField s_cs76[] = {76, F_U8, F_U8, F_U32, F_COUNT4(16), F_U32, F_COUNT4(16)};
static const MsgField s_cs77[] = {77, F_U8, F_U32, F_COUNT4(16), F_COUNT1(16), F_U32, F_COUNT4(16), F_COUNT1(16)};
static const MsgField s_cs78[] = {78, F_U8, F_WSTR(122)};
static const MsgField s_cs79[] = {79, F_U8, F_U16, F_U8};
static const MsgField s_cs80[] = {80, F_DW0, F_U8, F_U16, F_U8};
static const MsgField s_cs81[] = {81, F_DW0, F_U8};
static const MsgField s_cs82[] = {82, F_DW0, F_U32};
static const MsgField s_cs83[] = {83, F_U32};
static const MsgField s_cs84[] = {84, F_U32, F_U32, F_U8, F_U8, F_U8, F_U8, F_U8};
static const MsgField s_cs85[] = {85, F_U32};
static const MsgField s_cs86[] = {86, F_U16, F_U32};
static const MsgField s_cs87[] = {87, F_U32, F_U32};
static const MsgField s_cs88[] = {88, F_U32};
static const MsgField s_cs89[] = {89};
static const MsgField s_cs90[] = {90};
static const MsgField s_cs91[] = {91, F_U32};
static const MsgField s_cs92[] = {92, F_DW0, F_U32, F_U32, F_U32};
static const MsgField s_cs93[] = {93, F_DW0, F_COUNT4(8)};
static const MsgField s_cs94[] = {94, F_DW0, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_cs95[] = {95, F_DW0, F_U32, F_U32, F_U32};
static const MsgField s_cs96[] = {96, F_U8, F_U8};
static const MsgField s_cs97[] = {97, F_WSTR(32)};
static const MsgField s_cs192[] = {192, F_WSTR(32), F_U8};
static const MsgField s_cs98[] = {98, F_WSTR(32), F_U8};
static const MsgField s_cs193[] = {193, F_DW0, F_DW0};

// Adapters that pass their fields as they are

static int Recv48(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(32);
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    CharCliOnAccountNameBegin(text0, v1, v2, v3, v4, v5, v6);
    return 1;
}

static int Recv49(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(32);
    CharCliOnAccountNameData(text0);
    return 1;
}

static int Recv50(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    CharCliOnAccountNameEnd(v0, v1, v2, v3, v4, v5);
    return 1;
}

static int Recv51(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(64);
    CharCliOnAnnouncement(text0);
    return 1;
}

static int Recv54(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliAttribModDone(v0, v1);
    return 1;
}

static int Recv55(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliAttribStateCreate(v0, v1, v2);
    return 1;
}

static int Recv56(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliAttribSetPoints(v0, v1);
    return 1;
}

static int Recv57(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliAttribSetPointsTotal(v0, v1);
    return 1;
}

static int Recv59(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliAttribSet(v0, v1, v2, v3);
    return 1;
}

static int Recv60(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnPlayerFlags(v0, v1, v2);
    return 1;
}

static int Recv61(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(8);
    const char16_t* text1 = in.Str(128);
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnAgentLabel(text0, text1, v2, v3);
    return 1;
}

static int Recv62(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnAgentClear(v0);
    return 1;
}

static int Recv63(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    BuffSourceAdd(v0, v1, v2, v3, v4);
    return 1;
}

static int Recv64(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    BuffSourceRemove(v0, v1);
    return 1;
}

static int Recv65(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    BuffTargetAdd(v0, v1, v2, v3, v4);
    return 1;
}

static int Recv66(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    BuffTargetAddEx(v0, v1, v2, v3, v4);
    return 1;
}

static int Recv67(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    BuffTargetExtendTimed(v0, v1, v2, v3);
    return 1;
}

static int Recv68(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    BuffTargetRemove(v0, v1);
    return 1;
}

static int Recv69(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnCameraScript(v0, v1);
    return 1;
}

static int Recv70(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnAgentViewEffect(v0, v1, v2);
    return 1;
}

static int Recv71(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliPathPos pos2 = in.Pos();
    CharCliOnAgentViewEffectRect(v0, v1, pos2);
    return 1;
}

static int Recv73(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    const char16_t* text4 = in.Str(8);
    const char16_t* text5 = in.Str(8);
    const char16_t* text6 = in.Str(8);
    uint32_t v7 = in.U32();
    CharCliOnQuestAdd(v0, pos1, v2, v3, text4, text5, text6, v7);
    return 1;
}

static int Recv74(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnQuestClose(v0);
    return 1;
}

static int Recv75(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(256);
    CharCliOnQuestBits(count0, list0);
    return 1;
}

static int Recv76(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(128);
    const char16_t* text2 = in.Str(128);
    CharCliOnQuestDescription(v0, text1, text2);
    return 1;
}

static int Recv77(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    uint32_t v2 = in.U32();
    CharCliOnQuestMarker(v0, pos1, v2);
    return 1;
}

static int Recv78(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnQuestReward(v0, v1, v2);
    return 1;
}

static int Recv80(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    const char16_t* text2 = in.Str(8);
    const char16_t* text3 = in.Str(8);
    const char16_t* text4 = in.Str(8);
    uint32_t v5 = in.U32();
    CharCliOnQuestInfo(v0, v1, text2, text3, text4, v5);
    return 1;
}

static int Recv81(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    uint32_t v2 = in.U32();
    CharCliOnQuestMarkerMove(v0, pos1, v2);
    return 1;
}

static int Recv82(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnQuestRemove(v0);
    return 1;
}

static int Recv83(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    uint32_t v2 = in.U32();
    CharCliOnQuestUpdate(v0, pos1, v2);
    return 1;
}

static int Recv84(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(128);
    CharCliOnQuestText(v0, text1);
    return 1;
}

static int Recv88(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(32);
    CharCliOnPlayerName(v0, text1);
    return 1;
}

static int Recv90(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnPlayerLeave(v0);
    return 1;
}

static int Recv91(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnClientFlags(v0);
    return 1;
}

static int Recv92(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnComboTarget(v0, v1, v2);
    return 1;
}

static int Recv93(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(122);
    CharCliOnTextFragment(text0);
    return 1;
}

static int Recv94(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnChatMessage(v0, v1);
    return 1;
}

static int Recv95(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    const char16_t* text2 = in.Str(8);
    CharCliOnChannelMessage(v0, v1, text2);
    return 1;
}

static int Recv96(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(32);
    const char16_t* text2 = in.Str(6);
    CharCliOnSenderMessage(v0, text1, text2);
    return 1;
}

static int Recv97(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnPlayerMessage(v0, v1);
    return 1;
}

static int Recv98(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnHeroPetValue(v0, v1);
    return 1;
}

static int Recv99(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnHeroPetLink(v0, v1);
    return 1;
}

static int Recv100(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnSkillFlagBit(v0, v1, v2);
    return 1;
}

static int Recv101(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnSkillFlagMask(v0, v1);
    return 1;
}

static int Recv102(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    CharCliOnHeroMoveTo(v0, pos1);
    return 1;
}

static int Recv103(const void* record, void*) {
    CharMsgReader in(record);
    CharCliPathPos pos0 = in.Pos();
    CharCliOnCompassFlag(pos0);
    return 1;
}

static int Recv104(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnActiveSkill(v0, v1, v2);
    return 1;
}

static int Recv105(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnActiveSkillClear(v0);
    return 1;
}

static int Recv106(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnFileRequest(v0);
    return 1;
}

static int Recv107(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnMoraleBoost(v0, v1);
    return 1;
}

static int Recv108(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnQuestBonus(v0, v1, v2);
    return 1;
}

static int Recv109(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnEquipPair(v0, v1, v2);
    return 1;
}

static int Recv110(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    uint32_t v7 = in.U32();
    uint32_t v8 = in.U32();
    uint32_t v9 = in.U32();
    CharCliOnEquipAll(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9);
    return 1;
}

static int Recv111(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnEquipSlot(v0, v1, v2);
    return 1;
}

static int Recv112(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnPartyFlags(v0);
    return 1;
}

static int Recv113(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnHenchman(v0);
    return 1;
}

static int Recv114(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnHeroActivate(v0, v1, v2, v3);
    return 1;
}

static int Recv117(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnHeroDeactivate(v0);
    return 1;
}

static int Recv118(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnHeroDisable(v0);
    return 1;
}

static int Recv119(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnHeroEnable(v0);
    return 1;
}

static int Recv121(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnHeroAppearance(v0, v1);
    return 1;
}

static int Recv122(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(8);
    const char16_t* text2 = in.Str(8);
    const char16_t* text3 = in.Str(8);
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    uint32_t v7 = in.U32();
    uint32_t v8 = in.U32();
    CharCliOnHint(v0, text1, text2, text3, v4, v5, v6, v7, v8);
    return 1;
}

static int Recv123(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnHintClose(v0);
    return 1;
}

static int Recv124(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnStateValue(v0);
    return 1;
}

static int Recv125(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnStateValue2(v0);
    return 1;
}

static int Recv126(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(128);
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnNpcDialog(v0, text1, v2, v3);
    return 1;
}

static int Recv128(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(122);
    CharCliOnDialogTextFragment(text0);
    return 1;
}

static int Recv129(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnNpcInteract(v0);
    return 1;
}

static int Recv130(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnSkillPlaceOpen(v0, v1);
    return 1;
}

static int Recv131(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnWindowCommand(v0, v1, v2);
    return 1;
}

static int Recv132(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(64);
    CharCliOnAccumList0(count0, list0);
    return 1;
}

static int Recv133(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnItemUnlocks(v0);
    return 1;
}

static int Recv134(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnTraderItems(v0);
    return 1;
}

static int Recv135(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    uint32_t v7 = in.U32();
    uint32_t v8 = in.U32();
    uint32_t v9 = in.U32();
    uint32_t v10 = in.U32();
    uint32_t v11 = in.U32();
    uint32_t v12 = in.U32();
    uint32_t v13 = in.U32();
    uint32_t v14 = in.U32();
    uint32_t v15 = in.U32();
    uint32_t v16 = in.U32();
    uint32_t v17 = in.U32();
    CharCliOnMannequinSet(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17);
    return 1;
}

static int Recv136(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnMannequinRemove(v0);
    return 1;
}

static int Recv137(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const float* p1 = in.Floats(3);
    float x2 = in.Float();
    float y2 = in.Float();
    CharCliOnMannequinPlace(v0, p1, x2, y2);
    return 1;
}

static int Recv138(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(256);
    CharCliOnMapInitData(count0, list0);
    return 1;
}

static int Recv139(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnMapInitBegin(v0, v1, v2);
    return 1;
}

static int Recv140(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnMapExplored(v0, v1);
    return 1;
}

static int Recv142(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnCompassMarkerRemove(v0);
    return 1;
}

static int Recv143(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnCompassMarkerKind(v0, v1);
    return 1;
}

static int Recv144(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnCompassMarkerValue(v0, v1);
    return 1;
}

static int Recv147(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnEffectTimer(v0, v1);
    return 1;
}

static int Recv149(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnCharBit(v0, v1);
    return 1;
}

static int Recv150(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    CharCliOnMissionComplete(v0, v1, v2, v3, v4);
    return 1;
}

static int Recv151(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(128);
    CharCliOnMissionMedal(v0, text1);
    return 1;
}

static int Recv152(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnMissionMedalEntry(v0, v1, v2, v3);
    return 1;
}

static int Recv153(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnUnlockBit(v0, v1);
    return 1;
}

static int Recv154(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnAgentScale(v0, v1);
    return 1;
}

static int Recv155(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(32);
    CharCliOnAgentName(v0, text1);
    return 1;
}

static int Recv156(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnMorale(v0, v1);
    return 1;
}

static int Recv157(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnAgentVitals(v0, v1, v2);
    return 1;
}

static int Recv158(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(32);
    uint32_t v2 = in.U32();
    const char16_t* text3 = in.Str(122);
    CharCliOnAgentMessage(v0, text1, v2, text3);
    return 1;
}

static int Recv161(const void* record, void*) {
    CharMsgReader in(record);
    CharCliPathPos pos0 = in.Pos();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    CharCliOnGroundEffect(pos0, v1, v2, v3, v4);
    return 1;
}

static int Recv164(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliPathPos pos1 = in.Pos();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    CharCliOnAgentActionAtPoint(v0, pos1, v2, v3, v4, v5);
    return 1;
}

static int Recv165(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(122);
    CharCliOnAgentSpeech(v0, text1);
    return 1;
}

static int Recv166(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnAgentProfessions(v0, v1, v2);
    return 1;
}

static int Recv167(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnAgentSequence(v0, v1, v2);
    return 1;
}

static int Recv168(const void* record, void*) {
    CharMsgReader in(record);
    CharCliPathPos pos0 = in.Pos();
    uint32_t v1 = in.U32();
    CharCliOnMapSound(pos0, v1);
    return 1;
}

static int Recv169(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnAgentEffectFile(v0, v1);
    return 1;
}

static int Recv170(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnCharacterAgent(v0, v1, v2);
    return 1;
}

static int Recv171(const void*, void*) {
    CharCliOnPlayerAgentReset();
    return 1;
}

static int Recv172(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnObserveAgent(v0, v1);
    return 1;
}

static int Recv173(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnObserveMarker(v0, v1);
    return 1;
}

static int Recv174(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnAgentMonsterClass(v0, v1);
    return 1;
}

static int Recv175(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(32);
    CharCliOnOwnName(text0);
    return 1;
}

static int Recv176(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnPlayerGroupValue(v0, v1);
    return 1;
}

static int Recv177(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnPlayerLink(v0, v1);
    return 1;
}

static int Recv178(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    const char16_t* text2 = in.Str(32);
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    CharCliOnPetAdd(v0, v1, text2, v3, v4, v5);
    return 1;
}

static int Recv179(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnPetRemove(v0);
    return 1;
}

static int Recv180(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(32);
    CharCliOnPetRename(v0, text1);
    return 1;
}

static int Recv181(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint8_t* list0 = (const uint8_t*)in.Bytes(256);
    CharCliOnServerPrefs(count0, list0);
    return 1;
}

static int Recv182(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnProfessionBits(v0, v1);
    return 1;
}

static int Recv183(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnProfessions(v0, v1, v2, v3);
    return 1;
}

static int Recv184(const void*, void*) {
    CharCliOnAccountNotice();
    return 1;
}

static int Recv185(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(128);
    uint32_t v1 = in.U32();
    CharCliOnQuestTracker(text0, v1);
    return 1;
}

static int Recv186(const void*, void*) {
    CharCliOnQuestTrackerReset();
    return 1;
}

static int Recv187(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    const char16_t* text2 = in.Str(128);
    CharCliOnMissionQuestAdd(v0, v1, text2);
    return 1;
}

static int Recv188(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnMissionQuestDone(v0);
    return 1;
}

static int Recv189(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(128);
    CharCliOnMissionQuestText(v0, text1);
    return 1;
}

static int Recv190(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnAgentModelRefresh(v0);
    return 1;
}

static int Recv191(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(256);
    CharCliOnScoreValues(count0, list0);
    return 1;
}

static int Recv192(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    const char16_t* text3 = in.Str(128);
    const char16_t* text4 = in.Str(128);
    CharCliOnScoreSummary(v0, v1, v2, text3, text4);
    return 1;
}

static int Recv193(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnScoreHistoryReset(v0, v1);
    return 1;
}

static int Recv194(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnScoreHistoryAdd(v0, v1);
    return 1;
}

static int Recv195(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorService(v0, v1);
    return 1;
}

static int Recv196(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnVendorOpen(v0);
    return 1;
}

static int Recv197(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    const char16_t* text1 = in.Str(122);
    CharCliOnVendorMsg197(v0, text1);
    return 1;
}

static int Recv198(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorUpdate(v0, v1);
    return 1;
}

static int Recv199(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t count2 = in.U32();
    const uint32_t* list2 = (const uint32_t*)in.Bytes(64);
    CharCliOnVendorMsg199(v0, v1, count2, list2);
    return 1;
}

static int Recv200(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnVendorMsg200(v0, v1, v2);
    return 1;
}

static int Recv201(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorMsg201(v0, v1);
    return 1;
}

static int Recv202(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorMsg202(v0, v1);
    return 1;
}

static int Recv203(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnVendorMsg203(v0);
    return 1;
}

static int Recv204(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnVendorTransactionDone(v0);
    return 1;
}

static int Recv205(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliOnVendorMsg205(v0, v1, v2, v3);
    return 1;
}

static int Recv206(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorUnlockResult(v0, v1);
    return 1;
}

static int Recv207(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliSkillAdrenalineGain(v0, v1);
    return 1;
}

static int Recv208(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliSkillAdrenalineClear(v0);
    return 1;
}

static int Recv209(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliSkillAdrenalineSet(v0, v1, v2, v3);
    return 1;
}

static int Recv210(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillAdrenalineSpend(v0, v1, v2);
    return 1;
}

static int Recv211(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(512);
    CharCliSkillBitsSet(count0, list0);
    return 1;
}

static int Recv212(const void*, void*) {
    CharCliOnSkillCaptureOpen();
    return 1;
}

static int Recv213(const void*, void*) {
    CharCliOnSkillCaptureDone();
    return 1;
}

static int Recv214(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillCopyConvert(v0, v1, v2);
    return 1;
}

static int Recv216(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(16);
    CharCliOnAccumList1(count0, list0);
    return 1;
}

static int Recv217(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliSkillBarServerSetSlot(v0, v1, v2, v3);
    return 1;
}

static int Recv218(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t count1 = in.U32();
    const uint32_t* list1 = (const uint32_t*)in.Bytes(32);
    uint32_t count2 = in.U32();
    const uint32_t* list2 = (const uint32_t*)in.Bytes(32);
    uint32_t v3 = in.U32();
    CharCliSkillBarLoad(v0, count1, list1, count2, list2, v3);
    return 1;
}

static int Recv219(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(512);
    CharCliSkillInventoryLoad(count0, list0);
    return 1;
}

static int Recv220(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliSkillInventoryAdd(v0, v1);
    return 1;
}

static int Recv221(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliSkillInventorySetCopies(v0, v1);
    return 1;
}

static int Recv222(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliSkillInventoryRemove(v0);
    return 1;
}

static int Recv223(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnSkillDeckReset(v0, v1);
    return 1;
}

static int Recv224(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t count1 = in.U32();
    const uint32_t* list1 = (const uint32_t*)in.Bytes(64);
    CharCliOnAccumListSel(v0, count1, list1);
    return 1;
}

static int Recv225(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnSkillUnlocks(v0);
    return 1;
}

static int Recv226(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillPendingRelease(v0, v1, v2);
    return 1;
}

static int Recv228(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillPendingAdd(v0, v1, v2);
    return 1;
}

static int Recv229(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    CharCliSkillRechargeStart(v0, v1, v2, v3);
    return 1;
}

static int Recv230(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillRechargeClear(v0, v1, v2);
    return 1;
}

static int Recv231(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliSkillDisable(v0, v1, v2);
    return 1;
}

static int Recv232(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    CharCliSkillRechargeSet(v0, v1, v2, v3, v4);
    return 1;
}

static int Recv233(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    uint32_t v7 = in.U32();
    uint32_t v8 = in.U32();
    uint32_t v9 = in.U32();
    uint32_t v10 = in.U32();
    uint32_t v11 = in.U32();
    uint32_t v12 = in.U32();
    uint32_t v13 = in.U32();
    uint32_t v14 = in.U32();
    CharCliOnStatsSet(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14);
    return 1;
}

static int Recv234(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnFactionStat(1, v0);
    return 1;
}

static int Recv235(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnFactionStat(2, v0);
    return 1;
}

static int Recv236(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnFactionStat(3, v0);
    return 1;
}

static int Recv237(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnFactionStat(4, v0);
    return 1;
}

static int Recv238(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnStatDelta(v0, v1);
    return 1;
}

static int Recv239(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnDisplayFlags(v0, v1);
    return 1;
}

static int Recv240(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnAgentStatus(v0, v1);
    return 1;
}

static int Recv241(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnAgentDeathStatus(v0, v1);
    return 1;
}

static int Recv242(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnTeamToken(v0);
    return 1;
}

static int Recv243(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    const char16_t* text3 = in.Str(8);
    CharCliOnTitleTier(v0, v1, v2, text3);
    return 1;
}

static int Recv244(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnPlayerTitle(v0, v1);
    return 1;
}

static int Recv245(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnTitleValue(v0, v1);
    return 1;
}

static int Recv246(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    uint32_t v3 = in.U32();
    uint32_t v4 = in.U32();
    uint32_t v5 = in.U32();
    uint32_t v6 = in.U32();
    uint32_t v7 = in.U32();
    uint32_t v8 = in.U32();
    uint32_t v9 = in.U32();
    const char16_t* text10 = in.Str(8);
    const char16_t* text11 = in.Str(8);
    CharCliOnTitle(v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, text10, text11);
    return 1;
}

static int Recv247(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnVendorQuote(v0, v1);
    return 1;
}

static int Recv248(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    CharCliOnAgentRemoved(v0);
    return 1;
}

static int Recv250(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t count0 = in.U32();
    const uint32_t* list0 = (const uint32_t*)in.Bytes(128);
    CharCliOnCompletionBits(count0, list0);
    return 1;
}

static int Recv251(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    uint32_t v2 = in.U32();
    CharCliOnQuestCompleteOther(v0, v1, v2);
    return 1;
}

static int Recv252(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v0 = in.U32();
    uint32_t v1 = in.U32();
    CharCliOnMapEffect(v0, v1);
    return 1;
}

static int Recv253(const void* record, void*) {
    CharMsgReader in(record);
    const char16_t* text0 = in.Str(32);
    uint32_t v1 = in.U32();
    CharCliOnReportPlayer(text0, v1);
    return 1;
}

// Adapters that reshape their fields

static int Recv52(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t playerId = in.U32();
    uint32_t agent = in.U32();
    PartyCliSetCalledTarget(playerId, agent);
    return 1;
}

// A speed base that is not a positive finite number, or a negative modifier, would give the
// character's animations a rate of no meaning.
static int Recv53(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t agent = in.U32();
    float base = in.Float();
    float modifier = in.Float();
    if (!(isfinite(base) && base > 0))
        return MsgModuleDrop("AvCharSetAttackSpeed", 53, "base bits", MsgModuleRecordU32(record, 2));
    if (!(isfinite(modifier) && modifier >= 0))
        return MsgModuleDrop("AvCharSetAttackSpeed", 53, "modifier bits", MsgModuleRecordU32(record, 3));
    AvCharSetAttackSpeed(agent, base, modifier);
    return 1;
}

static int Recv72(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t agent = in.U32();
    uint32_t allowed = in.U32();
    AvCharSetTintAllowed(agent, allowed != 0);
    return 1;
}

// Three lists of equal length in one array: ids, bases, values.
static int Recv58(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t agent = in.U32();
    uint32_t count = in.U32();
    const uint32_t* list = (const uint32_t*)in.Bytes(48 * 4);
    if (count % 3)
        return MsgModuleDrop("CharCliAttribLoad", 58, "count", count);
    uint32_t n = count / 3;
    CharCliAttribLoad(agent, n, list, list + n, list + 2 * n);
    return 1;
}

static int Recv86(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t classNumber = in.U32();
    CharCliDisplay display = {};
    for (unsigned i = 0; i < 5; ++i)
        display.words[i] = in.U32();
    display.words[5] = in.U32();
    display.words[7] = in.U32();
    const char16_t* name = in.Str(8);
    CharCliOnMonsterClass(classNumber, display, name);
    return 1;
}

static int Recv87(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t classNumber = in.U32();
    uint32_t count = in.U32();
    uint32_t ids[MONSTER_COMPOSITE_MAX_DWORDS];
    memcpy(ids, in.Bytes(sizeof(ids)), sizeof(ids));
    CharCliOnMonsterComposite(classNumber, count, ids);
    return 1;
}

static int Recv89(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t playerId = in.U32();
    uint32_t agent = in.U32();
    uint32_t appearance = in.U32();
    uint32_t secondary = in.U32();
    uint32_t flags = in.U32();
    in.U32();  // not used
    const char16_t* name = in.Str(32);
    CharCliDisplay display = {};
    display.words[3] = appearance;
    display.words[4] = flags;
    display.words[5] = CharDataAppearanceGet(CHAR_APPEARANCE_PRIMARY, appearance);
    display.words[6] = secondary;
    CharCliOnPlayerJoin(playerId, agent, display, name);
    return 1;
}

// 115 and 116 are two forms of one hero record: 115 with a list, 116 with two five-word
// records and a name.
static int Recv115(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v[6];
    for (uint32_t& value : v)
        value = in.U32();
    uint32_t count = in.U32();
    const uint32_t* list = (const uint32_t*)in.Bytes(8 * 4);
    uint32_t a = in.U32();
    uint32_t b = in.U32();
    static const uint32_t s_zero[5] = {};
    CharCliOnHeroData(v[0], v[1], v[2], v[3], v[4], v[5], count, list, a, b, 0, s_zero, s_zero, nullptr);
    return 1;
}

static int Recv116(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t v[6];
    for (uint32_t& value : v)
        value = in.U32();
    uint32_t a = in.U32();
    uint32_t b = in.U32();
    uint32_t value = in.U32();
    const uint32_t* first = (const uint32_t*)in.Bytes(5 * 4);
    const uint32_t* second = (const uint32_t*)in.Bytes(5 * 4);
    const char16_t* name = in.Str(32);
    CharCliOnHeroData(v[0], v[1], v[2], v[3], v[4], v[5], 0, nullptr, a, b, value, first, second, name);
    return 1;
}

static int Recv120(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t kind = in.U32();
    uint32_t count = in.U32();
    std::vector<CharCliUnlockRecord> records(count);
    for (CharCliUnlockRecord& entry : records) {
        entry = {};
        entry.words[0] = in.U32();
        entry.words[2] = 20;
        entry.words[3] = in.U32();
        entry.words[5] = in.U32();
        entry.words[6] = in.U32();
        entry.words[17] = in.U32() ? 2 : 0;
    }
    CharCliOnHeroUnlocks(kind, count, records.data());
    return 1;
}

static int Recv141(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t markerId = in.U32();
    CharCliPathPos pos = in.Pos();
    uint32_t kind = in.U32();
    uint32_t a = in.U32();
    uint32_t b = in.U32();
    const char16_t* text = in.Str(8);
    CharCliOnCompassMarker(markerId, pos.x, pos.y, pos.plane, kind, a, b, text);
    return 1;
}

static int Recv145(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t player = in.U32();
    uint32_t value = in.U32();
    uint32_t count = in.U32();
    const uint8_t* words = in.Bytes(CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT * 4);
    CharCliKnot knots[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word;
        memcpy(&word, words + 4 * i, 4);
        knots[i] = CharMsgKnot(word);
    }
    CharCliOnCompassPing(player, value, count, knots);
    return 1;
}

static int Recv146(const void* record, void*) {
    CharMsgReader in(record);
    CharCliKnot point = CharMsgKnot(in.U32());
    uint32_t value = in.U32();
    CharCliOnCompassDrawing(point, value);
    return 1;
}

static int Recv148(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t bytes[5];
    const uint32_t* data[5];
    for (unsigned i = 0; i < 5; ++i) {
        bytes[i] = in.U32() * 4;
        data[i] = (const uint32_t*)in.Bytes(32 * 4);
    }
    CharCliOnCharBitSets(bytes[0], data[0], bytes[1], data[1], bytes[2], data[2], bytes[3], data[3], bytes[4], data[4]);
    return 1;
}

// 159 and 162 name one agent, 160 and 163 two.
static int Recv159(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t kind = in.U32();
    uint32_t agent = in.U32();
    uint32_t value = in.U32();
    CharCliOnAgentAction(kind, agent, 0, value);
    return 1;
}

static int Recv160(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t kind = in.U32();
    uint32_t agent = in.U32();
    uint32_t other = in.U32();
    uint32_t value = in.U32();
    CharCliOnAgentAction(kind, agent, other, value);
    return 1;
}

static int Recv162(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t kind = in.U32();
    uint32_t agent = in.U32();
    uint32_t value = in.U32();
    CharCliOnAgentValueAction(kind, agent, 0, value);
    return 1;
}

static int Recv163(const void* record, void*) {
    CharMsgReader in(record);
    uint32_t kind = in.U32();
    uint32_t agent = in.U32();
    uint32_t other = in.U32();
    uint32_t value = in.U32();
    CharCliOnAgentValueAction(kind, agent, other, value);
    return 1;
}

static const MsgRecvDef s_recv[CHAR_SC_COUNT] = {
    {DEF(s_sc48), Recv48},
    {DEF(s_sc49), Recv49},
    {DEF(s_sc50), Recv50},
    {DEF(s_sc51), Recv51},
    {DEF(s_sc52), Recv52},
    {DEF(s_sc53), Recv53},
    {DEF(s_sc54), Recv54},
    {DEF(s_sc55), Recv55},
    {DEF(s_sc56), Recv56},
    {DEF(s_sc57), Recv57},
    {DEF(s_sc58), Recv58},
    {DEF(s_sc59), Recv59},
    {DEF(s_sc60), Recv60},
    {DEF(s_sc61), Recv61},
    {DEF(s_sc62), Recv62},
    {DEF(s_sc63), Recv63},
    {DEF(s_sc64), Recv64},
    {DEF(s_sc65), Recv65},
    {DEF(s_sc66), Recv66},
    {DEF(s_sc67), Recv67},
    {DEF(s_sc68), Recv68},
    {DEF(s_sc69), Recv69},
    {DEF(s_sc70), Recv70},
    {DEF(s_sc71), Recv71},
    {DEF(s_sc72), Recv72},
    {DEF(s_sc73), Recv73},
    {DEF(s_sc74), Recv74},
    {DEF(s_sc75), Recv75},
    {DEF(s_sc76), Recv76},
    {DEF(s_sc77), Recv77},
    {DEF(s_sc78), Recv78},
    {DEF(s_sc80), Recv80},
    {DEF(s_sc81), Recv81},
    {DEF(s_sc82), Recv82},
    {DEF(s_sc83), Recv83},
    {DEF(s_sc84), Recv84},
    {DEF(s_sc86), Recv86},
    {DEF(s_sc87), Recv87},
    {DEF(s_sc88), Recv88},
    {DEF(s_sc89), Recv89},
    {DEF(s_sc90), Recv90},
    {DEF(s_sc91), Recv91},
    {DEF(s_sc92), Recv92},
    {DEF(s_sc93), Recv93},
    {DEF(s_sc94), Recv94},
    {DEF(s_sc95), Recv95},
    {DEF(s_sc96), Recv96},
    {DEF(s_sc97), Recv97},
    {DEF(s_sc98), Recv98},
    {DEF(s_sc99), Recv99},
    {DEF(s_sc100), Recv100},
    {DEF(s_sc101), Recv101},
    {DEF(s_sc102), Recv102},
    {DEF(s_sc103), Recv103},
    {DEF(s_sc104), Recv104},
    {DEF(s_sc105), Recv105},
    {DEF(s_sc106), Recv106},
    {DEF(s_sc107), Recv107},
    {DEF(s_sc108), Recv108},
    {DEF(s_sc109), Recv109},
    {DEF(s_sc110), Recv110},
    {DEF(s_sc111), Recv111},
    {DEF(s_sc112), Recv112},
    {DEF(s_sc113), Recv113},
    {DEF(s_sc114), Recv114},
    {DEF(s_sc115), Recv115},
    {DEF(s_sc116), Recv116},
    {DEF(s_sc117), Recv117},
    {DEF(s_sc118), Recv118},
    {DEF(s_sc119), Recv119},
    {DEF(s_sc120), Recv120},
    {DEF(s_sc121), Recv121},
    {DEF(s_sc122), Recv122},
    {DEF(s_sc123), Recv123},
    {DEF(s_sc124), Recv124},
    {DEF(s_sc125), Recv125},
    {DEF(s_sc126), Recv126},
    {DEF(s_sc128), Recv128},
    {DEF(s_sc129), Recv129},
    {DEF(s_sc130), Recv130},
    {DEF(s_sc131), Recv131},
    {DEF(s_sc132), Recv132},
    {DEF(s_sc133), Recv133},
    {DEF(s_sc134), Recv134},
    {DEF(s_sc135), Recv135},
    {DEF(s_sc136), Recv136},
    {DEF(s_sc137), Recv137},
    {DEF(s_sc138), Recv138},
    {DEF(s_sc139), Recv139},
    {DEF(s_sc140), Recv140},
    {DEF(s_sc141), Recv141},
    {DEF(s_sc142), Recv142},
    {DEF(s_sc143), Recv143},
    {DEF(s_sc144), Recv144},
    {DEF(s_sc145), Recv145},
    {DEF(s_sc146), Recv146},
    {DEF(s_sc147), Recv147},
    {DEF(s_sc148), Recv148},
    {DEF(s_sc149), Recv149},
    {DEF(s_sc150), Recv150},
    {DEF(s_sc151), Recv151},
    {DEF(s_sc152), Recv152},
    {DEF(s_sc153), Recv153},
    {DEF(s_sc154), Recv154},
    {DEF(s_sc155), Recv155},
    {DEF(s_sc156), Recv156},
    {DEF(s_sc157), Recv157},
    {DEF(s_sc158), Recv158},
    {DEF(s_sc159), Recv159},
    {DEF(s_sc160), Recv160},
    {DEF(s_sc161), Recv161},
    {DEF(s_sc162), Recv162},
    {DEF(s_sc163), Recv163},
    {DEF(s_sc164), Recv164},
    {DEF(s_sc165), Recv165},
    {DEF(s_sc166), Recv166},
    {DEF(s_sc167), Recv167},
    {DEF(s_sc168), Recv168},
    {DEF(s_sc169), Recv169},
    {DEF(s_sc170), Recv170},
    {DEF(s_sc171), Recv171},
    {DEF(s_sc172), Recv172},
    {DEF(s_sc173), Recv173},
    {DEF(s_sc174), Recv174},
    {DEF(s_sc175), Recv175},
    {DEF(s_sc176), Recv176},
    {DEF(s_sc177), Recv177},
    {DEF(s_sc178), Recv178},
    {DEF(s_sc179), Recv179},
    {DEF(s_sc180), Recv180},
    {DEF(s_sc181), Recv181},
    {DEF(s_sc182), Recv182},
    {DEF(s_sc183), Recv183},
    {DEF(s_sc184), Recv184},
    {DEF(s_sc185), Recv185},
    {DEF(s_sc186), Recv186},
    {DEF(s_sc187), Recv187},
    {DEF(s_sc188), Recv188},
    {DEF(s_sc189), Recv189},
    {DEF(s_sc190), Recv190},
    {DEF(s_sc191), Recv191},
    {DEF(s_sc192), Recv192},
    {DEF(s_sc193), Recv193},
    {DEF(s_sc194), Recv194},
    {DEF(s_sc195), Recv195},
    {DEF(s_sc196), Recv196},
    {DEF(s_sc197), Recv197},
    {DEF(s_sc198), Recv198},
    {DEF(s_sc199), Recv199},
    {DEF(s_sc200), Recv200},
    {DEF(s_sc201), Recv201},
    {DEF(s_sc202), Recv202},
    {DEF(s_sc203), Recv203},
    {DEF(s_sc204), Recv204},
    {DEF(s_sc205), Recv205},
    {DEF(s_sc206), Recv206},
    {DEF(s_sc207), Recv207},
    {DEF(s_sc208), Recv208},
    {DEF(s_sc209), Recv209},
    {DEF(s_sc210), Recv210},
    {DEF(s_sc211), Recv211},
    {DEF(s_sc212), Recv212},
    {DEF(s_sc213), Recv213},
    {DEF(s_sc214), Recv214},
    {DEF(s_sc215), Recv132},
    {DEF(s_sc216), Recv216},
    {DEF(s_sc217), Recv217},
    {DEF(s_sc218), Recv218},
    {DEF(s_sc219), Recv219},
    {DEF(s_sc220), Recv220},
    {DEF(s_sc221), Recv221},
    {DEF(s_sc222), Recv222},
    {DEF(s_sc223), Recv223},
    {DEF(s_sc224), Recv224},
    {DEF(s_sc225), Recv225},
    {DEF(s_sc226), Recv226},
    {DEF(s_sc227), Recv226},
    {DEF(s_sc228), Recv228},
    {DEF(s_sc229), Recv229},
    {DEF(s_sc230), Recv230},
    {DEF(s_sc231), Recv231},
    {DEF(s_sc232), Recv232},
    {DEF(s_sc233), Recv233},
    {DEF(s_sc234), Recv234},
    {DEF(s_sc235), Recv235},
    {DEF(s_sc236), Recv236},
    {DEF(s_sc237), Recv237},
    {DEF(s_sc238), Recv238},
    {DEF(s_sc239), Recv239},
    {DEF(s_sc240), Recv240},
    {DEF(s_sc241), Recv241},
    {DEF(s_sc242), Recv242},
    {DEF(s_sc243), Recv243},
    {DEF(s_sc244), Recv244},
    {DEF(s_sc245), Recv245},
    {DEF(s_sc246), Recv246},
    {DEF(s_sc247), Recv247},
    {DEF(s_sc248), Recv248},
    {DEF(s_sc249), Recv216},
    {DEF(s_sc250), Recv250},
    {DEF(s_sc251), Recv251},
    {DEF(s_sc252), Recv252},
    {DEF(s_sc253), Recv253},
};

static const MsgSendDef s_send[CHAR_CS_COUNT] = {
    {DEF(s_cs14)},
    {DEF(s_cs15)},
    {DEF(s_cs16)},
    {DEF(s_cs17)},
    {DEF(s_cs18)},
    {DEF(s_cs19)},
    {DEF(s_cs20)},
    {DEF(s_cs21)},
    {DEF(s_cs22)},
    {DEF(s_cs23)},
    {DEF(s_cs24)},
    {DEF(s_cs25)},
    {DEF(s_cs26)},
    {DEF(s_cs27)},
    {DEF(s_cs28)},
    {DEF(s_cs29)},
    {DEF(s_cs30)},
    {DEF(s_cs31)},
    {DEF(s_cs32)},
    {DEF(s_cs33)},
    {DEF(s_cs34)},
    {DEF(s_cs35)},
    {DEF(s_cs36)},
    {DEF(s_cs37)},
    {DEF(s_cs38)},
    {DEF(s_cs39)},
    {DEF(s_cs40)},
    {DEF(s_cs41)},
    {DEF(s_cs42)},
    {DEF(s_cs43)},
    {DEF(s_cs44)},
    {DEF(s_cs46)},
    {DEF(s_cs47)},
    {DEF(s_cs48)},
    {DEF(s_cs49)},
    {DEF(s_cs50)},
    {DEF(s_cs51)},
    {DEF(s_cs52)},
    {DEF(s_cs53)},
    {DEF(s_cs54)},
    {DEF(s_cs55)},
    {DEF(s_cs56)},
    {DEF(s_cs57)},
    {DEF(s_cs58)},
    {DEF(s_cs59)},
    {DEF(s_cs60)},
    {DEF(s_cs61)},
    {DEF(s_cs62)},
    {DEF(s_cs63)},
    {DEF(s_cs64)},
    {DEF(s_cs65)},
    {DEF(s_cs66)},
    {DEF(s_cs67)},
    {DEF(s_cs68)},
    {DEF(s_cs69)},
    {DEF(s_cs70)},
    {DEF(s_cs71)},
    {DEF(s_cs72)},
    {DEF(s_cs73)},
    {DEF(s_cs74)},
    {DEF(s_cs75)},
    {DEF(s_cs76)},
    {DEF(s_cs77)},
    {DEF(s_cs78)},
    {DEF(s_cs79)},
    {DEF(s_cs80)},
    {DEF(s_cs81)},
    {DEF(s_cs82)},
    {DEF(s_cs83)},
    {DEF(s_cs84)},
    {DEF(s_cs85)},
    {DEF(s_cs86)},
    {DEF(s_cs87)},
    {DEF(s_cs88)},
    {DEF(s_cs89)},
    {DEF(s_cs90)},
    {DEF(s_cs91)},
    {DEF(s_cs92)},
    {DEF(s_cs93)},
    {DEF(s_cs94)},
    {DEF(s_cs95)},
    {DEF(s_cs96)},
    {DEF(s_cs97)},
    {DEF(s_cs192)},
    {DEF(s_cs98)},
    {DEF(s_cs193)},
};

// Senders that copy their arguments

bool CharCliSendAttribDecrease(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(14);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

bool CharCliSendAttribIncrease(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(15);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

bool CharMsgSend17(uint32_t v0) {
    CharMsgWriter out(17);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend18(uint32_t v0) {
    CharMsgWriter out(18);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend19() {
    CharMsgWriter out(19);
    return out.Send();
}

bool CharMsgSend20(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(20);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

static bool ISend21(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(21);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg22(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(22);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg23(uint32_t v0) {
    CharMsgWriter out(23);
    out.U32(v0);
    return out.Send();
}

static bool ISend25(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(25);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

static bool ISend26(uint32_t v0, float x1, float y1, uint32_t v2) {
    CharMsgWriter out(26);
    out.U32(v0);
    out.Float(x1);
    out.Float(y1);
    out.U32(v2);
    return out.Send();
}

static bool ISend27(float x0, float y0, uint32_t v1) {
    CharMsgWriter out(27);
    out.Float(x0);
    out.Float(y0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg28(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(28);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharCliSendMsg29(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(29);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

static bool ISend30(uint32_t v0) {
    CharMsgWriter out(30);
    out.U32(v0);
    return out.Send();
}

static bool ISend31(uint32_t v0) {
    CharMsgWriter out(31);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg32(uint32_t v0) {
    CharMsgWriter out(32);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg33(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(33);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg34(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(34);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendAgentCall(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(35);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg36(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(36);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg37(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(37);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

bool CharMsgSend38(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(38);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend39(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(39);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharMsgSend40() {
    CharMsgWriter out(40);
    return out.Send();
}

bool CharMsgSend41(uint32_t v0) {
    CharMsgWriter out(41);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend44(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(44);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend46() {
    CharMsgWriter out(46);
    return out.Send();
}

bool CharCliSendMsg47(uint32_t v0) {
    CharMsgWriter out(47);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg48(uint32_t v0) {
    CharMsgWriter out(48);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg49(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(49);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg50(uint32_t v0) {
    CharMsgWriter out(50);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend51(uint32_t v0) {
    CharMsgWriter out(51);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend53(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(53);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

bool CharMsgSend56(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7) {
    CharMsgWriter out(56);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    out.U32(v4);
    out.U32(v5);
    out.U32(v6);
    out.U32(v7);
    return out.Send();
}

bool CharMsgSend57(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(57);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend59(uint32_t v0) {
    CharMsgWriter out(59);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend60(uint32_t v0) {
    CharMsgWriter out(60);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend61(float x0, float y0, uint32_t v1, float x2, float y2, uint32_t v3) {
    CharMsgWriter out(61);
    out.Float(x0);
    out.Float(y0);
    out.U32(v1);
    out.Float(x2);
    out.Float(y2);
    out.U32(v3);
    return out.Send();
}

bool CharMsgSend62(float x0, float y0, uint32_t v1) {
    CharMsgWriter out(62);
    out.Float(x0);
    out.Float(y0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend63(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(63);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg64(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(64);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg65(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(65);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg66(uint32_t v0) {
    CharMsgWriter out(66);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg67(uint32_t v0) {
    CharMsgWriter out(67);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg68(uint32_t v0) {
    CharMsgWriter out(68);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend70(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(70);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharMsgSend71(float x0, float y0, uint32_t v1) {
    CharMsgWriter out(71);
    out.Float(x0);
    out.Float(y0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend72(float x0, float y0, uint32_t v1) {
    CharMsgWriter out(72);
    out.Float(x0);
    out.Float(y0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend73(uint32_t v0) {
    CharMsgWriter out(73);
    out.U32(v0);
    return out.Send();
}

bool CharMsgSend75(uint32_t v0) {
    CharMsgWriter out(75);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg79(uint32_t v0, uint32_t v1, uint32_t v2) {
    CharMsgWriter out(79);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    return out.Send();
}

bool CharCliSendMsg80(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(80);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharMsgSend81(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(81);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend82(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(82);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharMsgSend83(uint32_t v0) {
    CharMsgWriter out(83);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg85(uint32_t v0) {
    CharMsgWriter out(85);
    out.U32(v0);
    return out.Send();
}

static bool ISend86(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(86);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg87(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(87);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg88(uint32_t v0) {
    CharMsgWriter out(88);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg89() {
    CharMsgWriter out(89);
    return out.Send();
}

bool CharCliSendMsg90() {
    CharMsgWriter out(90);
    return out.Send();
}

bool CharCliSendMsg91(uint32_t v0) {
    CharMsgWriter out(91);
    out.U32(v0);
    return out.Send();
}

bool CharCliSendMsg92(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(92);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharCliSendMsg94(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
    CharMsgWriter out(94);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    out.U32(v4);
    return out.Send();
}

bool CharCliSendMsg95(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    CharMsgWriter out(95);
    out.U32(v0);
    out.U32(v1);
    out.U32(v2);
    out.U32(v3);
    return out.Send();
}

bool CharCliSendMsg96(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(96);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

bool CharCliSendMsg193(uint32_t v0, uint32_t v1) {
    CharMsgWriter out(193);
    out.U32(v0);
    out.U32(v1);
    return out.Send();
}

// Senders with lists and texts

bool CharCliAttribSendSet(uint32_t agent, uint32_t attribCount, const uint32_t* attribs, uint32_t valueCount,
                          const uint32_t* values) {
    CharMsgWriter out(16);
    out.U32(agent);
    // Each list is cut to what the record holds.
    if (attribCount > CHAR_MAX_ATTRIB_SET_COUNT)
        attribCount = CHAR_MAX_ATTRIB_SET_COUNT;
    if (valueCount > CHAR_MAX_ATTRIB_SET_COUNT)
        valueCount = CHAR_MAX_ATTRIB_SET_COUNT;
    out.List(attribCount, attribs, 4, CHAR_MAX_ATTRIB_SET_COUNT);
    out.List(valueCount, values, 4, CHAR_MAX_ATTRIB_SET_COUNT);
    return out.Send();
}

bool CharCliSendMsg43(uint32_t value, uint32_t knotCount, const CharCliKnot* knots) {
    ASSERT_MSG(knotCount <= CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT, "knotCount <= arrsize(message.knotData)");
    uint32_t words[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    for (uint32_t i = 0; i < knotCount; ++i)
        words[i] = (uint32_t)(uint16_t)knots[i].x | (uint32_t)(uint16_t)knots[i].y << 16;
    CharMsgWriter out(43);
    out.U32(value);
    out.List(knotCount, words, 4, CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT);
    return out.Send();
}

bool CharMsgSend52(uint32_t value, uint32_t kind, uint32_t count, const uint32_t* values) {
    ASSERT_MSG(count <= 4, "count <= arrsize(message.values)");
    CharMsgWriter out(52);
    out.U32(value);
    out.U32(kind);
    out.List(count, values, 4, 4);
    return out.Send();
}

bool CharMsgSend54(uint32_t value, const char16_t* name, const char16_t* tag) {
    CharMsgWriter out(54);
    out.U32(value);
    out.Str(name, 32);
    out.Str(tag, 6);
    return out.Send();
}

bool CharMsgSend69(uint32_t bytes, const uint8_t* data) {
    ASSERT_MSG(bytes <= CHAR_PREFS_BYTES, "bytes <= sizeof(message.data)");
    CharMsgWriter out(69);
    out.List(bytes, data, 1, CHAR_PREFS_BYTES);
    return out.Send();
}

static void WriteQuantities(CharMsgWriter& out, uint32_t count, const uint8_t* quantities) {
    uint8_t ones[CHAR_MAX_TRANSACT_ITEM_COUNT];
    if (!quantities) {
        memset(ones, 1, sizeof(ones));
        quantities = ones;
    }
    out.List(count, quantities, 1, CHAR_MAX_TRANSACT_ITEM_COUNT);
}

bool CharMsgSendTransaction(uint32_t kind, uint32_t value, uint32_t giveItemCount, const uint32_t* giveItems,
                            const uint8_t* giveQuantities, uint32_t gold, uint32_t recvItemCount,
                            const uint32_t* recvItems, const uint8_t* recvQuantities) {
    ASSERT_MSG(giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    ASSERT_MSG(recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    bool quantities = giveQuantities || recvQuantities;
    CharMsgWriter out(quantities ? 77 : 74);
    out.U32(kind);
    out.U32(value);
    out.List(giveItemCount, giveItems, 4, CHAR_MAX_TRANSACT_ITEM_COUNT);
    if (quantities)
        WriteQuantities(out, giveItemCount, giveQuantities);
    out.U32(gold);
    out.List(recvItemCount, recvItems, 4, CHAR_MAX_TRANSACT_ITEM_COUNT);
    if (quantities)
        WriteQuantities(out, recvItemCount, recvQuantities);
    return out.Send();
}

bool CharMsgSend76(uint32_t flag, uint32_t kind, uint32_t value, uint32_t giveItemCount,
                                 const uint32_t* giveItems, uint32_t gold, uint32_t recvItemCount,
                                 const uint32_t* recvItems) {
    ASSERT_MSG(giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    ASSERT_MSG(recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    CharMsgWriter out(76);
    out.U32(flag ? 1 : 0);
    out.U32(kind);
    out.U32(value);
    out.List(giveItemCount, giveItems, 4, CHAR_MAX_TRANSACT_ITEM_COUNT);
    out.U32(gold);
    out.List(recvItemCount, recvItems, 4, CHAR_MAX_TRANSACT_ITEM_COUNT);
    return out.Send();
}

bool CharMsgSend78(uint32_t kind, const char16_t* text) {
    CharMsgWriter out(78);
    out.U32(kind);
    out.Str(text, 122);
    return out.Send();
}

bool CharCliSendMsg93(uint32_t agent, uint32_t skillCount, const uint32_t* skills) {
    if (skillCount > CHAR_SKILL_BAR_SLOTS)
        skillCount = CHAR_SKILL_BAR_SLOTS;
    CharMsgWriter out(93);
    out.U32(agent);
    out.List(skillCount, skills, 4, CHAR_SKILL_BAR_SLOTS);
    return out.Send();
}

bool CharCliSendVote(const char16_t* name, uint32_t vote) {
    CharMsgWriter out(192);
    out.Str(name, 32);
    out.U32(vote);
    return out.Send();
}

// The requests whose rules are the character client's own

constexpr uint32_t CHAR_SKILL_HOTKEYS = 8;

bool CharCliAgentSetAiMode(uint32_t agent, uint32_t mode) {
    ASSERT_MSG(mode < CHAR_AI_MODES, "mode < CHAR_AI_MODES");
    return ISend21(agent, mode);
}

bool CharCliSendSkillHotkey(uint32_t agent, uint32_t hotKey) {
    ASSERT_MSG(hotKey < CHAR_SKILL_HOTKEYS, "hotKey < CHAR_SKILL_HOTKEYS");
    return ISend25(agent, hotKey);
}

bool CharCliSendMsg26(uint32_t agent, const CharCliPointValue& point) {
    if (MissionCliGetMap() != (uint32_t)MISSION_MAP_GAME)
        return false;
    return ISend26(agent, point.x, point.y, point.value);
}

bool CharCliSendMsg27(const CharCliPointValue& point) {
    if (MissionCliGetMap() != (uint32_t)MISSION_MAP_GAME)
        return false;
    return ISend27(point.x, point.y, point.value);
}

bool CharCliHeroSendMsg30(uint32_t hero) {
    ASSERT_MSG(hero < HEROES, "hero < HEROES");
    ASSERT_MSG(hero != HERO_UNUSED, "hero != HERO_UNUSED");
    if (MissionCliGetMap() != (uint32_t)MISSION_MAP_OUTPOST)
        return false;
    return ISend30(hero);
}

bool CharCliSendHeroMsg31(uint32_t hero) {
    ASSERT_MSG(hero <= HEROES, "hero <= HEROES");
    ASSERT_MSG(hero != HERO_UNUSED, "hero != HERO_UNUSED");
    if (MissionCliGetMap() != (uint32_t)MISSION_MAP_OUTPOST)
        return false;
    return ISend31(hero);
}

bool CharCliHeroClearLook(uint32_t hero) {
    HeroDisable(hero);
    HeroDataUpdate(hero, 0);
    CharCliSendHeroMsg31(hero);
    return ISend86(hero, 0);
}

bool CharCliHeroSetLook(uint32_t hero, uint32_t index) {
    CompositeSummary summary;
    CompositeGetSummary(nullptr, &summary);
    HeroDataUpdate(hero, summary.words[0]);
    CharCliSendHeroMsg31(hero);
    return ISend86(hero, index + 1);
}


const MsgSendDef* CharMsgGetSendTable(unsigned* count) {
    *count = CHAR_CS_COUNT;
    return s_send;
}

const MsgRecvDef* CharMsgGetRecvTable(unsigned* count) {
    *count = CHAR_SC_COUNT;
    return s_recv;
}

void CharCliRegisterMessages() {
    MsgModuleRegister(s_send, CHAR_CS_COUNT, s_recv, CHAR_SC_COUNT);
}
