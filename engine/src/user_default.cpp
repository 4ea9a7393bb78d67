// The user-default store: typed reads with defaults over the key-value file.
// A value read as another number type converts as a number; text and numbers
// do not turn into each other (such a read gives the default).
#include "engine/user_default.h"

#include <cmath>
#include <limits>

#include "key_value_file.h"

namespace engine {
namespace {

// The stored value as a number, or nothing for text.
std::optional<double> asNumber(const StoredValue* v) {
    if (v == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(&v->data)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    return std::nullopt;
}

// Truncates toward zero and saturates at the ends of int; NaN has no int.
std::optional<int> toInt(const StoredValue* v) {
    if (v == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(&v->data)) {
        if (*i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (*i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(*i);
    }
    const auto d = asNumber(v);
    if (!d || std::isnan(*d)) return std::nullopt;
    if (*d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (*d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(*d);
}

// A double beyond float's range becomes an infinity, as IEEE rounding would
// give; the plain cast would be undefined.
float toFloat(double d) {
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

}  // namespace

UserDefault::UserDefault(const std::string& path)
    : m_path(path), m_file(std::make_unique<KeyValueFile>(KeyValueFileDef{.path = path, .label = "UserDefault"})) {}

UserDefault::~UserDefault() = default;

int UserDefault::getInt(const std::string& key, int def) const { return toInt(m_file->find(key)).value_or(def); }

double UserDefault::getDouble(const std::string& key, double def) const {
    return asNumber(m_file->find(key)).value_or(def);
}

float UserDefault::getFloat(const std::string& key, float def) const {
    const auto d = asNumber(m_file->find(key));
    return d ? toFloat(*d) : def;
}

bool UserDefault::getBool(const std::string& key, bool def) const {
    const auto d = asNumber(m_file->find(key));
    return d ? *d != 0.0 : def;
}

std::string UserDefault::getString(const std::string& key, const std::string& def) const {
    return getText(key).value_or(def);
}

std::optional<std::string> UserDefault::getText(const std::string& key) const {
    const StoredValue* v = m_file->find(key);
    if (v == nullptr) return std::nullopt;
    const auto* text = std::get_if<std::string>(&v->data);
    if (text == nullptr) return std::nullopt;
    return *text;
}

bool UserDefault::hasKey(const std::string& key) const { return m_file->find(key) != nullptr; }

void UserDefault::setInt(const std::string& key, int value) {
    m_file->set(key, {ValueType::Int, static_cast<int64_t>(value)});
}

void UserDefault::setDouble(const std::string& key, double value) { m_file->set(key, {ValueType::Double, value}); }

// Widened exactly, so a float read back as a float is the same float.
void UserDefault::setFloat(const std::string& key, float value) {
    m_file->set(key, {ValueType::Float, static_cast<double>(value)});
}

void UserDefault::setBool(const std::string& key, bool value) {
    m_file->set(key, {ValueType::Bool, static_cast<int64_t>(value ? 1 : 0)});
}

void UserDefault::setString(const std::string& key, const std::string& value) {
    m_file->set(key, {ValueType::Text, value});
}

void UserDefault::remove(const std::string& key) { m_file->remove(key); }

bool UserDefault::isPersistent() const { return m_file->isPersistent(); }

bool UserDefault::wasDamaged() const { return m_file->wasDamaged(); }

}  // namespace engine

namespace engine {

UserDefault::Batch::Batch(UserDefault& store) : m_store(store) { m_store.m_file->beginGroup(); }

UserDefault::Batch::~Batch() { m_store.m_file->endGroup(); }

}  // namespace engine
