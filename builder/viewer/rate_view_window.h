// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QString>

#include "dialogs.h"
#include "readback/rate_card.h"
#include "readback/rate_table_reader.h"

class QAction;
class QChart;
class QLabel;
class QMenu;
class QSettings;
class QTableView;

namespace vessa {

class ChoiceBar;
class RateCardModel;
struct PrintedCard;

// VessaView's window: a rate table opened read-only, the rate card picked in
// the choice bar shown as a grid (weights down, zones across), and a chart of
// rate against weight for the zones selected in the grid. Modal boxes go
// through `dialogs`; the last folder and choice and the tables opened lately
// are kept in `settings`.
class RateViewWindow : public QMainWindow {
public:
    RateViewWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent = nullptr);
    ~RateViewWindow() override;

    // Reads the table and offers its rate cards. When it cannot be read, shows
    // the table's reason, keeps what was shown and answers false.
    bool openTable(const QString& path);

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

private:
    void createActions();
    void createControls();
    void showCard(const RateChoice& choice);
    void setCard(RateCard card);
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
    RateTableContents m_contents;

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
    QLabel* m_status = nullptr;  // the table's size and the card's
};

}  // namespace vessa
