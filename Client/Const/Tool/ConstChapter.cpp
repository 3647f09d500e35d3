#include "Client/Const/Tool/ConstChapter.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstChapter.inc"

static_assert(arrsize(s_chapterText) == CHAPTERS);

uint32_t ConstChapterGetValue1(unsigned chapter) {
    ASSERT(chapter < CHAPTERS);
    return s_chapterText[chapter].first;
}

uint32_t ConstChapterGetValue2(unsigned chapter) {
    ASSERT(chapter < CHAPTERS);
    return s_chapterText[chapter].second;
}

uint32_t ConstChapterGetValue3(unsigned chapter) {
    ASSERT(chapter < CHAPTERS);
    return s_chapterText[chapter].third;
}
