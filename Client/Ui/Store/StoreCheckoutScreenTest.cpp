// The store's cart pages on a whole screen (TestScreen, llvmpipe) against committed pictures
// (MG_UPDATE_PICTURES=1 writes them): the checkout page with three lines, the navigation bar
// with its mini cart open, and the confirmation page with its totals.

#include "Client/Ui/Store/StoreCheckout.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreNavBar.h"
#include "Client/Ui/Store/StorePrice.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

std::string StoreReference(const char* name) {
    return std::string(MG_UI_STORE_TEST_DATA) + "/" + name + ".png";
}

const uint32_t ROWS[] = {19, 61, 7};

struct CartArchive {
    CartArchive() {
        data.MakeFolder("StoreCheckoutScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, STORE_ART_PANEL0, Art({128, 128}, 0xFFC0A060, 0xFF302818), {128, 128});
        WriteArt(a, STORE_ART_PANEL1, Art({128, 128}, 0xFF60A0C0, 0xFF182830), {128, 128});
        WriteArt(a, 200559, Art({16, 16}, 0xFFFFFFFF, 0xFF40C040), {16, 16});
        for (uint32_t set : {STORE_ART_BUTTON_SET1, STORE_ART_BUTTON_SET2, STORE_ART_BUTTON_SET3})
            WriteArt(a, set, Art({128, 128}, 0xFF101010, 0xFF4060C0, 2), {128, 128});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

// The texts the pages show; every other one decodes to nothing.
CTestTextFileLoader s_loader;
std::u16string s_path;
std::vector<std::u16string> s_strings;

void LoadTexts() {
    constexpr uint32_t strings = 90000;
    s_path = TestArchivePath(1000);
    s_strings.assign(strings, u"");
    s_strings[33142] = u"$%str1%";
    s_strings[34889] = u"%str1% EUR";
    s_strings[34880] = u"Subtotal";
    s_strings[34885] = u"Discount";
    s_strings[34893] = u"Tax";
    s_strings[34883] = u"Fee";
    s_strings[34881] = u"Total";
    s_strings[37711] = u"Your cart";
    s_strings[40824] = u"Remove";
    s_strings[38536] = u"Checkout";
    s_strings[40] = u"Close";
    s_strings[32947] = u"Cart";
    s_strings[38551] = u"Leave";
    s_strings[34894] = u"Order %str1% confirmed";
    s_strings[38394] = u"Shop on";
    s_strings[38393] = u"Leave";
    const char16_t* names[] = {u"Campaign pack", u"Storage pane", u"Costume"};
    for (unsigned i = 0; i < 3; ++i)
        if (const ConstStoreItem* item = ConstStoreFindItem(ROWS[i]))
            if (item->name < strings)
                s_strings[item->name] = names[i];
    std::vector<const char16_t*> texts;
    for (const std::u16string& text : s_strings)
        texts.push_back(text.c_str());
    CtlTestLoadStrings(&s_loader, s_path, texts.data(), strings, strings);
}

// The cart the pages find through the store's broadcast.
StoreShopCart* s_cart;

void AnswerCart(void*, uint32_t, uintptr_t, uintptr_t lparam) {
    if (lparam)
        *(StoreShopCart**)lparam = s_cart;
}

class CartWorld {
public:
    CartWorld() {
        StoreShopCartInit(&m_cart);
        StoreCatalogReply reply = {};
        reply.currency = 1;
        for (unsigned i = 0; i < 3; ++i) {
            reply.productCode[i] = StoreItemGetProductCode(ROWS[i]);
            reply.price[1][i] = 4.99f + 5 * i;
        }
        reply.itemCount = 3;
        StoreShopCartSetPrices(&m_cart, reply);
        s_cart = &m_cart;
        FrameRegisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
    }
    ~CartWorld() {
        FrameUnregisterMessage(STORE_MSG_GET_CART, AnswerCart, nullptr);
        s_cart = nullptr;
        IStoreShopResetPrices();
    }
    void Fill() {
        for (uint32_t row : ROWS)
            StoreShopCartAdd(&m_cart, row);
        StoreShopCartSetQuantity(&m_cart, ROWS[1], 2);
    }
    StoreShopCart m_cart;
};

uint32_t Root() {
    return IFrameGetId(IFrameGetRoot());
}

uint32_t Make(FrameProc proc, uint32_t style, float x, float y, float w, float h, uintptr_t param = 0) {
    uint32_t frame = FrameCreate(Root(), style, 0, proc, param, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    return frame;
}

TEST_SCREEN(StoreCheckoutScreenTest, TheCheckoutPageWithThreeLines) {
    CartArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    CartWorld world;
    world.Fill();
    Make(StoreCheckoutPageProc, 0, 40, 40, 560, 400);
    // The middle line at 0: its name turns red.
    screen.Advance(0.5f);
    StoreShopCartSetQuantity(&world.m_cart, ROWS[2], 0);
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-checkout-page"), 3, 64);
    screen.Quit();
}

TEST_SCREEN(StoreCheckoutScreenTest, TheNavigationBarWithItsMiniCartOpen) {
    CartArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    CartWorld world;
    uint32_t bar = Make(StoreNavBarProc, 0, 200, 20, 420, 32);
    screen.Tick();
    world.Fill();
    for (int i = 0; i < 40; ++i) {
        float dt = 1 / 30.0f;
        IFrameSendMessage(IFrameGet(bar), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
        screen.Tick();
    }
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-mini-cart"), 3, 64);
    screen.Quit();
}

TEST_SCREEN(StoreCheckoutScreenTest, TheConfirmationPage) {
    CartArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    LoadTexts();
    uint32_t page = Make(StoreConfirmPageProc, 0, 80, 80, 480, 320);
    StoreCheckoutReply reply = {0, 0, 1, 4711, {14.98f, 2.0f, 0, 0, 12.98f}};
    FrameSendMessage(page, STORE_CONFIRM_MSG_REPLY, (uintptr_t)&reply, 0);
    screen.Advance(0.5f);
    screen.ExpectPicture(StoreReference("store-confirmation"), 3, 64);
    screen.Quit();
}

}  // namespace
