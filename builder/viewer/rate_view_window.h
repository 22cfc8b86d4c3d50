// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "dialogs.h"
#include "rate_table_loader.h"
#include "readback/rate_card.h"
#include "readback/rate_table_index.h"

class QAction;
class QChart;
class QLabel;
class QMenu;
class QProgressBar;
class QSettings;
class QTableView;

namespace vessa {

class ChoiceBar;
class RateCardModel;
struct PrintedCard;

// VessaView's window: a rate table opened read-only, the rate card picked in
// the choice bar shown as a grid (weights down, zones across), and a chart of
// rate against weight for the zones selected in the grid. The window holds
// the table's index, not its records: a card's rates are read when it is
// picked. Modal boxes go through `dialogs`; the last folder and choice and
// the tables opened lately are kept in `settings`.
class RateViewWindow : public QMainWindow {
    Q_OBJECT

public:
    RateViewWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent = nullptr);
    ~RateViewWindow() override;

    // Reads the table on a worker thread, its progress shown in the status
    // bar, and then offers its rate cards; what was shown stays meanwhile, and
    // when the table cannot be read, the table's reason is shown and it stays.
    // A table opened while another is read takes its place.
    void openTable(const QString& path);
    bool isLoading() const { return m_loader->isLoading(); }
    // What reads a table's index; for tests that hold a read.
    void setTableIndexer(RateTableLoader::Indexer indexer);

    // The commands, as the menus call them.
    void openClicked();
    // The selected cells (the rows and zones the selection spans), or the
    // whole card when nothing is selected, as tab-separated text.
    void copySelection();
    void exportCsv();
    // The selected cells (the rows and zones the selection spans), or the
    // whole card when nothing is selected, under a heading that names the
    // table, the choice and the table's last update; with the chart on a page
    // of its own when that is chosen.
    void printCard();
    void exportPdf();
    // The chart as shown, as PNG or SVG by the name chosen.
    void saveChart();

signals:
    // A table asked for with openTable() was read and its cards offered
    // (true), or could not be read (false). A read replaced gives none.
    void openFinished(const QString& path, bool opened);

private:
    void createActions();
    void createControls();
    void showTable(const QString& path, std::shared_ptr<const RateTableIndex> index);
    void showOpenFailure(const QString& path, const QString& reason);
    void showProgress(int percent);
    void showCard(const RateChoice& choice);
    void setCard(RateCard card);
    // The table's size and the card's, or the read in progress.
    void showStatus();
    void plotSelectedZones();
    // What is printed and exported as PDF.
    PrintedCard printedCard() const;
    QString tableTitle() const;
    void showRecentTables();
    // Writes the file whole or not at all; a failure is shown with the file and
    // the system's reason, and answers false.
    bool writeFile(const QString& path, const QByteArray& bytes);

    Dialogs& m_dialogs;
    QSettings& m_settings;
    QString m_tablePath;
    std::shared_ptr<const RateTableIndex> m_index;  // of the table shown; none before one
    RateTableLoader* m_loader = nullptr;

    RateCardModel* m_model = nullptr;
    ChoiceBar* m_choiceBar = nullptr;
    QTableView* m_grid = nullptr;
    QChart* m_chart = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_export = nullptr;
    QAction* m_print = nullptr;
    QAction* m_exportPdf = nullptr;
    QAction* m_saveChart = nullptr;
    QAction* m_chartPage = nullptr;  // whether prints and PDFs add the chart
    QMenu* m_recent = nullptr;
    QLabel* m_status = nullptr;          // the table's size and the card's
    QProgressBar* m_progress = nullptr;  // shown while a table is read
};

}  // namespace vessa
