#pragma once
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// Reads `key` of a configuration object into `target` when it is there and not null; nothing
// happens for a value that is not an object. A value of the wrong type throws std::runtime_error
// naming the field as `<what> "<key>"`.
template <class T>
void ReadConfigField(const nlohmann::json& object, const char* key, T& target, const char* what) {
    if (!object.is_object()) return;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    try {
        target = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(std::string(what) + " \"" + key + "\" has the wrong type");
    }
}
