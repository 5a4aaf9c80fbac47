// SQLite connections and statements that close themselves. Errors are thrown as DatabaseError
// with SQLite's own message; nothing here prints.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tindel::detail {

// A failed SQLite call: what() is SQLite's message, code its result code.
struct DatabaseError : std::runtime_error {
    DatabaseError(const std::string& message, int code)
        : std::runtime_error(message), code(code) {}
    int code;
};

// How a connection opens its file.
enum class OpenMode { readOnly, readWrite, create };

// One connection to a database file, closed by the destructor.
class Database {
public:
    // Opens the file at path (create: making it when missing). Throws DatabaseError.
    Database(const std::string& path, OpenMode mode);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs sql, one or more statements without parameters or rows wanted. Throws DatabaseError.
    void exec(const char* sql);
    // The integer of the first column of the first row of sql (a pragma, a count); fallback
    // when there is no row.
    std::int64_t integer(const char* sql, std::int64_t fallback = 0);
    std::int64_t lastInsertId() const;
    // The rows that the last INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;
    sqlite3* handle() const { return handle_; }

    // Keeps, from now on, the number of frames in the log (WAL) after each commit of this
    // connection, in place of its automatic checkpoints (SQLite's hook for both is one): the
    // caller checkpoints. logFrames is 0 until the first commit after watchLog.
    void watchLog();
    int logFrames() const { return logFrames_ ? *logFrames_ : 0; }

private:
    sqlite3* handle_ = nullptr;
    std::unique_ptr<int> logFrames_;  // where the hook writes, apart: a Database moves
};

// A prepared statement, finalized by the destructor. Parameters and columns count from 1 and
// from 0, as in SQLite.
class Statement {
public:
    Statement(Database& database, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int parameter, std::int64_t value);
    Statement& bind(int parameter, std::string_view text);
    Statement& bindBlob(int parameter, std::span<const std::uint8_t> bytes);
    Statement& bindNull(int parameter);
    // Steps to the next row: true when there is one, false once done. Throws DatabaseError.
    bool step();
    // Runs a statement that returns no rows, then makes it ready to run again.
    void run();
    // Makes the statement ready to run again, with its bindings cleared.
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    // Views into the row, valid until the next step or reset.
    std::string_view text(int column) const;
    std::span<const std::uint8_t> blob(int column) const;

private:
    sqlite3* database_;
    sqlite3_stmt* handle_ = nullptr;
};

// A transaction begun by the constructor (BEGIN IMMEDIATE: the write lock at once) and rolled
// back by the destructor unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& database_;
    bool open_ = true;
};

}  // namespace tindel::detail
