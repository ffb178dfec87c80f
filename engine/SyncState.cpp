/*
 * Keeps, in one SQLite file per pair of roots, the entries of the last synchronisation and the
 * table they replaced, so that an undo can bring the earlier state back. Loading and writing share
 * the same chain of checks: the file is private, the database is whole, the format is known and
 * the roots are the expected ones. Each change to an opened database then runs in a single
 * transaction. The helpers return an error text, with the empty string for success, and the public
 * functions wrap it in a line that names the file.
 */
#include "engine/SyncState.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/AppendFile.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFiles.h"
#include "platform/Trash.h"

namespace fopa::sync {

namespace {

// Written in the pair row by writePair; readHeader refuses a file that holds another number, so a
// change in the meaning of the columns needs a new value here.
constexpr int kFormat = 1;

struct CloseDb {
    // The handle may come from a failed open, null included, which sqlite3_close_v2 accepts. It
    // also tolerates a statement not yet finalized, by putting off the real close until that is
    // done.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string dbError(sqlite3* db) {
    // sqlite3_open_v2 gives a null handle when it cannot allocate one, and there is then no
    // connection to ask for a message.
    return db ? std::string(sqlite3_errmsg(db)) : std::string("mémoire insuffisante");
}

// The roots' texts name the file: one pair, one file, whatever the identities (a changed directory must be
// seen as such, not as a pair never synchronised).
std::uint64_t pairHash(const std::string& root1, const std::string& root2) {
    // Each byte is xored in, then the value is multiplied, wrapping modulo 2^64. The result is
    // part of the file name: changing a constant or the order of the steps would make the existing
    // state files impossible to find. The order of the roots counts as well.
    std::uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](const std::string& text) {
        for (const unsigned char c : text) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        // Without this mark, "ab" with "c" and "a" with "bc" would feed the same bytes and share
        // one file.
        h ^= 0xFF;  // no byte of a path: the two texts stay apart
        h *= 1099511628211ULL;
    };
    mix(root1);
    mix(root2);
    return h;
}

std::string exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    // The text may hold several statements separated by semicolons. SQLite runs them in order and
    // stops at the first that fails, leaving the earlier ones done, which is why callers with
    // several steps go through inTransaction.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string why = message ? message : dbError(db);
    // The message is allocated by SQLite and belongs to the caller; it is copied into a string
    // before it is released.
    sqlite3_free(message);
    return why;
}

Statement prepare(sqlite3* db, const char* sql, std::string& why) {
    sqlite3_stmt* statement = nullptr;
    // On failure the statement stays null and why is filled, so callers test the returned pointer
    // and then return why.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) why = dbError(db);
    return Statement(statement);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The length is asked after the text, since sqlite3_column_bytes then counts the bytes of that
    // converted text. A NULL column reads as an empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "";
}

std::string columnBlob(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    // SQLite returns a null pointer for a blob of zero length, so an empty block or digest comes
    // back as the empty string it was saved from.
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "";
}

std::uint64_t columnU64(sqlite3_stmt* statement, int column) {
    // SQLite integers are signed 64-bit. An inode of 2^64 - 1 is stored as -1 and this cast gives
    // the first value back, as long as the writers cast the other way.
    return static_cast<std::uint64_t>(sqlite3_column_int64(statement, column));
}

std::string refusedLine(const std::string& path, const std::string& why) {
    return "Mémoire de synchronisation \"" + path + "\" refusée (" + why + ") : rien n'en est déduit.";
}

// Opens an existing state file of ours; a link, another's file or one open to others is never opened.
std::string openExisting(const std::string& path, int flags, Db& db) {
    if (const platform::OsError error = platform::checkPrivateFile(path); error != platform::kOk)
        return platform::errorText(error);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Taken over before the result is tested: a failed open usually still yields a handle, which
    // must be closed and holds the error text.
    db.reset(handle);
    if (rc != SQLITE_OK) return dbError(handle);
    // A lock held by another connection is waited for up to two seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(handle, 2000);
    // Looked at again once open: a file swapped in between the look and the open is refused too.
    if (const platform::OsError error = platform::checkPrivateFile(path); error != platform::kOk)
        return platform::errorText(error);
    return {};
}

