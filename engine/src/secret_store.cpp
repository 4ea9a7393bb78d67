// The secret store: text values in their own owner-only key-value file.
// Values are never logged; the file's log lines name only the path.
#include "engine/user_default.h"

#include "key_value_file.h"

namespace engine {

SecretStore::SecretStore(const std::string& path)
    : m_file(std::make_unique<KeyValueFile>(
          KeyValueFileDef{.path = path, .label = "SecretStore", .ownerOnly = true})) {}

SecretStore::~SecretStore() = default;

std::optional<std::string> SecretStore::get(const std::string& key) const {
    const StoredValue* v = m_file->find(key);
    if (v == nullptr) return std::nullopt;
    const auto* text = std::get_if<std::string>(&v->data);
    if (text == nullptr) return std::nullopt;  // only texts are secrets
    return *text;
}

bool SecretStore::set(const std::string& key, const std::string& value) {
    return m_file->set(key, {ValueType::Text, value});
}

void SecretStore::remove(const std::string& key) { m_file->remove(key); }

}  // namespace engine
