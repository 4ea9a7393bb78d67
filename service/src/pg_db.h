// The PostgreSQL driver behind sql::Database ("postgresql://…" and
// "postgres://…" URLs in libpq's form). libpq stays inside pg_db.cpp.
#pragma once

#include <memory>
#include <string>

#include "service/sql.h"

namespace service::sql {

// Connects once to fail early; throws Error when the server cannot be reached.
std::unique_ptr<Database> openPostgres(const std::string& url);

}  // namespace service::sql