// Damage shows here before any row is trusted: a page torn or a file that is no database.
std::string checkWhole(sqlite3* db) {
    std::string why;
    const Statement check = prepare(db, "PRAGMA quick_check", why);
    if (!check) return why;
    if (sqlite3_step(check.get()) != SQLITE_ROW) return dbError(db);
    // A sound database gives a single row, "ok". Otherwise the rows describe the problems, and the
    // first is enough to refuse the file.
    const std::string result = columnText(check.get(), 0);
    return result == "ok" ? std::string() : "base endommagée : " + result;
}

struct Header {
    // The single row of table pair: whose state it is, the run that wrote it, and the run whose
    // name returns when that one is undone.
    Pair pair;
    std::string run;
    std::string previousRun;
    bool previousSame = false;  // the run changed nothing: the state before it is the current one
};

std::string readHeader(sqlite3* db, Header& header) {
    std::string why;
    const Statement row = prepare(
        db, "SELECT format, root1, root2, dev1, ino1, dev2, ino2, run, previous_run, previous_same FROM pair",
        why);
    if (!row) return why;
    if (sqlite3_step(row.get()) != SQLITE_ROW) return "aucune paire enregistrée";
    // Tested before the other columns are used. One row is read, as the writers empty the table
    // before they insert.
    if (sqlite3_column_int(row.get(), 0) != kFormat) return "format inconnu";
    header.pair.root1 = columnText(row.get(), 1);
    header.pair.root2 = columnText(row.get(), 2);
    header.pair.id1 = {columnU64(row.get(), 3), columnU64(row.get(), 4)};
    header.pair.id2 = {columnU64(row.get(), 5), columnU64(row.get(), 6)};
    header.run = columnText(row.get(), 7);
    header.previousRun = columnText(row.get(), 8);
    header.previousSame = sqlite3_column_int(row.get(), 9) != 0;
    return {};
}

std::string otherPair(const Header& header, const std::string& root1, const std::string& root2) {
    // The file name is only a hash of the roots, so the stored texts settle whether the file is
    // really this pair's. The identities are not compared here.
    if (header.pair.root1 == root1 && header.pair.root2 == root2) return {};
    return "elle est celle de \"" + header.pair.root1 + "\" et \"" + header.pair.root2 + "\"";
}

std::string readEntries(sqlite3* db, Entries& entries) {
    std::string why;
    const Statement rows = prepare(db,
                                   "SELECT path, kind, size1, mtime1, dev1, ino1, size2, mtime2, dev2, ino2, "
                                   "block, digest FROM entries",
                                   why);
    if (!rows) return why;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = rows.get();
        const int kind = sqlite3_column_int(r, 1);
        // Checked before the cast, so that no Kind outside the two stored values gets in. Entries
        // read so far stay in the map on failure; load then drops the whole state.
        if (kind != 0 && kind != 1) return "genre inconnu";
        Entry entry;
        entry.kind = static_cast<Kind>(kind);
        entry.side1 = {
            sqlite3_column_int64(r, 2), sqlite3_column_int64(r, 3), {columnU64(r, 4), columnU64(r, 5)}};
        entry.side2 = {
            sqlite3_column_int64(r, 6), sqlite3_column_int64(r, 7), {columnU64(r, 8), columnU64(r, 9)}};
        entry.block = columnBlob(r, 10);
        entry.digest = columnBlob(r, 11);
        entries.emplace(columnText(r, 0), std::move(entry));
    }
    // The loop ends on the last row as well as on an error, and only SQLITE_DONE means that every
    // row was read.
    return rc == SQLITE_DONE ? std::string() : dbError(db);
}

// The column order is that of the twelve unnamed values in insertEntries; the two must change
// together. The text serves for the first table and for the one each save makes.
constexpr const char* kEntriesTable =
    "CREATE TABLE entries(path TEXT PRIMARY KEY, kind INTEGER NOT NULL, size1 INTEGER, mtime1 INTEGER, "
    "dev1 INTEGER, ino1 INTEGER, size2 INTEGER, mtime2 INTEGER, dev2 INTEGER, ino2 INTEGER, block BLOB, "
    "digest BLOB) WITHOUT ROWID";

