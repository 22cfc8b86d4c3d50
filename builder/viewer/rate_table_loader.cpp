// SPDX-License-Identifier: MIT
#include "rate_table_loader.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>

namespace vessa {

namespace {

RateTableLoader::Outcome readIndex(QPromise<RateTableLoader::Outcome>& promise,
                                   const RateTableLoader::Indexer& indexer, const std::string& path,
                                   const tables::TableOptions& options)
{
    promise.setProgressRange(0, 100);
    const IndexProgress progress = [&promise](uint32_t read, uint32_t total) {
        promise.setProgressValue(total == 0 ? 100 : static_cast<int>(uint64_t(read) * 100 / total));
        return !promise.isCanceled();
    };
    auto indexed = indexer(path, options, progress);
    if (!indexed.ok()) return {nullptr, QString::fromStdString(indexed.status().message())};
    return {std::make_shared<const RateTableIndex>(std::move(indexed).value()), QString()};
}

// A large table is read in stretches side by side, on up to this many of
// the machine's threads: more wait on memory rather than read faster.
constexpr int kMostReadingThreads = 4;

tables::Result<RateTableIndex> readSideBySide(const std::string& dbfPath,
                                              tables::TableOptions options,
                                              const IndexProgress& progress)
{
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMostReadingThreads);
    return indexRateTable(dbfPath, std::move(options), progress, static_cast<unsigned>(threads));
}

// A read stopped while it waits for a table's lock keeps its thread for that
// moment; the reads after it do not wait for it.
class ReadingThreads : public QThreadPool {
public:
    ReadingThreads() { setMaxThreadCount(8); }
};

}  // namespace

RateTableLoader::RateTableLoader(QObject* parent) : QObject(parent), m_indexer(readSideBySide) {}

RateTableLoader::~RateTableLoader()
{
    abandon();
}

void RateTableLoader::setIndexer(Indexer indexer)
{
    m_indexer = std::move(indexer);
}

void RateTableLoader::load(const QString& path, const tables::TableOptions& options)
{
    abandon();
    m_path = path;
    m_watcher = new QFutureWatcher<Outcome>(this);
    QFutureWatcher<Outcome>* watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, &RateTableLoader::progressed);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finish(watcher); });
    // The worker holds its own copies: nothing of the loader, which may go first.
    watcher->setFuture(QtConcurrent::run(
        &readingThreads(),
        [indexer = m_indexer, file = path.toStdString(), options](QPromise<Outcome>& promise) {
            Outcome outcome = readIndex(promise, indexer, file, options);
            if (!promise.isCanceled()) promise.addResult(std::move(outcome));
        }));
}

QThreadPool& RateTableLoader::readingThreads()
{
    static ReadingThreads threads;
    return threads;
}

void RateTableLoader::abandon()
{
    if (m_watcher == nullptr) return;
    QFutureWatcher<Outcome>* watcher = m_watcher;
    m_watcher = nullptr;
    m_path.clear();
    watcher->disconnect(this);
    watcher->cancel();
    watcher->deleteLater();
}

void RateTableLoader::finish(QFutureWatcher<Outcome>* watcher)
{
    if (watcher != m_watcher) return;
    const QString path = m_path;
    m_watcher = nullptr;
    m_path.clear();
    watcher->deleteLater();
    if (watcher->future().isCanceled()) return;
    const Outcome outcome = watcher->future().result();
    if (outcome.index)
        emit loaded(path, outcome.index);
    else
        emit failed(path, outcome.failure);
}

}  // namespace vessa
