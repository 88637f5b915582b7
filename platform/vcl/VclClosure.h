#pragma once
// Closures (an object plus one of its member functions, callable like a
// function), the small sets of the class library, and the event types built
// from them.
//
// A closure may bind a member function of any class, inside the TObject tree
// or outside it. Two closures are equal only when they name the same object
// and the same member function of the same class; a default closure is null
// and equal only to other null ones.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "PlatWinTypes.h"

class TObject;

template <class Sig>
class Closure;

template <class R, class... A>
class Closure<R(A...)> {
public:
    Closure() = default;

    template <class C>
    Closure(C* object, R (C::*method)(A...))
    {
        bind(object, method);
    }
    template <class C>
    Closure(const C* object, R (C::*method)(A...) const)
    {
        bind(object, method);
    }

    explicit operator bool() const { return m_invoke != nullptr; }

    R operator()(A... args) const { return m_invoke(m_object, m_method, static_cast<A&&>(args)...); }

    bool operator==(const Closure& other) const
    {
        return m_object == other.m_object && m_invoke == other.m_invoke &&
               std::memcmp(m_method, other.m_method, sizeof m_method) == 0;
    }
    bool operator!=(const Closure& other) const { return !(*this == other); }

    // The bound object, null for a null closure.
    void* object() const { return const_cast<void*>(m_object); }

private:
    // Big enough for a member function pointer of any class the compiler
    // lays out (two words on the 64-bit targets we build for).
    static constexpr std::size_t kMethodSize = 2 * sizeof(void*);
    using Invoker = R (*)(const void* object, const unsigned char* method, A... args);

    template <class C, class M>
    void bind(C* object, M method)
    {
        static_assert(sizeof(M) <= kMethodSize, "member function pointer too big for a closure");
        if (!object || !method)
            return;
        m_object = object;
        std::memcpy(m_method, &method, sizeof(M));
        // One invoker per class and member function type: it tells closures
        // of different classes apart even where their pointer bytes agree.
        m_invoke = [](const void* o, const unsigned char* bytes, A... args) -> R {
            M m;
            std::memcpy(&m, bytes, sizeof(M));
            using Object = std::conditional_t<std::is_const_v<C>, const std::remove_const_t<C>, C>;
            // gcc reads the call as a possible virtual one through a vtable
            // pointer even for classes without one, and then warns that the
            // pointer lies outside small objects.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
            return (static_cast<Object*>(const_cast<void*>(o))->*m)(static_cast<A&&>(args)...);
#pragma GCC diagnostic pop
        };
    }

    const void* m_object = nullptr;
    unsigned char m_method[kMethodSize] = {};
    Invoker m_invoke = nullptr;
};

// A set over the values First..Last of an enumeration, with the operators of
// the class library's sets: << adds, >> removes, Contains tests, + - * are
// union, difference and intersection.
template <class E, E First, E Last>
class Set {
    static_assert(int(Last) - int(First) < 32, "sets hold at most 32 values");

public:
    Set() = default;

    Set& operator<<(E value)
    {
        m_bits |= bit(value);
        return *this;
    }
    Set& operator>>(E value)
    {
        m_bits &= ~bit(value);
        return *this;
    }
    bool Contains(E value) const { return (m_bits & bit(value)) != 0; }
    bool Empty() const { return m_bits == 0; }
    Set& Clear()
    {
        m_bits = 0;
        return *this;
    }

    Set operator+(const Set& other) const { return fromBits(m_bits | other.m_bits); }
    Set operator-(const Set& other) const { return fromBits(m_bits & ~other.m_bits); }
    Set operator*(const Set& other) const { return fromBits(m_bits & other.m_bits); }
    Set& operator+=(const Set& other) { return *this = *this + other; }
    Set& operator-=(const Set& other) { return *this = *this - other; }
    Set& operator*=(const Set& other) { return *this = *this * other; }
    bool operator==(const Set& other) const { return m_bits == other.m_bits; }
    bool operator!=(const Set& other) const { return m_bits != other.m_bits; }

    // Bit i stands for the value First + i.
    uint32_t bits() const { return m_bits; }
    static Set fromBits(uint32_t bits)
    {
        Set s;
        s.m_bits = bits & kAll;
        return s;
    }

private:
    static constexpr uint32_t kAll = (int(Last) - int(First) == 31) ? 0xFFFFFFFFu
                                                                      : (1u << (int(Last) - int(First) + 1)) - 1;
    static uint32_t bit(E value)
    {
        const int i = int(value) - int(First);
        return i >= 0 && int(value) <= int(Last) ? 1u << i : 0;
    }

    uint32_t m_bits = 0;
};

// Keys and buttons held during an input event.
enum TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateValue, ssShift, ssDouble>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The event types: the sender first, as the class library passes it.
using TNotifyEvent = Closure<void(TObject* Sender)>;
using TMouseEvent = Closure<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = Closure<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = Closure<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = Closure<void(TObject* Sender, char& Key)>;
// A method a worker thread has the GUI thread run (TThread::Synchronize).
using TThreadMethod = Closure<void()>;
