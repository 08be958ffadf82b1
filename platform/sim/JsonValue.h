// A small JSON reader for the bench files: enough of JSON to describe a bench (objects, arrays,
// strings, numbers, true, false, null), with the position of the first fault on bad input.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vtsim {

class JsonValue
{
public:
    enum class Type
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };

    JsonValue() = default;

    // Parses a whole text; on failure returns false, leaves out untouched and describes the
    // fault (with its line) in error.
    static bool parse(const std::string& text, JsonValue& out, std::string* error = nullptr);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isObject() const { return m_type == Type::Object; }
    bool isArray() const { return m_type == Type::Array; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isBool() const { return m_type == Type::Bool; }

    // Typed reads; a value of another type gives the fallback.
    double toNumber(double fallback = 0.0) const;
    bool toBool(bool fallback = false) const;
    std::string toString(const std::string& fallback = {}) const;

    const std::vector<JsonValue>& elements() const { return m_elements; }
    const std::vector<std::pair<std::string, JsonValue>>& members() const { return m_members; }

    // The member of an object with this key, or null when absent (or not an object).
    const JsonValue* find(const std::string& key) const;
    // Shorthands over find() for optional members.
    double number(const std::string& key, double fallback) const;
    std::string string(const std::string& key, const std::string& fallback = {}) const;
    bool boolean(const std::string& key, bool fallback) const;
    // Every member of an object as text (numbers in their shortest form), for free-form
    // property lists.
    std::map<std::string, std::string> toStringMap() const;

private:
    friend class JsonParser;

    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_string;
    std::vector<JsonValue> m_elements;
    std::vector<std::pair<std::string, JsonValue>> m_members;
};

} // namespace vtsim
