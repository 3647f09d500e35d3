#include "Engine/Text/TextFixupLang.h"

#include "Base/Rtl/Log.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

struct RuleCase {
    uint32_t language;
    const char16_t* text;
    const char16_t* expected;
};

std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) {
        if (c < 0x80) {
            narrow += (char)c;
        } else {
            char hex[12];
            snprintf(hex, sizeof(hex), "\\u%04X", (unsigned)c);
            narrow += hex;
        }
    }
    return narrow;
}

class TextFixupLangTest : public ::testing::Test {
protected:
    void SetUp() override { m_log = LogQueueCreate(0); }
    void TearDown() override {
        int severity;
        EXPECT_EQ(LogQueueRead(m_log, &severity), nullptr) << "no tag is invalid";
        LogQueueDestroy(m_log);
    }

    void Check(const RuleCase* cases, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            const RuleCase& c = cases[i];
            TArray<char16_t> out(TEXT_BUFFER_GROWTH_STEP);
            m_fixup.Process(&out, c.text, c.language, 0);
            EXPECT_EQ(Narrow(std::u16string(out.Ptr(), out.Count() - 1)), Narrow(c.expected))
                << "language " << c.language << ": " << Narrow(c.text);
        }
    }

    CTextFixup m_fixup;
    LogQueue* m_log = nullptr;
};

}  // namespace

