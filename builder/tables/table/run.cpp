// SPDX-License-Identifier: MIT
// A run: the tables it keeps open commit once at its end; a table it makes
// lives under a hidden temporary name until then (docs/storage_format.md,
// "A table made by a run").
#include "tables/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "tables/file_copy.h"

namespace tables {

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
    ::unlink(indexPathFor(temporary).c_str());
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The same failure told in other words.
Status retold(const Status& status, std::string message)
{
    using Code = Status::Code;
    switch (status.code()) {
        case Code::Ok:
            return status;
        case Code::NotFound:
            return Status::notFound(std::move(message));
        case Code::Corruption:
            return Status::corruption(std::move(message));
        case Code::IoError:
            return Status::ioError(std::move(message));
        case Code::InvalidArgument:
            return Status::invalidArgument(std::move(message));
        case Code::Locked:
            return Status::locked(std::move(message));
        case Code::Unsupported:
            return Status::unsupported(std::move(message));
        case Code::OutOfRange:
            return Status::outOfRange(std::move(message));
        case Code::AlreadyExists:
            return Status::alreadyExists(std::move(message));
    }
    return status;
}

Status existsAlready(const std::string& path)
{
    return Status::alreadyExists(path + ": exists already, left as it is");
}

}  // namespace

Run::Run(TableOptions options) : m_options(std::move(options)) {}

Run::~Run()
{
    (void)abandon();
}

// --- tables kept open ----------------------------------------------------------

Status Run::keep(std::unique_ptr<Table> table)
{
    const Status aside = table->setAside();
    if (aside.isOk()) {
        m_kept.push_back(std::move(table));
        return aside;
    }
    (void)table->close();  // its failure rolls its changes back
    fail(aside);
    return aside;
}

std::unique_ptr<Table> Run::take(const std::string& path)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if ((*it)->path() != path) continue;
        std::unique_ptr<Table> table = std::move(*it);
        m_kept.erase(it);
        return table;
    }
    return nullptr;
}

Result<std::unique_ptr<Table>> Run::open(const std::string& path)
{
    if (std::unique_ptr<Table> kept = take(path)) return kept;
    return Table::open(path, optionsFor(path));
}

Status Run::settle(const std::string& path)
{
    std::unique_ptr<Table> table = take(path);
    if (!table) return Status::ok();
    const Status closed = table->close();
    fail(closed);
    return closed;
}

void Run::fail(const Status& status)
{
    if (m_failure.isOk()) m_failure = status;
}

// --- tables made ---------------------------------------------------------------

std::string Run::resolve(const std::string& path) const
{
    const auto made = m_made.find(path);
    return made != m_made.end() ? made->second : path;
}

bool Run::isMade(const std::string& resolvedPath) const
{
    for (const auto& entry : m_made) {
        if (entry.second == resolvedPath) return true;
    }
    return false;
}

TableOptions Run::optionsFor(const std::string& resolvedPath) const
{
    TableOptions options = m_options;
    options.unpublished = isMade(resolvedPath);
    return options;
}

std::string Run::namedAsPublished(std::string text) const
{
    for (const auto& [target, temporary] : m_made) {
        replaceAll(text, indexPathFor(temporary), indexPathFor(target));
        replaceAll(text, temporary, target);
    }
    return text;
}

Status Run::makeTable(const std::string& source, const std::string& destination)
{
    if (isExistingPath(indexPathFor(destination)))
        return publishCopy(source, destination, m_options.syncMode);
    Result<CopySource> from = CopySource::open(source);
    if (!from.ok()) return from.status();
    const CopySource& in = from.value();
    if (m_made.count(destination) != 0) return existsAlready(destination);
    Result<std::unique_ptr<NewFileClaim>> claim = claimNewFile(destination, m_options.lockWait);
    if (!claim.ok()) return claim.status();
    if (isExistingPath(destination)) return existsAlready(destination);
    Result<std::string> copy = writeTemporaryBeside(
        destination, [&](const NewFile& out) { return in.copyTo(out); }, SyncMode::None);
    if (!copy.ok()) return copy.status();
    const Status same = in.sameBytesAs(copy.value());
    if (!same.isOk()) {
        ::unlink(copy.value().c_str());
        return same;
    }
    m_made[destination] = copy.value();
    m_claims.push_back(std::move(claim).value());
    return Status::ok();
}

Status Run::writeAhead()
{
    for (const std::unique_ptr<Table>& table : m_kept) {
        if (!isMade(table->path())) continue;
        const Status written = table->writeAhead();
        if (written.isOk()) continue;
        fail(written);
        return retold(written, namedAsPublished(written.message()));
    }
    return Status::ok();
}

// --- the end -------------------------------------------------------------------

Status Run::end()
{
    return finish(true);
}

Status Run::abandon()
{
    return finish(false);
}

Status Run::finish(bool keepChanges)
{
    Status result = commitFound(keepChanges);
    for (const auto& [target, temporary] : m_made) {
        if (keepChanges && result.isOk()) result = publishMade(target, temporary);
        // A table made in vain is thrown away with its files: nothing of it is stored.
        if (std::unique_ptr<Table> table = take(temporary)) table->discard();
        removeMade(temporary);
    }
    m_kept.clear();
    m_claims.clear();
    m_failure = Status::ok();
    result = retold(result, namedAsPublished(result.message()));
    m_made.clear();
    return result;
}

// The tables the run found commit one after the other while nothing failed;
// after a failure the rest keep nothing.
Status Run::commitFound(bool keepChanges)
{
    Status result = m_failure;
    std::vector<std::unique_ptr<Table>> made;
    for (std::unique_ptr<Table>& table : m_kept) {
        if (isMade(table->path())) {
            made.push_back(std::move(table));
        } else if (keepChanges && result.isOk()) {
            result = table->close();
        } else {
            table->discard();
        }
    }
    m_kept = std::move(made);
    return result;
}

// Puts a table the run made in place: its pages written, then both files
// synced and named, the table first (a table whose index is missing gets a
// new one from the next run; an index without its table would be worse).
// The table stays locked until its names are given.
Status Run::publishMade(const std::string& target, const std::string& temporary)
{
    std::unique_ptr<Table> table = take(temporary);
    if (!table) {
        Result<std::unique_ptr<Table>> opened = Table::open(temporary, optionsFor(temporary));
        if (!opened.ok()) return opened.status();
        table = std::move(opened).value();
    }
    Status done = table->commit();
    if (done.isOk()) {
        std::vector<Publication> files{{temporary, target}};
        if (table->hasIndex()) files.push_back({table->indexPath(), indexPathFor(target)});
        done = publishTemporaries(files, m_options.syncMode);
    }
    const Status closed = table->close();
    return done.isOk() ? closed : done;
}

}  // namespace tables
