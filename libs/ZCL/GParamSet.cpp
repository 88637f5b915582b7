/*
 * Implements the value parameters' type hooks and the set that owns parameters by name. The set
 * keeps two members in step: m_params maps each name to an owned raw pointer, and m_order lists
 * the same names in order of arrival. The typed setters and getters are thin wrappers that pick an
 * element type, a tag and a count and pass them to setTyped and getTyped. Copying goes through the
 * parameters' own clone(), so two sets never share a parameter.
 */
#include "GParamSet.h"

#include <cstddef>

#include "GDebug.h"

namespace {

// operator new would throw std::bad_alloc; the library's contract is GExNoMemory.
template <class C>
C* make()
{
    C* p = new (std::nothrow) C;
    if (!p)
        throw GExNoMemory();
    return p;
}

}  // namespace

GParam::~GParam() = default;

GString GParam::valueText() const
{
    return GString();
}

// Defines the overrides each value class needs. The tag and name given here must agree with those
// the getters below pass to getTyped, or a stored value would be reported as a mismatch. create()
// returns the concrete class, which lets the shared GParamValue::clone() build a copy of the right
// type.
#define GH_PARAM_VALUE_CLASS_IMPL(Class, Tag, Name)                \
    GParamType Class::type() const { return GParamType::Tag; }     \
    GString Class::baseTypeName() const { return Name; }           \
    Class* Class::create() const { return make<Class>(); }

GH_PARAM_VALUE_CLASS_IMPL(GParamUChar, UChar, "UChar")
GH_PARAM_VALUE_CLASS_IMPL(GParamInt, Int, "Int")
GH_PARAM_VALUE_CLASS_IMPL(GParamUInt, UInt, "UInt")
GH_PARAM_VALUE_CLASS_IMPL(GParamFloat, Float, "Float")
GH_PARAM_VALUE_CLASS_IMPL(GParamDouble, Double, "Double")
GH_PARAM_VALUE_CLASS_IMPL(GParamBool, Bool, "Bool")
GH_PARAM_VALUE_CLASS_IMPL(GParamString, String, "String")

#undef GH_PARAM_VALUE_CLASS_IMPL

GParamSet::GParamSet() = default;

GParamSet::~GParamSet()
{
    clear();
}

GParamType GParamSet::type() const
{
    return GParamType::ParamSet;
}

GString GParamSet::typeName() const
{
    return "ParamSet";
}

bool GParamSet::equals(const GParam& other) const
{
    if (other.type() != GParamType::ParamSet)
        return false;
    // The tag is a cheap first test; the cast then gives access to the other set's map.
    auto* o = dynamic_cast<const GParamSet*>(&other);
    if (!o || o->m_params.size() != m_params.size())
        return false;
    // With equal sizes, finding each of this set's names in the other proves that both hold the
    // same names, so no second pass is needed. m_order is not compared.
    for (const auto& entry : m_params) {
        auto it = o->m_params.find(entry.first);
        if (it == o->m_params.end() || !entry.second->equals(*it->second))
            return false;
    }
    return true;
}

