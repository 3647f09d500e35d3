#pragma once
// A ring of records that share one owner; a record alone points at itself.

template <class Owner>
class TOwnerRing {
public:
    TOwnerRing() : m_prev(this), m_next(this), m_owner(nullptr) {}
    TOwnerRing(const TOwnerRing&) = delete;
    TOwnerRing& operator=(const TOwnerRing&) = delete;
    ~TOwnerRing() { Leave(); }

    Owner* GetOwner() const { return m_owner; }
    TOwnerRing* Next() const { return m_next; }
    bool IsAlone() const { return m_next == this; }

    // Leaves this record's ring and joins member's, taking its owner.
    void Join(TOwnerRing* member) {
        if (member == this)
            return;
        Leave();
        m_prev = member;
        m_next = member->m_next;
        member->m_next->m_prev = this;
        member->m_next = this;
        m_owner = member->m_owner;
    }

    // Takes this record out of its ring, without an owner; the rest keep theirs.
    void Leave() {
        m_prev->m_next = m_next;
        m_next->m_prev = m_prev;
        m_prev = m_next = this;
        m_owner = nullptr;
    }

    // Every member of the ring gets owner.
    void SetOwner(Owner* owner) {
        TOwnerRing* member = this;
        do {
            member->m_owner = owner;
            member = member->m_next;
        } while (member != this);
    }

    // Every member becomes a lone record without an owner.
    void Dissolve() {
        TOwnerRing* member = m_next;
        while (member != this) {
            TOwnerRing* next = member->m_next;
            member->m_prev = member->m_next = member;
            member->m_owner = nullptr;
            member = next;
        }
        m_prev = m_next = this;
        m_owner = nullptr;
    }

private:
    TOwnerRing* m_prev;
    TOwnerRing* m_next;
    Owner* m_owner;
};