// A new state file: made ours alone before the database is opened in it, so that it never exists open to
// others, even for a moment.
std::string createFile(const std::string& path) {
    platform::AppendFile file;
    // The file is left empty, which SQLite accepts as a database without tables; save creates them
    // inside its transaction.
    const platform::OsError error = platform::AppendFile::createNew(path, file);
    return error == platform::kOk ? std::string() : platform::errorText(error);
}

// Opens the pair's file for writing, checked as a load checks it; a missing one is made.
std::string openForWriting(const std::string& directory, const std::string& path, const std::string& root1,
                           const std::string& root2, Db& db, Header& header, bool& fresh) {
    if (const platform::OsError error = platform::ensurePrivateDirectory(directory); error != platform::kOk)
        return platform::errorText(error);
    // Noted before the file is made: afterwards a new file could not be told from an old one, and
    // the checks below would fail on it for want of a pair table.
    fresh = !platform::fileState(platform::Place(path));
    if (fresh) {
        if (std::string why = createFile(path); !why.empty()) return why;
    }
    if (std::string why = openExisting(path, SQLITE_OPEN_READWRITE, db); !why.empty()) return why;
    // The header stays as the caller built it, so the first save records an empty previous run.
    if (fresh) return {};
    if (std::string why = checkWhole(db.get()); !why.empty()) return why;
    if (std::string why = readHeader(db.get(), header); !why.empty()) return why;
    return otherPair(header, root1, root2);
}

std::string insertEntries(sqlite3* db, const Entries& entries) {
    std::string why;
    const Statement insert = prepare(db,
                                     "INSERT INTO entries VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                                     "?11, ?12)",
                                     why);
    if (!insert) return why;
    sqlite3_stmt* s = insert.get();
    for (const auto& [path, entry] : entries) {
        // A statement that has been stepped must be reset before new values can be bound. All
        // twelve are bound again for each entry, so nothing is carried over from the one before.
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, static_cast<int>(entry.kind));
        int column = 3;
        // Side 1 takes parameters 3 to 6 and side 2 takes 7 to 10, which leaves 11 and 12 for the
        // block and the digest.
        for (const SideFacts* side : {&entry.side1, &entry.side2}) {
            sqlite3_bind_int64(s, column++, side->size);
            sqlite3_bind_int64(s, column++, side->mtimeNs);
            sqlite3_bind_int64(s, column++, static_cast<sqlite3_int64>(side->id.device));
            sqlite3_bind_int64(s, column++, static_cast<sqlite3_int64>(side->id.inode));
        }
        // SQLITE_STATIC makes no copy: the strings belong to the map, which does not change while
        // the statement runs.
        sqlite3_bind_blob(s, 11, entry.block.data(), static_cast<int>(entry.block.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s, 12, entry.digest.data(), static_cast<int>(entry.digest.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) return dbError(db);
    }
    return {};
}

std::string writePair(sqlite3* db, const Pair& pair, const std::string& run, const std::string& previousRun) {
    std::string why;
    // The caller must have emptied the table, since this adds a row and replaces none. The final 0
    // is previous_same, which saveRun then raises.
    const Statement row = prepare(db, "INSERT INTO pair VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)", why);
    if (!row) return why;
    sqlite3_stmt* s = row.get();
    sqlite3_bind_int(s, 1, kFormat);
    sqlite3_bind_text(s, 2, pair.root1.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, pair.root2.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 4, static_cast<sqlite3_int64>(pair.id1.device));
    sqlite3_bind_int64(s, 5, static_cast<sqlite3_int64>(pair.id1.inode));
    sqlite3_bind_int64(s, 6, static_cast<sqlite3_int64>(pair.id2.device));
    sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(pair.id2.inode));
    sqlite3_bind_text(s, 8, run.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 9, previousRun.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(s) == SQLITE_DONE ? std::string() : dbError(db);
}

