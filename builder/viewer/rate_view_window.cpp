// SPDX-License-Identifier: MIT
#include "viewer/rate_view_window.h"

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
#include <QSaveFile>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "core/rate_card_text.h"
#include "core/rate_choices.h"
#include "viewer/choice_bar.h"
#include "viewer/rate_card_model.h"
#include "viewer/rate_chart.h"
#include "viewer/view_settings.h"

namespace vessa {

namespace {

// The rows and the columns that selected cells lie in, each ascending.
struct SelectionSpan {
    std::vector<size_t> rows;
    std::vector<size_t> columns;
};

SelectionSpan spanOf(const QModelIndexList& selected)
{
    SelectionSpan span;
    for (const QModelIndex& index : selected) {
        span.rows.push_back(static_cast<size_t>(index.row()));
        span.columns.push_back(static_cast<size_t>(index.column()));
    }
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

}  // namespace

RateViewWindow::RateViewWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_settings(settings)
{
    setWindowTitle(QApplication::applicationName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/vessaview.svg")));
    createActions();
    createControls();
    resize(1100, 650);
}

RateViewWindow::~RateViewWindow() = default;

void RateViewWindow::createActions()
{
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
    auto* quit = new QAction(tr("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    m_copy->setEnabled(false);
    m_export->setEnabled(false);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({open, m_export});
    file->addSeparator();
    file->addAction(quit);
    menuBar()->addMenu(tr("&Edit"))->addAction(m_copy);
    QToolBar* tools = addToolBar(tr("Commands"));
    tools->setObjectName(QStringLiteral("commands"));
    tools->setMovable(false);
    tools->addActions({open, m_copy, m_export});
}

void RateViewWindow::createControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_choiceBar = new ChoiceBar(central);
    connect(m_choiceBar, &ChoiceBar::choiceChanged, this, &RateViewWindow::showCard);
    layout->addWidget(m_choiceBar);

    auto* splitter = new QSplitter(Qt::Horizontal, central);
    m_model = new RateCardModel(this);
    m_grid = new QTableView(splitter);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(72);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The chart follows the zones the user selects; the copy, the cells.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RateViewWindow::plotSelectedZones);

    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    auto* chartView = new QChartView(m_chart, splitter);
    chartView->setObjectName(QStringLiteral("chart"));
    chartView->setRenderHint(QPainter::Antialiasing);
    splitter->addWidget(m_grid);
    splitter->addWidget(chartView);
    splitter->setSizes({560, 540});
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    plotSelectedZones();
}

bool RateViewWindow::openTable(const QString& path)
{
    tables::TableOptions options;
    options.readOnly = true;
    // A builder that holds the table is waited for a moment, not refused at once.
    options.lockWait.limit = std::chrono::seconds(2);
    auto read = readRateTable(path.toStdString(), options);
    if (!read.ok()) {
        m_dialogs.showError(this, QString::fromStdString(read.status().message()));
        return false;
    }
    m_contents = std::move(read).value();
    m_tablePath = path;
    saveLastFolder(m_settings, QFileInfo(path).absolutePath());
    setWindowTitle(QStringLiteral("%1 - %2").arg(QDir::toNativeSeparators(path),
                                                 QApplication::applicationName()));
    // A table without rates offers no choice, so nothing would replace the last card.
    setCard({});
    m_choiceBar->offer(RateChoices(m_contents), lastChoice(m_settings));
    return true;
}

void RateViewWindow::openClicked()
{
    FileDialogSettings dialog;
    dialog.initialDir = lastFolder(m_settings);
    if (dialog.initialDir.isEmpty()) dialog.initialDir = QDir::homePath();
    dialog.filter = tr("dBASE tables|*.dbf|All files|*");
    if (const std::optional<QString> path = m_dialogs.openFile(this, dialog)) openTable(*path);
}

void RateViewWindow::showCard(const RateChoice& choice)
{
    setCard(makeRateCard(m_contents, choice));
    saveLastChoice(m_settings, choice);
}

void RateViewWindow::setCard(RateCard card)
{
    m_model->setCard(std::move(card));
    const bool anyRate = m_model->rowCount() > 0;
    QString status = tr("%n records", nullptr, static_cast<int>(m_contents.records.size()));
    if (anyRate) {
        status += tr("; this card: %1 weights by %2 zones")
                      .arg(m_model->rowCount())
                      .arg(m_model->columnCount());
    }
    m_status->setText(status);
    m_copy->setEnabled(anyRate);
    m_export->setEnabled(anyRate);
    plotSelectedZones();
}

void RateViewWindow::plotSelectedZones()
{
    const std::vector<size_t> columns = spanOf(m_grid->selectionModel()->selectedIndexes()).columns;
    const std::optional<RateChoice> choice = m_choiceBar->choice();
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
    if (selected.isEmpty()) {
        text = rateCardText(card, '\t');
    } else {
        const SelectionSpan span = spanOf(selected);
        text = rateCardText(card, span.rows, span.columns, '\t');
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void RateViewWindow::exportCsv()
{
    FileDialogSettings dialog;
    dialog.initialDir = QFileInfo(m_tablePath).absolutePath();
    dialog.filter = tr("CSV files|*.csv|All files|*");
    const std::optional<QString> path = m_dialogs.saveFile(this, dialog);
    if (!path) return;
    // The file appears whole or not at all: QSaveFile writes beside it and renames.
    QSaveFile file(*path);
    const QByteArray text = QByteArray::fromStdString(rateCardText(m_model->card(), ','));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_dialogs.showError(
            this,
            tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(*path), file.errorString()));
    }
}

}  // namespace vessa
