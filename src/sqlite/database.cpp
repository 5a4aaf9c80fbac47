/*
 * Wraps SQLite's C interface so that failed calls surface as DatabaseError and handles are
 * released by destructors. A Statement is prepared on a Database, bound, stepped, read column by
 * column and reset before it is bound again. It holds the raw connection pointer, so it outlives a
 * move of its Database but must be destroyed before the connection closes: sqlite3_close refuses
 * while statements remain. A Transaction holds a reference instead, so its Database object must
 * stay in place until it ends.
 */
#include "sqlite/database.h"

#include <sqlite3.h>

#include <mutex>
#include <utility>

namespace tindel::detail {

namespace {

[[noreturn]] void fail(sqlite3* database, int code) {
    throw DatabaseError(database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(code),
                        code);
}

void check(sqlite3* database, int code) {
    if (code != SQLITE_OK) fail(database, code);
}

// SQLite counts the memory it allocates under one lock for the whole process, which threads
// that each read through a connection of their own then wait for. The count is turned off
// before the first connection; where another user of the library has initialised it already,
// the call fails and changes nothing.
void configureOnce() {
    static std::once_flag once;
    // Threads opening their first connections together wait here until the setting is made, since
    // sqlite3_config is not thread-safe.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Database::Database(const std::string& path, OpenMode mode) {
    configureOnce();
    // SQLite then takes no lock per connection: a connection and its statements may be used by
    // only one thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case OpenMode::readOnly: flags |= SQLITE_OPEN_READONLY; break;
        case OpenMode::readWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    const int code = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
    if (code != SQLITE_OK) {
        // Copied before the close, which frees SQLite's text. The close is needed here because the
        // destructor does not run when a constructor throws.
        const std::string message =
            handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw DatabaseError(message, code);
    }
    // Later errors may carry extended codes, such as 517 for a busy snapshot; the low byte, 517 &
    // 255 = 5, is the primary SQLITE_BUSY.
    sqlite3_extended_result_codes(handle_, 1);
    // Waits for another writer's lock (a tindel-collect run next to a reader) instead of failing.
    sqlite3_busy_timeout(handle_, 10000);
}

Database::~Database() {
    sqlite3_close(handle_);
}

Database::Database(Database&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), logFrames_(std::move(other.logFrames_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // Closed before logFrames_ is replaced, so the old connection's hook never points to a
        // freed counter.
        sqlite3_close(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        logFrames_ = std::move(other.logFrames_);
    }
    return *this;
}

void Database::watchLog() {
    if (!logFrames_) logFrames_ = std::make_unique<int>(0);
    sqlite3_wal_hook(
        handle_,
        [](void* frames, sqlite3*, const char*, int count) {
            *static_cast<int*>(frames) = count;
            // The commit is already done here; another code would make the committing statement
            // report an error.
            return SQLITE_OK;
        },
        logFrames_.get());
}

void Database::exec(const char* sql) {
    check(handle_, sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
}

std::int64_t Database::integer(const char* sql, std::int64_t fallback) {
    Statement statement(*this, sql);
    // A row holding NULL, such as max(id) over an empty table, gives 0 and not fallback.
    return statement.step() ? statement.integer(0) : fallback;
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(handle_);
}

std::int64_t Database::changes() const {
    return sqlite3_changes64(handle_);
}

Statement::Statement(Database& database, const char* sql) : database_(database.handle()) {
    check(database_, sqlite3_prepare_v2(database_, sql, -1, &handle_, nullptr));
}

Statement::~Statement() {
    sqlite3_finalize(handle_);
}

Statement::Statement(Statement&& other) noexcept
    : database_(other.database_), handle_(std::exchange(other.handle_, nullptr)) {}

Statement& Statement::bind(int parameter, std::int64_t value) {
    check(database_, sqlite3_bind_int64(handle_, parameter, value));
    return *this;
}

Statement& Statement::bind(int parameter, std::string_view text) {
    check(database_, sqlite3_bind_text64(handle_, parameter, text.data(), text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int parameter, std::span<const std::uint8_t> bytes) {
    // A zero-length blob, not NULL, for an empty span.
    static const std::uint8_t none = 0;
    check(database_, sqlite3_bind_blob64(handle_, parameter, bytes.empty() ? &none : bytes.data(),
                                         bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindNull(int parameter) {
    check(database_, sqlite3_bind_null(handle_, parameter));
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(handle_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The statement's error, then ready to run again.
    const std::string message = sqlite3_errmsg(database_);
    sqlite3_reset(handle_);
    throw DatabaseError(message, code);
}

// When step throws, the reset below is skipped, so the old bindings stay.
void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    // The result is ignored: it only repeats the error of the last step, already thrown there.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(handle_, column);
}

std::string_view Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    // Asked after the text call, which may convert the value, so that the size is that of the
    // UTF-8 form.
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
    return data == nullptr ? std::string_view() : std::string_view(data, size);
}

std::span<const std::uint8_t> Statement::blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
    // SQLite returns null for a zero-length blob as well as for NULL; isNull tells them apart.
    return data == nullptr ? std::span<const std::uint8_t>() : std::span(data, size);
}

Transaction::Transaction(Database& database) : database_(database) {
    database_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!open_) return;
    // Bypasses exec, whose exception must not leave a destructor; ROLLBACK can fail when SQLite
    // has already rolled back by itself.
    sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    database_.exec("COMMIT");
    // Reached only when COMMIT succeeded; otherwise the destructor still rolls back.
    open_ = false;
}

}  // namespace tindel::detail