// Everything in one transaction: a crash leaves the state before it whole.
template <typename Work>
std::string inTransaction(sqlite3* db, Work work) {
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here, before any
    // work is done.
    if (std::string why = exec(db, "BEGIN IMMEDIATE"); !why.empty()) return why;
    std::string why = work();
    if (why.empty()) why = exec(db, "COMMIT");
    // Covers a failed COMMIT too, which can leave the transaction open. The result is ignored so
    // that the first error is the one returned.
    if (!why.empty()) exec(db, "ROLLBACK");
    return why;
}

std::string failedSave(const std::string& path, const std::string& why) {
    return "Mémoire de synchronisation \"" + path + "\" non écrite (" + why + ")";
}

}  // namespace

std::string statePath(const std::string& directory, const std::string& root1, const std::string& root2) {
    char name[40];
    // The name takes 24 characters: 5 for "sync-", 16 hexadecimal digits padded with zeros, and 3
    // for ".db".
    std::snprintf(name, sizeof name, "sync-%016llx.db",
                  static_cast<unsigned long long>(pairHash(root1, root2)));
    return directory + platform::kSep + name;
}

Loaded load(const std::string& directory, const std::string& root1, const std::string& root2) {
    Loaded loaded;
    const std::string path = statePath(directory, root1, root2);
    platform::OsError missing = platform::kOk;
    // Only a file that does not exist gives an answer without a refusal: this pair simply has no
    // state yet. Any other failure goes on to the checks, which can say why.
    if (!platform::fileState(platform::Place(path), &missing) && missing == ENOENT) return loaded;
    const auto refuse = [&](const std::string& why) {
        loaded.refused = true;
        loaded.why = refusedLine(path, why);
        return loaded;
    };
    if (const platform::OsError error = platform::ensurePrivateDirectory(directory); error != platform::kOk)
        return refuse(platform::errorText(error));
    Db db;
    if (std::string why = openExisting(path, SQLITE_OPEN_READONLY, db); !why.empty()) return refuse(why);
    if (std::string why = checkWhole(db.get()); !why.empty()) return refuse(why);
    Header header;
    if (std::string why = readHeader(db.get(), header); !why.empty()) return refuse(why);
    if (std::string why = otherPair(header, root1, root2); !why.empty()) return refuse(why);
    // Filled apart and handed over only once every entry has been read, so a failure half way
    // never gives the caller a partial state.
    State state{header.pair, {}, header.run};
    if (std::string why = readEntries(db.get(), state.entries); !why.empty()) return refuse(why);
    loaded.state = std::move(state);
    return loaded;
}

// Saving run A then run B leaves B's entries in entries, A's in previous, and B with previous run
// A in pair. An undo of B has all it needs there.
std::string save(const std::string& directory, const State& state) {
    const std::string path = statePath(directory, state.pair.root1, state.pair.root2);
    Db db;
    Header header;
    bool fresh = false;
    if (std::string why =
            openForWriting(directory, path, state.pair.root1, state.pair.root2, db, header, fresh);
        !why.empty())
        return failedSave(path, why);
    const std::string why = inTransaction(db.get(), [&]() -> std::string {
        // A new file first gets an empty entries table and a one-column previous, so that the drop
        // and the rename below work the same on the first save as on later ones.
        if (fresh) {
            if (std::string e =
                    exec(db.get(),
                         "CREATE TABLE pair(format INTEGER, root1 TEXT, root2 TEXT, dev1 INTEGER, "
                         "ino1 INTEGER, dev2 INTEGER, ino2 INTEGER, run TEXT, previous_run TEXT, "
                         "previous_same INTEGER);"
                         "CREATE TABLE previous(x INTEGER)");
                !e.empty())
                return e;
            if (std::string e = exec(db.get(), kEntriesTable); !e.empty()) return e;
        }
        // The state it replaces stays, whole, for an undo of this run.
        if (std::string e = exec(db.get(),
                                 "DROP TABLE previous; ALTER TABLE entries RENAME TO previous; "
                                 "DELETE FROM pair");
            !e.empty())
            return e;
        // Possible only after the rename has freed the name.
        if (std::string e = exec(db.get(), kEntriesTable); !e.empty()) return e;
        if (std::string e = insertEntries(db.get(), state.entries); !e.empty()) return e;
        // header.run was read before the transaction, so the DELETE above has not lost it.
        return writePair(db.get(), state.pair, state.run, header.run);
    });
    return why.empty() ? std::string() : failedSave(path, why);
}

