// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "readback/rate_table_index.h"

template <typename T>
class QFutureWatcher;
class QThreadPool;

namespace vessa {

// Reads rate tables' indexes on a worker thread, so that the window that
// asks stays responsive. One read counts at a time: a table asked for while
// another is read replaces it, and the read replaced is stopped and its
// result dropped; so is a read in progress when the loader goes.
class RateTableLoader : public QObject {
    Q_OBJECT

public:
    // What reads a table's index: indexRateTable on a few threads, unless
    // replaced, as tests do to hold a read.
    using Indexer = std::function<tables::Result<RateTableIndex>(
        const std::string& dbfPath, tables::TableOptions options, const IndexProgress& progress)>;
    // What a worker hands back: the index, or why there is none.
    struct Outcome {
        std::shared_ptr<const RateTableIndex> index;
        QString failure;
    };

    explicit RateTableLoader(QObject* parent = nullptr);
    ~RateTableLoader() override;

    void setIndexer(Indexer indexer);
    // Starts reading the table at `path`; answers at once.
    void load(const QString& path, const tables::TableOptions& options);
    bool isLoading() const { return m_watcher != nullptr; }
    // The table being read; empty when none is.
    const QString& loadingPath() const { return m_path; }
    // The threads reads run on, apart from Qt's global pool: painting uses
    // that one, and waits for it when it is busy.
    static QThreadPool& readingThreads();

signals:
    // How far the read has come, 0 to 100.
    void progressed(int percent);
    void loaded(const QString& path, std::shared_ptr<const vessa::RateTableIndex> index);
    // `reason` names the table and says why it could not be read.
    void failed(const QString& path, const QString& reason);

private:
    // Stops the read in progress, if any; its result goes nowhere.
    void abandon();
    void finish(QFutureWatcher<Outcome>* watcher);

    Indexer m_indexer;
    QFutureWatcher<Outcome>* m_watcher = nullptr;  // the read that counts
    QString m_path;
};

}  // namespace vessa
