// SPDX-License-Identifier: MIT
// Every save of the viewer on a place where the write fails: the user is told
// which file and the system's reason, a file already there keeps its bytes, a
// new one does not appear, and no temporary is left beside it. The places: a file size limit
// (EFBIG, as any user can set it), a full disk (a small tmpfs, which needs the right to mount),
// /dev/full (through a link with the file's name, so that each save takes it for its kind of file),
// and a folder that cannot be written.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "rate_view_window.h"
#include "testing/fake_dialogs.h"
#include "testing/open_and_wait.h"
#include "testing/rate_table_build.h"
#include "testing/temp_folder.h"

using namespace vessa;

namespace {

const testing::RateFiles kRateFiles = {
    {"USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,205\n1,1,,,10.5,11\n2,2,,,12.25,0\n5,5,,,30,31.5\n"},
};
const QByteArray kOldBytes = "an older file that keeps its bytes when a save fails\n";

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder with a tmpfs of its own mounted on it, unmounted when it goes.
class ScratchMount {
public:
    explicit ScratchMount(const QString& folder) : m_folder(folder.toLocal8Bit())
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k") == 0) {
            m_mounted = true;
        } else {
            failure = QStringLiteral("cannot mount a tmpfs here: %1").arg(systemReason(errno));
        }
    }
    ~ScratchMount()
    {
        if (m_mounted) ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool makeReadOnly()
    {
        if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            return true;
        failure = QStringLiteral("cannot remount the tmpfs read-only: %1").arg(systemReason(errno));
        return false;
    }

    QString failure;  // why the mount could not be made

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Writes a file until the disk is full.
bool fill(const QString& path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    return filler.error() != QFileDevice::NoError;
}

// Files no larger than `limit` bytes for this process, as `ulimit -f` sets it;
// a write past it fails with EFBIG rather than stopping the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_before;
        lowered.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_before{};
    sighandler_t m_oldHandler = SIG_DFL;
    bool m_set = false;
};

}  // namespace

class RateViewFailedSaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saveThatFailsSaysWhyAndKeepsTheOldFile_data();
    void saveThatFailsSaysWhyAndKeepsTheOldFile();

private:
    testing::TempFolder m_tableFolder;
    testing::TempFolder m_appFolder;
};

void RateViewFailedSaveTest::initTestCase()
{
    QVERIFY(testing::buildRateTable(m_tableFolder, m_appFolder, kRateFiles));
}

void RateViewFailedSaveTest::saveThatFailsSaysWhyAndKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("action");  // the menu command
    QTest::addColumn<QString>("name");    // the file it is asked to write
    const char* places[] = {"file size limit", "new file past a file size limit", "full disk",
                            "/dev/full", "read-only folder"};
    const std::pair<const char*, const char*> saves[] = {{"export", "card.csv"},
                                                         {"exportPdf", "card.pdf"},
                                                         {"saveChart", "chart.png"},
                                                         {"saveChart", "chart.svg"}};
    for (const char* place : places) {
        for (const auto& [action, name] : saves)
            QTest::addRow("%s, %s", place, name) << place << action << name;
    }
}

void RateViewFailedSaveTest::saveThatFailsSaysWhyAndKeepsTheOldFile()
{
    QFETCH(QString, place);
    QFETCH(QString, action);
    QFETCH(QString, name);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QSettings settings(temp.filePath(QStringLiteral("view.ini")), QSettings::IniFormat);
    testing::FakeDialogs dialogs;
    RateViewWindow window(dialogs, settings);
    window.show();
    QVERIFY(testing::openAndWait(window, QString::fromStdString(m_tableFolder.file("vessa.dbf"))));

    const QString folder = temp.filePath(QStringLiteral("target"));
    QString target = folder + QLatin1Char('/') + name;
    QString reason;
    std::unique_ptr<ScratchMount> mount;
    const bool asRoot = ::geteuid() == 0;
    if (place == QLatin1String("full disk") ||
        (place == QLatin1String("read-only folder") && asRoot)) {
        // Root writes in any folder whatever its permissions: a read-only file system stops it.
        mount = std::make_unique<ScratchMount>(folder);
        if (!mount->failure.isEmpty()) QSKIP(qPrintable(mount->failure));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    const bool sizeLimit = place.contains(QLatin1String("file size limit"));
    const bool fileBefore = !place.startsWith(QLatin1String("new file"));
    if (fileBefore) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kOldBytes) == kOldBytes.size());
    }
    if (sizeLimit) {
        reason = systemReason(EFBIG);
    } else if (place == QLatin1String("full disk")) {
        QVERIFY(fill(folder + QStringLiteral("/filler")));
        reason = systemReason(ENOSPC);
    } else if (place == QLatin1String("/dev/full")) {
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), target));
        reason = systemReason(ENOSPC);
    } else if (asRoot) {
        QVERIFY2(mount->makeReadOnly(), qPrintable(mount->failure));
        reason = systemReason(EROFS);
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        reason = systemReason(EACCES);
    }
    const QStringList before =
        QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::System);

    dialogs.saveAnswer = target;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit) {
            limit = std::make_unique<FileSizeLimit>(16);
            QVERIFY(limit->set());
        }
        auto* command = window.findChild<QAction*>(action);
        QVERIFY(command && command->isEnabled());
        command->trigger();
    }

    QCOMPARE(dialogs.errors.size(), 1);
    QCOMPARE(dialogs.errors[0], QStringLiteral("Cannot write %1: %2").arg(target, reason));
    QVERIFY(dialogs.messages.isEmpty());
    if (place == QLatin1String("/dev/full")) {
        // Still the link to the device: nothing was put in its place.
        QCOMPARE(QFileInfo(target).symLinkTarget(), QStringLiteral("/dev/full"));
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    } else if (!fileBefore) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), kOldBytes);
    }
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::System), before);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(RateViewFailedSaveTest)
#include "rate_view_failed_save_test.moc"
