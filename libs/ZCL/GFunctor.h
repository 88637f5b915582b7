#pragma once
// Callback objects: an interface with a virtual invoke, and templates that
// bind an owner object to one of its member functions. Whoever holds a
// callback owns it and deletes it through the virtual destructor; a holder of
// one callback deletes the old one when a new one is set.

template <typename A>
class GFunctorBase1_void {
public:
    virtual ~GFunctorBase1_void() = default;
    virtual void invoke(A) {}
    virtual bool equals(const GFunctorBase1_void* other) const = 0;
};

template <typename O, typename A>
class GFunctor1_void : public GFunctorBase1_void<A> {
public:
    using Member = void (O::*)(A);

    GFunctor1_void(O* owner, Member member) : m_owner(owner), m_member(member) {}

    void invoke(A a) override { (m_owner->*m_member)(a); }
    // Same owner and same member function. A callback of another class is
    // never equal (rather than being read as this class).
    bool equals(const GFunctorBase1_void<A>* other) const override
    {
        auto* same = dynamic_cast<const GFunctor1_void*>(other);
        return same && same->m_owner == m_owner && same->m_member == m_member;
    }

private:
    O* m_owner;  // not owned
    Member m_member;
};

template <typename A, typename B>
class GFunctorBase2_void {
public:
    virtual ~GFunctorBase2_void() = default;
    virtual void invoke(A, B) {}
};

template <typename O, typename A, typename B>
class GFunctor2_void : public GFunctorBase2_void<A, B> {
public:
    using Member = void (O::*)(A, B);

    GFunctor2_void(O* owner, Member member) : m_owner(owner), m_member(member) {}

    void invoke(A a, B b) override { (m_owner->*m_member)(a, b); }

private:
    O* m_owner;  // not owned
    Member m_member;
};
