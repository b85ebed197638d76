// SPDX-License-Identifier: GPL-3.0-or-later
// Move-only owners of a SQLite connection and of its prepared statements, so that every
// way out of a history call finalizes what it prepared.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }

    // Parameters from 1. An empty optional binds NULL.
    bool Bind(int index, const std::string& text);
    bool Bind(int index, std::int64_t value);
    bool Bind(int index, const std::optional<std::int64_t>& value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Ready for the next use: reset, bindings cleared.
    void Reset();

    std::int64_t Int(int column) const;
    bool IsNull(int column) const;
    std::string Text(int column) const;
    // The same without a copy, valid until the next Step or Reset.
    std::string_view TextView(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when missing) the database file; false with ErrorText() set.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_db != nullptr; }
    void Close();

    // Another program's lock is waited for this long before a call fails as busy.
    void SetBusyTimeout(int ms);
    bool Exec(const char* sql);
    SqliteStatement Prepare(const char* sql);
    // The first column of the first row of `sql` as text; nullopt on error.
    std::optional<std::string> QueryText(const char* sql);
    std::optional<std::int64_t> QueryInt(const char* sql);

    std::int64_t LastInsertId() const;
    // Rows changed by the last statement.
    int Changes() const;
    int ErrorCode() const;
    std::string ErrorText() const;

private:
    sqlite3* m_db = nullptr;
};

}  // namespace sorvane