GParamSet* GParamSet::clone() const
{
    GParamSet* copy = make<GParamSet>();
    // A clone that fails halfway must not leak the partly filled copy; its destructor frees the
    // parameters already taken over.
    try {
        copy->assign(*this);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

// Finds the parameter, drops it if it is of another class, then either fills a fresh one and
// enters it or refills the one there. A pointer got from param() stays valid when the class
// matches and dangles after a replacement.
template <class C>
bool GParamSet::setTyped(const GString& name, const typename C::ValueType* values, int n)
{
    C* param = nullptr;
    auto it = m_params.find(name);
    // A parameter of another class is replaced in its place in the order.
    const bool known = it != m_params.end();
    if (known) {
        param = dynamic_cast<C*>(it->second);
        if (!param) {
            delete it->second;
            m_params.erase(it);
        }
    }
    if (!param) {
        // Stays null if make() throws, so the delete in the handler is valid for a failure of
        // either step.
        C* fresh = nullptr;
        try {
            fresh = make<C>();
            fresh->setValues(values, n);
        } catch (...) {
            delete fresh;
            // The replaced parameter is gone: so is its place.
            if (known)
                for (std::size_t i = 0; i < m_order.size(); ++i)
                    if (m_order[i] == name) {
                        // Keeps m_order free of a name that m_params no longer has; assign and
                        // merge look up each listed name with at(), which needs it to be there.
                        m_order.erase(m_order.begin() + std::ptrdiff_t(i));
                        break;
                    }
            throw;
        }
        // Entered only once its values are set, so the map never holds a half-built parameter. A
        // replaced name is still in m_order: with the order a, b, c, turning b from Int to Bool
        // leaves a, b, c.
        m_params[name] = fresh;
        if (!known)
            m_order.append(name);
        return true;
    }
    param->setValues(values, n);
    return true;
}

// Checks in turn the name, the tag and the count; out is written only when all three fit.
template <typename T>
bool GParamSet::getTyped(const GString& name, T* out, int n, GParamType tag, const char* wantedTypeName) const
{
    auto it = m_params.find(name);
    if (it == m_params.end()) {
        GH_DEBUG_MESSAGE("GParamSet: Parameter '" + name + "' (" + wantedTypeName + ") not found!");
        return false;
    }
    const GParam* param = it->second;
    auto* value = param->type() == tag ? dynamic_cast<const GParamValue<T>*>(param) : nullptr;
    // A wrong count ends in the same message as a wrong type: one int asked of a parameter with
    // three reads "Int[3] -> Int".
    if (value && value->getValues(out, n))
        return true;
    GH_DEBUG_MESSAGE("GParamSet: Parameter '" + name + "' - type mismatch: " + param->typeName() + " -> " +
                     wantedTypeName);
    return false;
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. A new element type needs a line for its setter and one for its
// getter.
template bool GParamSet::setTyped<GParamUChar>(const GString&, const char*, int);
template bool GParamSet::setTyped<GParamInt>(const GString&, const int*, int);
template bool GParamSet::setTyped<GParamUInt>(const GString&, const unsigned int*, int);
template bool GParamSet::setTyped<GParamFloat>(const GString&, const float*, int);
template bool GParamSet::setTyped<GParamDouble>(const GString&, const double*, int);
template bool GParamSet::setTyped<GParamBool>(const GString&, const bool*, int);
template bool GParamSet::setTyped<GParamString>(const GString&, const GString*, int);
template bool GParamSet::getTyped(const GString&, char*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, int*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, unsigned int*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, float*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, double*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, bool*, int, GParamType, const char*) const;
template bool GParamSet::getTyped(const GString&, GString*, int, GParamType, const char*) const;

bool GParamSet::setUCharArray(const GString& name, const char* bytes, int n)
{
    return setTyped<GParamUChar>(name, bytes, n);
}

bool GParamSet::getUCharArray(const GString& name, char* out, int n) const
{
    return getTyped(name, out, n, GParamType::UChar, "UChar");
}

// A single value is stored as an array of one, so getInt and getIntArray with n = 1 read the same
// parameter.
bool GParamSet::setInt(const GString& name, int value)
{
    return setTyped<GParamInt>(name, &value, 1);
}

bool GParamSet::setIntArray(const GString& name, const int* values, int n)
{
    return setTyped<GParamInt>(name, values, n);
}

bool GParamSet::getInt(const GString& name, int& out) const
{
    return getTyped(name, &out, 1, GParamType::Int, "Int");
}

bool GParamSet::getIntArray(const GString& name, int* out, int n) const
{
    return getTyped(name, out, n, GParamType::Int, "Int");
}

bool GParamSet::setUIntArray(const GString& name, const unsigned int* values, int n)
{
    return setTyped<GParamUInt>(name, values, n);
}

bool GParamSet::getUIntArray(const GString& name, unsigned int* out, int n) const
{
    return getTyped(name, out, n, GParamType::UInt, "UInt");
}

bool GParamSet::setFloat(const GString& name, float value)
{
    return setTyped<GParamFloat>(name, &value, 1);
}

bool GParamSet::getFloat(const GString& name, float& out) const
{
    return getTyped(name, &out, 1, GParamType::Float, "Float");
}

bool GParamSet::setDoubleArray(const GString& name, const double* values, int n)
{
    return setTyped<GParamDouble>(name, values, n);
}

bool GParamSet::getDoubleArray(const GString& name, double* out, int n) const
{
    return getTyped(name, out, n, GParamType::Double, "Double");
}

bool GParamSet::setBool(const GString& name, bool value)
{
    return setTyped<GParamBool>(name, &value, 1);
}

bool GParamSet::getBool(const GString& name, bool& out) const
{
    return getTyped(name, &out, 1, GParamType::Bool, "Bool");
}

bool GParamSet::setString(const GString& name, const GString& text)
{
    return setTyped<GParamString>(name, &text, 1);
}

bool GParamSet::getString(const GString& name, GString& out) const
{
    return getTyped(name, &out, 1, GParamType::String, "String");
}

// Looks at the tag only, not at the count: an Int parameter with three values has the tag Int, yet
// getInt fails on it.
bool GParamSet::hasParam(const GString& name, GParamType tag) const
{
    auto it = m_params.find(name);
    return it != m_params.end() && it->second->type() == tag;
}

bool GParamSet::hasBool(const GString& name) const
{
    return hasParam(name, GParamType::Bool);
}

// Walks the map, so the order is that of its keys and not that of m_order.
GStringVector GParamSet::names() const
{
    GStringVector out;
    for (const auto& entry : m_params)
        out.append(entry.first);
    return out;
}

GStringVector GParamSet::namesInOrder() const
{
    return m_order;
}

// The pointer is valid until the parameter is replaced or the set is cleared, assigned to or
// destroyed.
const GParam* GParamSet::param(const GString& name) const
{
    auto it = m_params.find(name);
    return it == m_params.end() ? nullptr : it->second;
}

void GParamSet::clear()
{
    // The map holds plain pointers, so the parameters are deleted before their entries go.
    for (auto& entry : m_params)
        delete entry.second;
    m_params.clear();
    m_order.clear();
}

void GParamSet::assign(const GParamSet& other)
{
    // Without this test clear() would destroy the very parameters that are to be copied.
    if (&other == this)
        return;
    clear();
    // Following the other set's m_order carries its order over. If a clone throws, the old
    // parameters are already gone and the clones made so far stay.
    for (const GString& name : other.m_order) {
        m_params[name] = other.m_params.at(name)->clone();
        m_order.append(name);
    }
}

void GParamSet::merge(const GParamSet* other)
{
    if (!other || other == this)
        return;
    for (const GString& name : other->m_order) {
        // Cloned before anything here changes, so a failed clone leaves the parameter of that name
        // as it was.
        GParam* copy = other->m_params.at(name)->clone();
        auto it = m_params.find(name);
        if (it == m_params.end()) {
            m_params[name] = copy;
            m_order.append(name);
        } else {
            // The entry keeps its place in m_order: merging b, c into a, b gives a, b, c, with b
            // and c cloned from the other set.
            delete it->second;
            it->second = copy;
        }
    }
}
