// Server communications: message 262 of any shape naming any slot, mixed with commands of any
// length and chat lines of coded and plain texts: the ring's index stays inside it, every
// slot that holds a command holds it whole, and nothing stops the program.

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Comm/CommCli.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Text/TextCoded.h"
#include "fuzz/FuzzStateModule.h"

#include <string>

static std::u16string s_last;  // the last command sent

static void Register() {
    MissionCliRegisterSlot();
    CharCliRegisterSlot();
    CommCliRegisterMessages();
}

// Selector: bits 0-1 the call, the rest its argument.
static void Between(uint8_t selector) {
    uint32_t argument = selector >> 2;
    switch (selector & 3) {
        case 0:
            s_last = std::u16string(argument * 5, (char16_t)(u'a' + argument % 26));
            CommCliSendCommand(s_last.c_str(), argument);
            break;
        case 1: {
            TArray<char16_t> coded;
            TextEncodeString(&coded, argument * 41);
            CommCliShowText(argument % COMM_TYPES, coded.Ptr());
            CommCliShowText(argument % COMM_TYPES, u"\x0101\x0001");
            break;
        }
        case 2:
            CommCliNoticeStringId(argument);
            break;
        default:
            if (argument & 1)
                CommCliResetCommands();
            else
                CommCliFreeCommands();
            s_last.clear();
            break;
    }
}

static void Check() {
    FuzzModuleCheck(CommCliGetNextSlot() < COMM_CLI_RING_SLOTS);
    if (!s_last.empty()) {
        const char16_t* kept = CommCliGetCommand((CommCliGetNextSlot() + COMM_CLI_RING_SLOTS - 1) % COMM_CLI_RING_SLOTS);
        FuzzModuleCheck(kept && s_last == kept);
    }
}

static void Finish() {
    CommCliResetCommands();
    s_last.clear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check, Finish};
    return FuzzModuleRun(module, data, size);
}