TEST_F(TextFixupLangTest, French) {
    const RuleCase cases[] = {
        {2, u"[le] arbre", u"l'arbre"},
        {2, u"[le] [f]\u00E9p\u00E9e", u"la \u00E9p\u00E9e"},
        {2, u"[un] [f]\u00E9p\u00E9e", u"une \u00E9p\u00E9e"},
        {2, u"[un] 2[plur] [m]arbres", u"des 2 arbres"},
        {2, u"2[plur] cheval[al]", u"2 chevaux"},
        {2, u"1[sing] bal[al]", u"1 bal"},
        {2, u"2[plur] mur[al]", u"2 mur"},
        {2, u"[le] [m]roi", u"le roi"},
        {2, u"[le] roi", u"le(la) roi"},
        {2, u"[le] 2[plur] rois", u"les 2 rois"},
        {2, u"[un] roi", u"un(e) roi"},
        {2, u"[un] [m]roi", u"un roi"},
        {2, u"[un] [u]eau", u"eau"},
        {2, u"[le] [u]eau", u"eau"},
        {2, u"[un] [proper][f]Rome", u"la Rome"},
        {2, u"[un] [proper]Orl\u00E9ans", u"l'Orl\u00E9ans"},
        {2, u"2[plur] \u00E9p\u00E9e[s] 3[plur] chou[x]", u"2 \u00E9p\u00E9es 3 choux"},
        {2, u"1[sing] \u00E9p\u00E9e[s] 1[sing] chou[x]", u"1 \u00E9p\u00E9e 1 chou"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TextFixupLangTest, German) {
    const RuleCase cases[] = {
        {3, u"[ein] [f]Axt", u"eine Axt"},
        {3, u"[ein] 3[plur] [f]\u00C4xte", u"3 \u00C4xte"},
        {3, u"[einen] [proper][m]Rhein", u"den Rhein"},
        {3, u"[dem] [n]Schwert", u"dem Schwert"},
        {3, u"[des] 2[plur] [m]Ritter", u"der 2 Ritter"},
        {3, u"[der] [m]Ritter [der] [f]Axt [der] Schwert [der] [p]Leute", u"der Ritter die Axt das Schwert die Leute"},
        {3, u"[den] [m]Ritter [den] [f]Axt [den] Schwert [den] [pm]Ritter", u"den Ritter die Axt das Schwert die Ritter"},
        {3, u"[dem] [m]Ritter [dem] [f]Axt [dem] [pf]\u00C4xten", u"dem Ritter der Axt den \u00C4xten"},
        {3, u"[des] [m]Ritters [des] [f]Axt [des] Schwertes", u"des Ritters der Axt des Schwertes"},
        {3, u"[ein] [m]Ritter [ein] Schwert", u"ein Ritter ein Schwert"},
        {3, u"[einen] [m]Ritter [einen] [f]Axt [einen] Schwert", u"einen Ritter eine Axt ein Schwert"},
        {3, u"[einem] [m]Ritter [einem] [f]Axt [einem] Schwert", u"einem Ritter einer Axt einem Schwert"},
        {3, u"[eines] [m]Ritters [eines] [f]Axt [eines] Schwertes", u"eines Ritters einer Axt eines Schwertes"},
        {3, u"[ein] [proper][f]Donau", u"die Donau"},
        {3, u"[eines] [proper][m]Rheins", u"des Rheins"},
        {3, u"[der] [u]Wasser", u"Wasser"},
        {3, u"2[plur] Tag[e] Frau[en] Kind[er] Nadel[n] Auto[s]", u"2 Tage Frauen Kinder Nadeln Autos"},
        {3, u"1[sing] Tag[e] Frau[en] Kind[er] Nadel[n] Auto[s]", u"1 Tag Frau Kind Nadel Auto"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TextFixupLangTest, Italian) {
    const RuleCase cases[] = {
        {4, u"[il] [m]zaino", u"lo zaino"},
        {4, u"[il] [m]albero", u"l'albero"},
        {4, u"[un] [f]isola", u"un'isola"},
        {4, u"[il] [m]iodio", u"lo iodio"},
        {4, u"[il] 2[plur] [m]gnomi", u"i 2 gnomi"},
        {4, u"2[plur] libro[i]", u"2 libri"},
        {4, u"2[plur] bar[i]", u"2 bar"},
        {4, u"[il] [m]libro [il] [f]spada [il] [pm]libri [il] [pf]spade", u"il libro la spada i libri le spade"},
        {4, u"[il] [f]isola [il] [pm]alberi [il] [pf]isole", u"l'isola gli alberi le isole"},
        {4, u"[il] [m]gnomo [il] [m]psicologo [il] [m]pneumatico [il] [m]xilofono", u"lo gnomo lo psicologo lo pneumatico lo xilofono"},
        {4, u"[il] [pm]zaini [il] [f]zattera", u"gli zaini la zattera"},
        {4, u"[un] [m]libro [un] [f]spada [un] [pm]libri [un] [pf]spade", u"un libro una spada dei libri delle spade"},
        {4, u"[un] [m]albero [un] [pm]alberi [un] [pf]isole", u"un albero degli alberi delle isole"},
        {4, u"[un] [m]zaino [un] [f]zattera [un] [pm]zaini [un] [pf]zattere", u"uno zaino una zattera degli zaini delle zattere"},
        {4, u"[il] [m]hotel [un] [m]yogurt [il] [m]sasso", u"l'hotel un yogurt il sasso"},
        {4, u"[un] [proper][m]Po", u"il Po"},
        {4, u"[il] [u]acqua", u"acqua"},
        {4, u"[il] ", u" "},
        {4, u"2[plur] casa[e] 2[plur] uovo[a] 2[plur] bianco[hi] 2[plur] gnocco[_]", u"2 case 2 uova 2 bianchi 2 gnocc"},
        {4, u"1[sing] casa[e]", u"1 casa"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TextFixupLangTest, Spanish) {
    const RuleCase cases[] = {
        {5, u"[el] 2[plur] [f]espadas", u"las 2 espadas"},
        {5, u"[un] [u]agua", u"agua"},
        {5, u"[el] [proper]Toledo", u"el Toledo"},
        {5, u"[el] [m]libro [el] [f]casa [el] [pm]libros [el] [pf]casas [el] libro", u"el libro la casa los libros las casas el libro"},
        {5, u"[un] [m]libro [un] [f]casa [un] [pm]libros [un] [pf]casas", u"un libro una casa unos libros unas casas"},
        {5, u"[un] [proper][f]Habana", u"la Habana"},
        {5, u"[el] [u]agua", u"agua"},
        {5, u"2[plur] casa[s] 2[plur] flor[es] 1[sing] flor[es]", u"2 casas 2 flores 1 flor"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TextFixupLangTest, Korean) {
    const RuleCase cases[] = {
        {1, u"\uAC80[\uC744\uB97C]", u"\uAC80\uC744"},                 // 검을
        {1, u"\uB3C4\uB07C[\uC744\uB97C]", u"\uB3C4\uB07C\uB97C"},     // 도끼를
        {1, u"3[\uC774\uAC00]", u"3\uC774"},
        {1, u"A[\uC774\uAC00]", u"A\uC774(\uAC00)"},
        {1, u"\uC11C\uC6B8[\uC73C\uB85C\uB85C]", u"\uC11C\uC6B8\uC73C\uB85C"},  // 서울으로
        {1, u"\uB3C4\uB07C[\uC73C\uB85C\uB85C]", u"\uB3C4\uB07C\uB85C"},
        {1, u"[\uC73C\uB85C\uB85C]", u"(\uC73C)\uB85C"},
        {1, u"2[\uC740\uB294] 1[\uC740\uB294] x[\uC740\uB294]", u"2\uB294 1\uC740 x\uC740(\uB294)"},
        {1, u"5[\uACFC\uC640] 6[\uACFC\uC640]", u"5\uC640 6\uACFC"},
        {1, u"[\uACFC\uC640]", u"\uACFC(\uC640)"},
        {1, u"9[\uC744\uB97C] 0[\uC744\uB97C] \uAC00[\uC774\uAC00]", u"9\uB97C 0\uC744 \uAC00\uAC00"},
    };
    Check(cases, std::size(cases));
}

TEST_F(TextFixupLangTest, SoundsAndInitials) {
    EXPECT_EQ(GetKoreanSound(0xAC00), TEXT_KOREAN_SOUND_OPEN);
    EXPECT_EQ(GetKoreanSound(0xAC01), TEXT_KOREAN_SOUND_CLOSED);
    EXPECT_EQ(GetKoreanSound(0xD7A3), TEXT_KOREAN_SOUND_CLOSED);
    EXPECT_EQ(GetKoreanSound(0xD7A4), TEXT_KOREAN_SOUND_UNDETERMINED);
    EXPECT_EQ(GetKoreanSound(0), TEXT_KOREAN_SOUND_UNDETERMINED);
    for (char16_t c : std::u16string(u"a\u00E0\u00E4e\u00E8\u00EBi\u00EC\u00EFo\u00F2\u00F6u\u00F9\u00FCA\u00C0\u00DC"))
        EXPECT_TRUE(IsVowel(c)) << (unsigned)c;
    for (char16_t c : std::u16string(u"yhb\u00E9\u00E1\u00F3\u00D7"))
        EXPECT_FALSE(IsVowel(c)) << (unsigned)c;
    EXPECT_EQ(GetItalianInitial(nullptr), TEXT_ITALIAN_INITIAL_NONE);
    const char16_t s[] = u"s";
    const TextSpan single = {s, s, SPAN_TYPE_WORD, nullptr};
    EXPECT_EQ(GetItalianInitial(&single), TEXT_ITALIAN_INITIAL_S_IMPURE) << "s at the end of the word";
}
