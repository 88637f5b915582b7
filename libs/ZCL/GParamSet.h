#pragma once
// Typed, named parameter values: GParam, its value classes (an array of one
// element type with its count) and GParamSet, the set that names and owns
// them. Effects, loaders, tools and batch scripts pass their settings this
// way. A getter asked for a missing name, another type or another count is a
// programming error: it shows the debug message box and answers false.

#include <cstdint>
#include <new>

#include "GContainers.h"
#include "GException.h"
#include "GString.h"

// The type tag of a parameter (a byte).
enum class GParamType : uint8_t {
    UChar = 2,
    Int = 3,
    UInt = 4,
    Float = 5,
    Double = 6,
    Bool = 7,
    String = 8,
    ParamSet = 9,
};

class GParam {
public:
    GParam() = default;
    GParam(const GParam&) = delete;
    GParam& operator=(const GParam&) = delete;
    virtual ~GParam();

    virtual GParamType type() const = 0;
    // For messages: "Int[3]", "Double", "ParamSet".
    virtual GString typeName() const = 0;
    virtual bool equals(const GParam& other) const = 0;
    // Throws GExNoMemory.
    virtual GParam* clone() const = 0;
    // Empty for every parameter.
    virtual GString valueText() const;
};

// An owned array of values of one element type.
template <typename T>
class GParamValue : public GParam {
public:
    using ValueType = T;

    ~GParamValue() override { delete[] m_values; }

    // The base type name, then "[count]" unless the parameter is empty.
    GString typeName() const override
    {
        GString name = baseTypeName();
        if (m_count != 0)
            name += GString().format("[%u]", static_cast<unsigned>(m_count));
        return name;
    }
    // Same tag, same count and element by element equal.
    bool equals(const GParam& other) const override
    {
        if (other.type() != type())
            return false;
        auto* o = dynamic_cast<const GParamValue*>(&other);
        if (!o || o->m_count != m_count)
            return false;
        for (int32_t i = 0; i < m_count; ++i)
            if (!(m_values[i] == o->m_values[i]))
                return false;
        return true;
    }
    GParam* clone() const override
    {
        GParamValue* copy = create();
        try {
            copy->setValues(m_values, m_count);
        } catch (...) {
            delete copy;
            throw;
        }
        return copy;
    }

    // The plain type name ("Int").
    virtual GString baseTypeName() const = 0;
    // A new empty parameter of the same class; throws GExNoMemory.
    virtual GParamValue* create() const = 0;

    // A new count reallocates the array; the same count reuses it. Null
    // values give n zero (default) values. Throws GExNoMemory when the array
    // cannot be had (the old values then stay).
    void setValues(const T* values, int n)
    {
        if (n < 0)
            n = 0;
        if (n != m_count) {
            T* fresh = nullptr;
            if (n > 0) {
                fresh = new (std::nothrow) T[static_cast<std::size_t>(n)];
                if (!fresh)
                    throw GExNoMemory();
            }
            delete[] m_values;
            m_values = fresh;
            m_count = n;
        }
        for (int32_t i = 0; i < n; ++i)
            m_values[i] = values ? values[i] : T();
    }
    // False, copying nothing, when n is not the count.
    bool getValues(T* out, int n) const
    {
        if (n != m_count)
            return false;
        for (int32_t i = 0; i < n; ++i)
            out[i] = m_values[i];
        return true;
    }

    int count() const { return m_count; }
    // Null while empty.
    const T* values() const { return m_values; }

protected:
    GParamValue() = default;

private:
    T* m_values = nullptr;
    int32_t m_count = 0;
};

#define GH_PARAM_VALUE_CLASS(Class, Element)            \
    class Class : public GParamValue<Element> {         \
    public:                                             \
        GParamType type() const override;               \
        GString baseTypeName() const override;          \
        Class* create() const override;                 \
    }

GH_PARAM_VALUE_CLASS(GParamUChar, char);
GH_PARAM_VALUE_CLASS(GParamInt, int);
GH_PARAM_VALUE_CLASS(GParamUInt, unsigned int);
GH_PARAM_VALUE_CLASS(GParamFloat, float);
GH_PARAM_VALUE_CLASS(GParamDouble, double);
GH_PARAM_VALUE_CLASS(GParamBool, bool);
GH_PARAM_VALUE_CLASS(GParamString, GString);

#undef GH_PARAM_VALUE_CLASS

// A map from names (exact, byte order) to owned parameters; itself a
// parameter, so sets compare and copy like values. The set's own name is not
// part of its value: copies do not carry it and equals ignores it.
class GParamSet : public GParam {
public:
    GParamSet();
    ~GParamSet() override;

    GParamType type() const override;
    GString typeName() const override;
    // Same names, each with an equal parameter, in whatever order they came.
    bool equals(const GParam& other) const override;
    // A set with an empty name and clones of all parameters.
    GParamSet* clone() const override;

    const GString& name() const { return m_name; }
    void setName(const GString& name) { m_name = name; }

    bool setUCharArray(const GString& name, const char* bytes, int n);
    bool getUCharArray(const GString& name, char* out, int n) const;
    bool setInt(const GString& name, int value);
    bool setIntArray(const GString& name, const int* values, int n);
    bool getInt(const GString& name, int& out) const;
    bool getIntArray(const GString& name, int* out, int n) const;
    bool setUIntArray(const GString& name, const unsigned int* values, int n);
    bool getUIntArray(const GString& name, unsigned int* out, int n) const;
    bool setFloat(const GString& name, float value);
    bool getFloat(const GString& name, float& out) const;
    bool setDoubleArray(const GString& name, const double* values, int n);
    bool getDoubleArray(const GString& name, double* out, int n) const;
    bool setBool(const GString& name, bool value);
    bool getBool(const GString& name, bool& out) const;
    bool setString(const GString& name, const GString& text);
    bool getString(const GString& name, GString& out) const;

    // Stores n values under name in a parameter of class C: one of that
    // class already there is reused, one of another class replaced. True.
    template <class C>
    bool setTyped(const GString& name, const typename C::ValueType* values, int n);
    // Copies the n values of name out when it holds the wanted tag with n
    // values; otherwise shows the debug message (not found, or type
    // mismatch naming the stored and the wanted type) and leaves out as it is.
    template <typename T>
    bool getTyped(const GString& name, T* out, int n, GParamType tag, const char* wantedTypeName) const;

    // Never reports.
    bool hasParam(const GString& name, GParamType tag) const;
    bool hasBool(const GString& name) const;

    // A read-only walk: the names in byte order, and the parameter under a
    // name (null when there is none; never reports). The set keeps ownership.
    GStringVector names() const;
    // The same names in the order they first came into the set (a set
    // filled by exportParams lists them in export order).
    GStringVector namesInOrder() const;
    const GParam* param(const GString& name) const;

    void clear();
    // Clones of the other set's parameters replace this set's; the name stays.
    void assign(const GParamSet& other);
    // Clones of the other set's parameters replace same-named ones here;
    // names only this set has stay. A null set changes nothing.
    void merge(const GParamSet* other);

private:
    GString m_name;
    GMap<GString, GParam*> m_params;
    GStringVector m_order;
};

// An owning vector of parameter sets (the named kernels of the user
// convolution, for one): it deletes its elements.
class GParamSetVector : public GPtrOwnerVector<GParamSet> {
};
