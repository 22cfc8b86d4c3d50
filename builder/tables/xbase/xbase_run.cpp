// SPDX-License-Identifier: MIT
// A run: from code4beginRun to code4endRun the tables it opens stay open,
// locked and cached, and commit once at its end; a table it makes lives under
// a hidden temporary name until then.
#include <sys/stat.h>
#include <unistd.h>

#include "xbase_context.h"

namespace xbase {

namespace detail {

namespace {

bool isExistingPath(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Removes what is left of a table the run made: the table and its index.
void removeMade(const std::string& temporary)
{
    ::unlink(temporary.c_str());
    ::unlink(tables::indexPathFor(temporary).c_str());
}

// Puts a table the run made in place: its pages written, then both files
// synced and named, the table first (a table whose index is missing gets a
// new one from the next run; an index without its table would be worse).
// The table stays locked until its names are given.
tables::Status publishMade(CODE4* code, const std::string& target, const std::string& temporary)
{
    std::unique_ptr<tables::Table> table = takeKept(code, temporary);
    if (!table) {
        tables::Result<std::unique_ptr<tables::Table>> opened =
            tables::Table::open(temporary, optionsFor(code, temporary));
        if (!opened.ok()) return opened.status();
        table = std::move(opened).value();
    }
    tables::Status done = table->commit();
    if (done.isOk()) {
        std::vector<tables::Publication> files{{temporary, target}};
        if (table->hasIndex()) files.push_back({table->indexPath(), tables::indexPathFor(target)});
        done = tables::publishTemporaries(files, code->options.syncMode);
    }
    const tables::Status closed = table->close();
    return done.isOk() ? closed : done;
}

}  // namespace

// Where the table at `path` is now: the temporary of a table the run makes, else `path`.
std::string resolve(const CODE4* code, const std::string& path)
{
    const auto made = code->made.find(path);
    return made != code->made.end() ? made->second : path;
}

bool isMade(const CODE4* code, const std::string& resolvedPath)
{
    for (const auto& entry : code->made) {
        if (entry.second == resolvedPath) return true;
    }
    return false;
}

// The options to open a resolved path with: a table the run makes is unpublished.
tables::TableOptions optionsFor(const CODE4* code, const std::string& resolvedPath)
{
    tables::TableOptions options = code->options;
    options.unpublished = isMade(code, resolvedPath);
    return options;
}

// The table the run keeps for this path, handed out of the context; null when none.
std::unique_ptr<tables::Table> takeKept(CODE4* code, const std::string& path)
{
    for (auto it = code->kept.begin(); it != code->kept.end(); ++it) {
        if ((*it)->path() != path) continue;
        std::unique_ptr<tables::Table> table = std::move(*it);
        code->kept.erase(it);
        return table;
    }
    return nullptr;
}

void noteRunFailure(CODE4* code, const tables::Status& status)
{
    if (code->runFailure.isOk()) code->runFailure = status;
}

// Keeps a table for the run's end. One that cannot store its current record
// has failed: closing it rolls back every change of the run.
tables::Status keep(CODE4* code, std::unique_ptr<tables::Table> table)
{
    const tables::Status aside = table->setAside();
    if (aside.isOk()) {
        code->kept.push_back(std::move(table));
        return aside;
    }
    (void)table->close();
    noteRunFailure(code, aside);
    return aside;
}

// Commits and closes the table the run keeps for this path, if any, so that
// an operation can open the table on its own.
tables::Status settle(CODE4* code, const std::string& path)
{
    std::unique_ptr<tables::Table> table = takeKept(code, path);
    if (!table) return tables::Status::ok();
    const tables::Status closed = table->close();
    if (!closed.isOk()) noteRunFailure(code, closed);
    return closed;
}

// Within a run, a copy to a table path that does not exist makes a table of
// the run: a hidden temporary beside it, unsynced, put in place by the run's
// end. With an index there already, whose table went missing, the copy is put
// in place at once instead, so that the run checks that index against it.
// Answers nothing for such a copy, else the copy's status.
std::optional<int> copyIntoRun(int in, const std::string& source, const std::string& destination,
                               CODE4* code)
{
    if (isExistingPath(tables::indexPathFor(destination))) return std::nullopt;
    if (code->made.count(destination) != 0) {
        setError(code, destination + ": exists already, left as it is");
        return r4exists;
    }
    tables::Result<std::unique_ptr<tables::NewFileClaim>> claim =
        tables::claimNewFile(destination, code->options.lockWait);
    if (!claim.ok()) return report(code, claim.status());
    if (isExistingPath(destination)) {
        setError(code, destination + ": exists already, left as it is");
        return r4exists;
    }
    tables::Result<std::string> copy = tables::writeTemporaryBeside(
        destination, [&](const tables::NewFile& out) { return copyBytes(in, source, out); },
        tables::SyncMode::None);
    if (!copy.ok()) return report(code, copy.status());
    const tables::Status same = sameBytes(in, source, copy.value());
    if (!same.isOk()) {
        ::unlink(copy.value().c_str());
        return report(code, same);
    }
    code->made[destination] = copy.value();
    code->claims.push_back(std::move(claim).value());
    return r4success;
}

// Ends the run: (`publish`) the tables that existed commit, then, when every
// change stands, the tables it made are put in place; else nothing of the
// run is kept.
int endRun(CODE4* code, bool publish)
{
    tables::Status result = code->runFailure;
    for (std::unique_ptr<tables::Table>& table : code->kept) {
        if (isMade(code, table->path())) continue;
        if (publish) {
            const tables::Status closed = table->close();
            if (result.isOk()) result = closed;
        } else {
            table->discard();
        }
        table.reset();
    }
    for (const auto& [target, temporary] : code->made) {
        if (publish && result.isOk()) result = publishMade(code, target, temporary);
        if (std::unique_ptr<tables::Table> table = takeKept(code, temporary)) {
            (void)table->close();
        }
        removeMade(temporary);
    }
    code->kept.clear();
    code->claims.clear();
    code->inRun = false;
    code->runFailure = tables::Status::ok();
    const int answer = report(code, result);
    code->made.clear();
    return answer;
}

}  // namespace detail

using detail::endRun;

void code4beginRun(CODE4* code)
{
    if (code != nullptr) code->inRun = true;
}

int code4endRun(CODE4* code)
{
    if (code == nullptr) return r4error;
    return endRun(code, true);
}

void code4abandonRun(CODE4* code)
{
    if (code != nullptr) (void)endRun(code, false);
}

}  // namespace xbase
