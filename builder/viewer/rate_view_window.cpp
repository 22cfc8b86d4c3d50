// SPDX-License-Identifier: MIT
#include "rate_view_window.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "chart_image.h"
#include "choice_bar.h"
#include "rate_card_model.h"
#include "rate_card_printing.h"
#include "rate_chart.h"
#include "readback/rate_card_read.h"
#include "readback/rate_card_text.h"
#include "readback/rate_choices.h"
#include "view_settings.h"
#include "whole_file_write.h"

namespace vessa {

namespace {

// The rows and the columns that selected cells lie in, each ascending.
struct SelectionSpan {
    // Positions in the grid's model, not weights: a card with weights 1, 2 and 5 has weight 5 at
    // row 2.
    std::vector<size_t> rows;
    std::vector<size_t> columns;
};

// Rows and columns are gathered apart, so the result stands for each listed row crossed with each
// listed column. Cells (0,0) and (2,1) give rows {0, 2} and columns {0, 1}, which takes in (0,1)
// and (2,0) as well, but not row 1. An empty selection gives two empty lists.
SelectionSpan spanOf(const QModelIndexList& selected)
{
    SelectionSpan span;
    for (const QModelIndex& index : selected) {
        span.rows.push_back(static_cast<size_t>(index.row()));
        span.columns.push_back(static_cast<size_t>(index.column()));
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first. Three cells
    // selected in column 1 push 1 three times, and one is left.
    for (std::vector<size_t>* list : {&span.rows, &span.columns}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return span;
}

QString weightTitle(bool pounds)
{
    return pounds ? QObject::tr("Weight (lb)") : QObject::tr("Weight (kg)");
}

// Spells out 0 to count - 1, so that a whole card can be passed in the same form as a selection: 3
// gives {0, 1, 2} and 0 gives an empty list. The count must not be negative, since the cast to
// size_t would make it huge.
std::vector<size_t> allOf(int count)
{
    std::vector<size_t> all(static_cast<size_t>(count));
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

// Month and day are padded to two digits and the year to four: year 2024, month 3, day 7 reads
// 2024-03-07.
QString dateText(const tables::TableDate& date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year, date.month, date.day);
}

// A table opened waits a moment for a builder that holds it rather than
// being refused at once; its worker waits, not the window. A card is read on
// the window's thread, which does not wait: a builder that holds the table
// mostly changes it, and the card is refused then anyway.
tables::TableOptions readerOptions(std::chrono::milliseconds lockWait)
{
    tables::TableOptions options;
    options.readOnly = true;
    options.lockWait.limit = lockWait;
    return options;
}
// Used for opening a table; showCard() passes an empty duration instead, which is a wait of zero.
constexpr std::chrono::milliseconds kOpenLockWait = std::chrono::seconds(2);

}  // namespace

RateViewWindow::RateViewWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(dialogs),
      m_settings(settings),
      m_loader(new RateTableLoader(this))
{
    setWindowTitle(QApplication::applicationName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/vessaview.svg")));
    createActions();
    createControls();
    // The loader's handlers use the progress bar, the status label and the choice bar, so they are
    // connected after createControls() has made them. No load starts before openTable(), so no
    // signal is missed here.
    connect(m_loader, &RateTableLoader::progressed, this, &RateViewWindow::showProgress);
    connect(m_loader, &RateTableLoader::loaded, this, &RateViewWindow::showTable);
    connect(m_loader, &RateTableLoader::failed, this, &RateViewWindow::showOpenFailure);
    resize(1100, 650);
}

// The actions and widgets are raw pointers that belong to their Qt parents, so nothing is deleted
// by hand.
RateViewWindow::~RateViewWindow() = default;

// Makes the commands first and then places them in the menus and the tool bar. The object names
// matter: the tests find the actions by them.
void RateViewWindow::createActions()
{
    // Open and Quit stay local because nothing enables or disables them later; the window owns
    // them as their parent.
    auto* open =
        new QAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("&Open..."), this);
    open->setObjectName(QStringLiteral("open"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &RateViewWindow::openClicked);
    m_copy = new QAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setShortcut(QKeySequence::Copy);
    connect(m_copy, &QAction::triggered, this, &RateViewWindow::copySelection);
    m_export = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                           tr("&Export CSV..."), this);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setShortcut(QKeySequence(tr("Ctrl+E")));
    connect(m_export, &QAction::triggered, this, &RateViewWindow::exportCsv);
    m_print =
        new QAction(QIcon::fromTheme(QStringLiteral("document-print")), tr("&Print..."), this);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setShortcut(QKeySequence::Print);
    connect(m_print, &QAction::triggered, this, &RateViewWindow::printCard);
    m_exportPdf = new QAction(QIcon::fromTheme(QStringLiteral("application-pdf")),
                              tr("Export P&DF..."), this);
    m_exportPdf->setObjectName(QStringLiteral("exportPdf"));
    m_exportPdf->setShortcut(QKeySequence(tr("Ctrl+Shift+E")));
    connect(m_exportPdf, &QAction::triggered, this, &RateViewWindow::exportPdf);
    // Has no slot of its own: printedCard() reads the check mark when a print or a PDF is made.
    m_chartPage = new QAction(tr("C&hart on a Page of Its Own"), this);
    m_chartPage->setObjectName(QStringLiteral("chartPage"));
    m_chartPage->setCheckable(true);
    m_saveChart = new QAction(tr("Save C&hart..."), this);
    m_saveChart->setObjectName(QStringLiteral("saveChart"));
    connect(m_saveChart, &QAction::triggered, this, &RateViewWindow::saveChart);
    auto* quit = new QAction(tr("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // There is no card yet. setCard() switches these same five actions by whether the card has
    // rows, so a new command that needs a card belongs in both lists.
    for (QAction* needsCard : {m_copy, m_export, m_print, m_exportPdf, m_saveChart})
        needsCard->setEnabled(false);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(open);
    m_recent = file->addMenu(tr("Open &Recent"));
    m_recent->setObjectName(QStringLiteral("recent"));
    file->addSeparator();
    file->addActions({m_export, m_exportPdf, m_saveChart});
    file->addSeparator();
    file->addActions({m_print, m_chartPage});
    file->addSeparator();
    file->addAction(quit);
    menuBar()->addMenu(tr("&Edit"))->addAction(m_copy);
    QToolBar* tools = addToolBar(tr("Commands"));
    tools->setObjectName(QStringLiteral("commands"));
    tools->setMovable(false);
    tools->addActions({open, m_copy, m_export, m_print});
    // Needs m_recent, made above. It fills the menu at startup from the settings, and showTable()
    // calls it again after each table opened.
    showRecentTables();
}

// Rebuilds the menu from the settings instead of patching it. clear() deletes the old entries,
// which the menu owns, and their connections go with them.
void RateViewWindow::showRecentTables()
{
    m_recent->clear();
    const QStringList recent = recentTables(m_settings);
    for (const QString& path : recent) {
        QAction* entry = m_recent->addAction(QDir::toNativeSeparators(path));
        // The path is captured by value because the entry outlives the loop. The menu shows native
        // separators, while openTable() gets the path as it was stored.
        connect(entry, &QAction::triggered, this, [this, path] { openTable(path); });
    }
    m_recent->setEnabled(!recent.isEmpty());
}

void RateViewWindow::createControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_choiceBar = new ChoiceBar(central);
    // The one way a picked card reaches the grid: the bar emits the choice, showCard() reads the
    // card and setCard() shows it.
    connect(m_choiceBar, &ChoiceBar::choiceChanged, this, &RateViewWindow::showCard);
    layout->addWidget(m_choiceBar);

    auto* splitter = new QSplitter(Qt::Horizontal, central);
    m_model = new RateCardModel(this);
    m_grid = new QTableView(splitter);
    m_grid->setObjectName(QStringLiteral("grid"));
    // setModel() gives the view a new selection model, so it has to come before the connection
    // below. Another model set later would bring a selection model that does not redraw the chart.
    m_grid->setModel(m_model);
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(72);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The chart follows the zones the user selects; the copy, the cells.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RateViewWindow::plotSelectedZones);

    // Made without a parent; the QChartView below takes ownership of it, and m_chart remains a
    // plain pointer for drawing, saving and printing.
    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    auto* chartView = new QChartView(m_chart, splitter);
    chartView->setObjectName(QStringLiteral("chart"));
    chartView->setRenderHint(QPainter::Antialiasing);
    splitter->addWidget(m_grid);
    splitter->addWidget(chartView);
    // The sizes add up to 1100, the width the constructor gives the window. QSplitter shares out
    // the real width in their proportion.
    splitter->setSizes({560, 540});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
    // Comes last because it reads the grid's selection, the choice bar, the model and the chart.
    // With no rows and no selection it leaves the chart without a title.
    plotSelectedZones();
}

void RateViewWindow::openTable(const QString& path)
{
    // The load is started before showStatus() is called, because that shows the path being read
    // only while the loader reports a load. m_index, m_tablePath and the card are left alone until
    // showTable() gets the result.
    m_loader->load(path, readerOptions(kOpenLockWait));
    // Takes the bar back from the percentage an earlier read left on it.
    m_progress->setValue(0);
    m_progress->show();
    showStatus();
}

void RateViewWindow::setTableIndexer(RateTableLoader::Indexer indexer)
{
    m_loader->setIndexer(std::move(indexer));
}

// The percentage fits the bar's range of 0 to 100 set in createControls().
void RateViewWindow::showProgress(int percent)
{
    m_progress->setValue(percent);
}

// Takes over the table just read. The index and the path must both be in place before the choice
// bar is filled, because showCard() reads the card with the two together.
void RateViewWindow::showTable(const QString& path, std::shared_ptr<const RateTableIndex> index)
{
    m_progress->hide();
    m_index = std::move(index);
    m_tablePath = path;
    saveLastFolder(m_settings, QFileInfo(path).absolutePath());
    // Stored as an absolute path, so the entry still finds the table when the program is started
    // from another folder.
    addRecentTable(m_settings, QFileInfo(path).absoluteFilePath());
    showRecentTables();
    setWindowTitle(QStringLiteral("%1 - %2").arg(QDir::toNativeSeparators(path),
                                                 QApplication::applicationName()));
    // A table without rates offers no choice, so nothing would replace the last card.
    setCard({});
    // Comes after the grid is emptied, since the card for the offered choice arrives through
    // choiceChanged and showCard() and would otherwise be wiped. openFinished follows, so its
    // listeners find the cards offered.
    m_choiceBar->offer(RateChoices(*m_index), lastChoice(m_settings));
    emit openFinished(path, true);
}

void RateViewWindow::showOpenFailure(const QString& path, const QString& reason)
{
    // The bar and the status text are put right before the error box, which is modal and would
    // otherwise stand over a window that still seems to be reading. openFinished is sent once the
    // box is closed.
    m_progress->hide();
    showStatus();
    m_dialogs.showError(this, reason);
    emit openFinished(path, false);
}

void RateViewWindow::openClicked()
{
    FileDialogSettings dialog;
    dialog.initialDir = lastFolder(m_settings);
    // No folder is remembered before a first table has been read, so the dialog starts in the home
    // folder.
    if (dialog.initialDir.isEmpty()) dialog.initialDir = QDir::homePath();
    dialog.filter = tr("dBASE tables|*.dbf|All files|*");
    // A cancelled dialog answers no path and nothing changes. The folder chosen is saved by
    // showTable(), so a table that fails to open does not change it.
    if (const std::optional<QString> path = m_dialogs.openFile(this, dialog)) openTable(*path);
}

// Needs m_index. That holds because the choice bar gets its choices in showTable(), after the
// index is set.
void RateViewWindow::showCard(const RateChoice& choice)
{
    // Kept even when its card cannot be read: the table opened again shows it.
    saveLastChoice(m_settings, choice);
    // The empty duration means no wait for a lock, as this runs on the window's thread.
    auto card = readRateCard(m_tablePath.toStdString(), readerOptions({}), *m_index, choice);
    if (!card.ok()) {
        m_dialogs.showError(this, QString::fromStdString(card.status().message()));
        return;
    }
    setCard(std::move(card).value());
}

// Both a picked card and the empty one pass through here, which keeps the commands, the status
// text and the chart in step with the model.
void RateViewWindow::setCard(RateCard card)
{
    m_model->setCard(std::move(card));
    const bool anyRate = m_model->rowCount() > 0;
    for (QAction* needsCard : {m_copy, m_export, m_print, m_exportPdf, m_saveChart})
        needsCard->setEnabled(anyRate);
    showStatus();
    // Called outright, because Qt clears the selection without emitting selectionChanged when a
    // model is reset, and the chart would keep the old card's lines.
    plotSelectedZones();
}

// A read in progress goes first, then the empty window, then the table's size. A card of 3 rows
// and 2 columns adds "; this card: 3 weights by 2 zones".
void RateViewWindow::showStatus()
{
    if (m_loader->isLoading()) {
        m_status->setText(
            tr("Reading %1...").arg(QDir::toNativeSeparators(m_loader->loadingPath())));
        return;
    }
    if (!m_index) {
        m_status->clear();
        return;
    }
    QString status = tr("%n records", nullptr, static_cast<int>(m_index->records));
    if (m_model->rowCount() > 0) {
        status += tr("; this card: %1 weights by %2 zones")
                      .arg(m_model->rowCount())
                      .arg(m_model->columnCount());
    }
    m_status->setText(status);
}

void RateViewWindow::plotSelectedZones()
{
    // One selected cell is enough to draw its whole zone. The columns come sorted, so the lines
    // follow the grid's order and not the order of the clicks.
    const std::vector<size_t> columns = spanOf(m_grid->selectionModel()->selectedIndexes()).columns;
    const std::optional<RateChoice> choice = m_choiceBar->choice();
    // Without a choice the axis falls back to pounds; printedCard() does the same, so the two
    // titles agree.
    plotZones(*m_chart, m_model->card(), columns, weightTitle(!choice || choice->pounds));
    m_chart->setTitle(columns.empty() && m_model->rowCount() > 0
                          ? tr("Select zones in the grid to draw their rates")
                          : QString());
}

void RateViewWindow::copySelection()
{
    const RateCard& card = m_model->card();
    const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    std::string text;
    // An empty selection would give an empty span, so it is tested first and the overload for the
    // whole card is used.
    if (selected.isEmpty()) {
        text = rateCardText(card, '\t');
    } else {
        const SelectionSpan span = spanOf(selected);
        text = rateCardText(card, span.rows, span.columns, '\t');
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// Writes the whole card whatever is selected, unlike copying and printing. The dialog starts in
// the table's own folder.
void RateViewWindow::exportCsv()
{
    FileDialogSettings dialog;
    dialog.initialDir = QFileInfo(m_tablePath).absolutePath();
    dialog.filter = tr("CSV files|*.csv|All files|*");
    const std::optional<QString> path = m_dialogs.saveFile(this, dialog);
    if (!path) return;
    writeFile(*path, QByteArray::fromStdString(rateCardText(m_model->card(), ',')));
}

// Names the PDF and the SVG: the file name, then the captions joined by spaces, as in "vessa.dbf:
// USA pounds LUN SGL".
QString RateViewWindow::tableTitle() const
{
    const QStringList shown = m_choiceBar->shownCaptions();
    return tr("%1: %2").arg(QFileInfo(m_tablePath).fileName(), shown.join(QLatin1Char(' ')));
}

// Gathers what the printer and the PDF share. The result points at the live model and chart
// instead of copying them, so it has to be used while the window lives and before another card is
// set.
PrintedCard RateViewWindow::printedCard() const
{
    PrintedCard printed;
    const QStringList shown = m_choiceBar->shownCaptions();
    // The captions are taken by position as country, unit, service and rate kind, so the choice
    // bar must give at least four in that order.
    printed.heading = {
        QDir::toNativeSeparators(m_tablePath),
        tr("Country: %1    Unit: %2    Service: %3    Rate kind: %4")
            .arg(shown[0], shown[1], shown[2], shown[3]),
        tr("Last update: %1").arg(dateText(m_index ? m_index->lastUpdate : tables::TableDate{}))};
    const std::optional<RateChoice> choice = m_choiceBar->choice();
    printed.weightTitle = weightTitle(!choice || choice->pounds);
    printed.grid = m_model;
    const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        printed.rows = allOf(m_model->rowCount());
        printed.columns = allOf(m_model->columnCount());
    } else {
        SelectionSpan span = spanOf(selected);
        printed.rows = std::move(span.rows);
        printed.columns = std::move(span.columns);
    }
    // Left unset when the action is not checked. The function captures the chart's pointer alone,
    // not the window.
    if (m_chartPage->isChecked()) {
        QChart* chart = m_chart;
        printed.chart = [chart](QPainter& painter, const QRectF& target) {
            drawChart(*chart, painter, target);
        };
    }
    return printed;
}

void RateViewWindow::printCard()
{
    const PrintedCard printed = printedCard();
    bool refused = false;
    // The preview may ask for the pages more than once, so one refusal is remembered.
    // paintRateCard() stands before the || on purpose: the other way round, a first refusal would
    // skip the painting from then on.
    m_dialogs.printPreview(
        this, [&](QPrinter& printer) { refused = !paintRateCard(printer, printed) || refused; });
    // Told after the preview has closed, and once however often the printer refused.
    if (refused) {
        m_dialogs.showError(this, tr("Cannot print %1: the printer took no pages")
                                      .arg(QDir::toNativeSeparators(m_tablePath)));
    }
}

void RateViewWindow::exportPdf()
{
    FileDialogSettings dialog;
    dialog.initialDir = QFileInfo(m_tablePath).absolutePath();
    dialog.filter = tr("PDF files|*.pdf|All files|*");
    const std::optional<QString> path = m_dialogs.saveFile(this, dialog);
    if (!path) return;
    // The document is made in memory before the file is touched, so a failure here leaves a file
    // of that name as it was.
    const QByteArray pdf = rateCardPdf(printedCard(), tableTitle());
    if (pdf.isEmpty()) {
        m_dialogs.showError(this, tr("Cannot write %1: %2")
                                      .arg(QDir::toNativeSeparators(*path),
                                           tr("the PDF document could not be made")));
        return;
    }
    writeFile(*path, pdf);
}

void RateViewWindow::saveChart()
{
    FileDialogSettings dialog;
    dialog.initialDir = QFileInfo(m_tablePath).absolutePath();
    dialog.filter = tr("PNG images|*.png|SVG drawings|*.svg");
    const std::optional<QString> path = m_dialogs.saveFile(this, dialog);
    if (!path) return;
    // The name decides the format, not the filter picked: "Card.PNG" gives "png". A name without a
    // suffix ends in the error below.
    const QString suffix = QFileInfo(*path).suffix().toLower();
    QByteArray image;
    if (suffix == QLatin1String("png")) {
        image = chartPng(*m_chart);
    } else if (suffix == QLatin1String("svg")) {
        image = chartSvg(*m_chart, tableTitle());
    } else {
        m_dialogs.showError(this, tr("Cannot write %1: %2")
                                      .arg(QDir::toNativeSeparators(*path),
                                           tr("a chart is saved as .png or .svg")));
        return;
    }
    // Either format reports a failed drawing by empty bytes, so nothing is written then.
    if (image.isEmpty()) {
        m_dialogs.showError(
            this, tr("Cannot write %1: %2")
                      .arg(QDir::toNativeSeparators(*path), tr("the chart could not be drawn")));
        return;
    }
    writeFile(*path, image);
}

bool RateViewWindow::writeFile(const QString& path, const QByteArray& bytes)
{
    // A value here is the reason for the failure; no value means the file was written.
    if (const std::optional<QString> failure = writeWholeFile(path, bytes)) {
        // Both texts go into one arg() call, so a "%2" inside the path is not taken for the place
        // of the reason.
        m_dialogs.showError(
            this, tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), *failure));
        return false;
    }
    return true;
}

}  // namespace vessa
