// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/SqliteDb.h"

#include <utility>

namespace sorvane {

// sqlite3_finalize on a null pointer does nothing, so a default-constructed or moved-from
// statement is destroyed without effect.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

// The source is left null, so only one of the two objects ever finalizes the statement.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this guard, a self-move would finalize its own statement and then keep the dangling
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

bool SqliteStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so `text` may be destroyed right after
    // Bind. The explicit length keeps embedded NUL bytes.
    return sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, const std::optional<std::int64_t>& value) {
    if (!value) return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    return Bind(index, *value);
}

int SqliteStatement::Step() { return sqlite3_step(m_stmt); }

// sqlite3_reset alone keeps the old bindings. Clearing them makes a parameter left unbound on the
// next use read as NULL, not as the previous row's value.
void SqliteStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(m_stmt, column);
    // A NULL column gives an empty string, the same as empty text; IsNull tells the two apart.
    if (text == nullptr) return {};
    // The length comes from sqlite3_column_bytes after the text call, so embedded NULs survive and
    // no strlen is needed.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::string_view SqliteStatement::TextView(int column) const {
    const auto* text = sqlite3_column_text(m_stmt, column);
    if (text == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

SqliteDb::~SqliteDb() { Close(); }

bool SqliteDb::Open(const std::string& path) {
    // Reopening first closes any connection this object already holds.
    Close();
    // The caller serialises every use of the connection with a mutex of its own.
    const int rc =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return false;  // the handle stays for ErrorText()
    // With extended codes on, ErrorCode reports the detailed variant, such as which kind of
    // constraint failed, not just the primary code.
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void SqliteDb::Close() {
    // Statements are finalized by their owners before the store closes its connection.
    sqlite3_close_v2(m_db);
    // Clearing the handle makes a second Close, or the destructor after Close, a no-op.
    m_db = nullptr;
}

void SqliteDb::SetBusyTimeout(int ms) { sqlite3_busy_timeout(m_db, ms); }

bool SqliteDb::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteStatement SqliteDb::Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        // A failed prepare may leave `stmt` null or set, and finalize handles both.
        sqlite3_finalize(stmt);
        return SqliteStatement();
    }
    return SqliteStatement(stmt);
}

std::optional<std::string> SqliteDb::QueryText(const char* sql) {
    SqliteStatement stmt = Prepare(sql);
    if (!stmt) return std::nullopt;
    const int rc = stmt.Step();
    // A query that yields no row reads as empty text here, not as an error.
    if (rc == SQLITE_DONE) return std::string();
    if (rc != SQLITE_ROW) return std::nullopt;
    return stmt.Text(0);
}

std::optional<std::int64_t> SqliteDb::QueryInt(const char* sql) {
    SqliteStatement stmt = Prepare(sql);
    // Unlike QueryText, no row at all gives nullopt.
    if (!stmt || stmt.Step() != SQLITE_ROW) return std::nullopt;
    return stmt.Int(0);
}

std::int64_t SqliteDb::LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int SqliteDb::Changes() const { return sqlite3_changes(m_db); }

// With no handle at all, as after Close, the code reports SQLITE_NOMEM and "out of memory".
int SqliteDb::ErrorCode() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM; }

std::string SqliteDb::ErrorText() const {
    return m_db ? std::string(sqlite3_errmsg(m_db)) : std::string("out of memory");
}

}  // namespace sorvane