// Records a run that left the entries as they were: only the pair row is rewritten, with the new
// run's name, and neither entries nor previous is touched.
std::string saveRun(const std::string& directory, const Pair& pair, const std::string& run) {
    const std::string path = statePath(directory, pair.root1, pair.root2);
    Db db;
    Header header;
    bool fresh = false;
    if (std::string why = openForWriting(directory, path, pair.root1, pair.root2, db, header, fresh);
        !why.empty())
        return failedSave(path, why);
    // A file made just now has no entries for the run to keep.
    if (fresh) return failedSave(path, "aucun état à reprendre");
    const std::string why = inTransaction(db.get(), [&]() -> std::string {
        if (std::string e = exec(db.get(), "DELETE FROM pair"); !e.empty()) return e;
        if (std::string e = writePair(db.get(), pair, run, header.run); !e.empty()) return e;
        // Needs no WHERE, as the table holds just the row written above. Both steps are in one
        // transaction, so no reader sees that row with previous_same still at 0.
        return exec(db.get(), "UPDATE pair SET previous_same = 1");
    });
    return why.empty() ? std::string() : failedSave(path, why);
}

std::string restorePrevious(const std::string& directory, const std::string& root1, const std::string& root2,
                            const std::string& run) {
    const std::string path = statePath(directory, root1, root2);
    // An empty name would match a header whose run is empty, as it is once the first save has been
    // undone. The file is looked for first because openForWriting would make a missing one.
    if (run.empty() || !platform::fileState(platform::Place(path))) return {};
    Db db;
    Header header;
    bool fresh = false;
    if (std::string why = openForWriting(directory, path, root1, root2, db, header, fresh); !why.empty())
        return failedSave(path, why);
    if (header.run != run) return {};  // another run wrote it since: it is not this undo's to change
    // The entries are already those from before the run, so only its name goes back; swapping the
    // tables would go one state too far.
    if (header.previousSame) {
        const std::string why = inTransaction(db.get(), [&]() -> std::string {
            if (std::string e = exec(db.get(), "DELETE FROM pair"); !e.empty()) return e;
            return writePair(db.get(), header.pair, header.previousRun, {});
        });
        return why.empty() ? std::string() : failedSave(path, why);
    }
    const std::string why = inTransaction(db.get(), [&]() -> std::string {
        // The replaced table takes its old name again, and an empty previous is put in its place
        // because the next save starts by dropping a table of that name.
        if (std::string e = exec(db.get(),
                                 "DROP TABLE entries; ALTER TABLE previous RENAME TO entries; "
                                 "CREATE TABLE previous(x INTEGER); DELETE FROM pair");
            !e.empty())
            return e;
        return writePair(db.get(), header.pair, header.previousRun, {});
    });
    return why.empty() ? std::string() : failedSave(path, why);
}

// For an undo that knows the run but not the roots: the header of each state file is read until
// one names the run, and the roots stored there are passed to restorePrevious.
std::string restorePreviousOfRun(const std::string& directory, const std::string& run) {
    if (run.empty()) return {};
    platform::Directory states = platform::Directory::open(directory);
    // A directory that cannot be opened counts as having nothing to restore, not as an error.
    if (!states.isOpen()) return {};
    for (const platform::DirEntry& entry : states.read().entries) {
        const std::string& name = entry.name;
        if ((entry.attr & platform::kAttrDirectory) != 0 || !name.starts_with("sync-") ||
            !name.ends_with(".db"))
            continue;
        Header header;
        {
            // The block closes this read-only connection before restorePrevious opens its own for
            // writing.
            Db db;
            const std::string path = directory + platform::kSep + name;
            // One that cannot be read is no state of this run's: restorePrevious says why for its own pair.
            if (!openExisting(path, SQLITE_OPEN_READONLY, db).empty() || !checkWhole(db.get()).empty() ||
                !readHeader(db.get(), header).empty())
                continue;
        }
        // The search ends at the first match, whatever the outcome of the restore.
        if (header.run == run) return restorePrevious(directory, header.pair.root1, header.pair.root2, run);
    }
    return {};
}

}  // namespace fopa::sync
