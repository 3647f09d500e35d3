#include "Base/Rtl/OwnerRing.h"

#include "Tests/Support/TestSupport.h"

namespace {

struct Owner {
    int id;
};

using Ring = TOwnerRing<Owner>;

unsigned RingSize(const Ring& start) {
    unsigned size = 1;
    for (const Ring* r = start.Next(); r != &start; r = r->Next())
        ++size;
    return size;
}

} // namespace

TEST(OwnerRing, MembersShareTheirOwner) {
    Owner first{1}, second{2};
    Ring a, b, c;
    EXPECT_TRUE(a.IsAlone());
    EXPECT_EQ(a.GetOwner(), nullptr);

    a.SetOwner(&first);
    b.Join(&a);
    c.Join(&b);
    EXPECT_EQ(RingSize(a), 3u);
    EXPECT_EQ(c.GetOwner(), &first);

    c.SetOwner(&second);
    for (Ring* r : {&a, &b, &c})
        EXPECT_EQ(r->GetOwner(), &second);

    b.Leave();
    EXPECT_TRUE(b.IsAlone());
    EXPECT_EQ(b.GetOwner(), nullptr);
    EXPECT_EQ(RingSize(a), 2u);
    EXPECT_EQ(a.GetOwner(), &second);

    {
        Ring d;
        d.Join(&a);
        EXPECT_EQ(RingSize(a), 3u);
    }
    EXPECT_EQ(RingSize(a), 2u);
}

TEST(OwnerRing, DissolveFreesEveryMember) {
    Owner owner{1};
    Ring a, b, c;
    b.Join(&a);
    c.Join(&a);
    a.SetOwner(&owner);
    b.Dissolve();
    for (Ring* r : {&a, &b, &c}) {
        EXPECT_TRUE(r->IsAlone());
        EXPECT_EQ(r->GetOwner(), nullptr);
    }
}
