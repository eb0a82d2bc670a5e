// SPDX-License-Identifier: GPL-3.0-or-later
// drevalon-stores --backup, --verify and --restore, run as the real tool over
// real stores (an SQLite pair, or the database on the server named by
// DREVALON_TEST_PG): a backup taken while another connection writes, the
// refusals, the rotation, and SIGKILL at seeded moments of a backup and of a
// restore. DREVALON_BACKUP_KILL_ROUNDS sets the kill rounds (12 by default),
// DREVALON_KILL_SEED the first seed.

#include "data/datasets/LocalEngine.h"
#include "data/datasets/TADOConnection.h"
#include "tests/support/BackupKit.h"
#include "tests/support/StoreTool.h"
#include "tests/support/TestStores.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using StoreTool::Run;
using StoreTool::storeArguments;
using StoreTool::tool;
using StoreTool::useNamedCopy;
using namespace BackupKit;

namespace {

const QRegularExpression backupName(QStringLiteral("^drevalon-\\d{8}-\\d{6}(-\\d+)?\\.backup$"));

// Every file in dir with its content, so a refused run is seen to change nothing.
QMap<QString, QByteArray> filesOf(const QString &dir) {
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(dir).filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

bool integral(const QString &sqliteFile) {
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("pragma integrity_check")) && q.next() &&
             q.value(0).toString() == QLatin1String("ok");
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool storesIntegral(const TestStores &stores) {
    return integral(stores.carTablePath()) && (TestStores::onServer() || integral(stores.databasePath()));
}

void patch(const QString &path, const std::function<void(QByteArray &)> &change) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    change(bytes);
    QVERIFY(file.resize(0));
    file.seek(0);
    QCOMPARE(file.write(bytes), bytes.size());
}

// Statements run on one connection to the file, in order.
void sqlOn(const QString &path, const QStringList &statements) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            qWarning() << "cannot open" << path;
        QSqlQuery q(db);
        for (const QString &statement : statements)
            if (!q.exec(statement))
                qWarning() << statement << q.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
}
void sqlOn(const QString &path, const QString &statement) { sqlOn(path, QStringList{statement}); }

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    enum Arrange {
        MissingDir,
        UnwritableDir,
        FullDisk,
        NotBackup,
        Truncated,
        FlippedByte,
        OtherSchema,
        ProgramOpen,
        ExistingStores
    };

private slots:
    void backupWhileWriting() {
        TestStores stores;
        fill(stores, 20000, QStringLiteral("Before"));
        // A key handed out and its row deleted: the restored store must not hand it out again.
        stores.sql(QStringLiteral("delete from customer where idcust = %1")
                       .arg(stores.addCustomer(QStringLiteral("Gone"), QStringLiteral("Gone"), QStringLiteral("0"))));
        const StoreSettings settings = stores.settings();
        std::atomic<int> committed{0};
        std::atomic<bool> stop{false};
        QString writerError;
        std::thread writer([&] {
            const QString name = QStringLiteral("writer");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
                if (TestStores::onServer())
                    db.setConnectOptions(settings.database);
                else
                    db.setDatabaseName(settings.database);
                if (!db.open())
                    writerError = db.lastError().text();
                QSqlQuery q(db);
                for (int n = 0; !stop && writerError.isEmpty(); ++n) {
                    q.prepare(QStringLiteral("insert into orderAll(idcust, Firm, number, description, kol, cena) "
                                             "values (2, 'Writer', ?, 'written', 1, 1)"));
                    q.addBindValue(QString::number(n));
                    if (q.exec())
                        committed = n + 1; // numbers commit in order, one statement each
                    else
                        --n; // a busy store refuses it whole; the same number goes again
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
        while (committed < 20 && writerError.isEmpty())
            QThread::msleep(5);
        const int before = committed;
        QTemporaryDir dir;
        const Run backup =
            tool(storeArguments(stores.ownerSettings()) + QStringList{QStringLiteral("--backup"), dir.path()});
        const int during = committed - before;
        stop = true;
        writer.join();
        QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
        const QString file = writtenBackup(backup);
        QVERIFY(backupName.match(QFileInfo(file).fileName()).hasMatch());
        qInfo("%d lines committed before the backup, %d while it ran", before, during);

        // Back over the stores, the writer's later lines go and every earlier one is there;
        // the files stay writable for whom they were.
        const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
        const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QStringList files{stores.carTablePath()};
        if (!TestStores::onServer())
            files.append(stores.databasePath());
        for (const QString &path : std::as_const(files))
            QVERIFY(QFile::setPermissions(path, shared));
        const Run restored = tool(storeArguments(stores.ownerSettings()) +
                                  QStringList{QStringLiteral("--restore"), file, QStringLiteral("--force")});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
        QVERIFY(storesIntegral(stores));
        for (const QString &path : std::as_const(files))
            QCOMPARE(QFile::permissions(path) & ~userBits, shared);
        const QStringList numbers =
            stores.column(QStringLiteral("select number from orderAll where Firm = 'Writer' order by RowKey"));
        QVERIFY(numbers.size() >= before);
        for (int n = 0; n < before; ++n)
            QCOMPARE(numbers.value(n), QString::number(n));
        QCOMPARE(stores.scalar(QStringLiteral("select count(*) from orderAll where Firm = 'Firm'")).toInt(), 20000);
        QCOMPARE(stores.carScalar(QStringLiteral("select count(*) from drevalonParadox")).toInt(), 3);
        // The keys handed out before stay handed out.
        stores.addCustomer(QStringLiteral("After"), QStringLiteral("Restore"), QStringLiteral("1"));
        QCOMPARE(stores.scalar(QStringLiteral("select max(idcust) from customer")).toInt(), 5);
    }

    void refusals_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("arrange");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing dir") << "backup" << int(MissingDir) << 1 << "the backup directory \\S+ does not exist";
        QTest::newRow("unwritable dir") << "backup" << int(UnwritableDir) << 1
                                        << "cannot write in the backup directory \\S+: ";
        QTest::newRow("full disk") << "backup" << int(FullDisk) << 1
                                   << "no backup written into \\S+: .*; the earlier backups are kept";
        for (const char *mode : {"verify", "restore"}) {
            const QString kept = QLatin1String(mode) == QLatin1String("restore")
                                     ? QStringLiteral("; the stores are left as they were$")
                                     : QStringLiteral("$");
            QTest::newRow((QByteArray(mode) + ": not a backup").constData())
                << mode << int(NotBackup) << 1 << "is not a Drevalon backup" + kept;
            QTest::newRow((QByteArray(mode) + ": truncated").constData())
                << mode << int(Truncated) << 1 << "is damaged: .*" + kept;
            QTest::newRow((QByteArray(mode) + ": flipped byte").constData())
                << mode << int(FlippedByte) << 1 << "is damaged: its rows are not those it was written with" + kept;
            QTest::newRow((QByteArray(mode) + ": other schema").constData())
                << mode << int(OtherSchema) << 1
                << "is a backup of other tables than this program's: it holds drevalonparadox\\(.*gearbox.*\\) where "
                   "the program needs drevalonparadox\\(.*kpp.*\\)" +
                       kept;
        }
        QTest::newRow("restore: program open")
            << "restore" << int(ProgramOpen) << 2
            << "the program holds the stores open \\(.*held by pid \\d+ tst_backup of \\S+\\): close Drevalon on every "
               "workstation";
        QTest::newRow("restore: existing stores")
            << "restore" << int(ExistingStores) << 2 << "not overwriting the existing .* \\(--force replaces them\\)";
    }
    void refusals() {
        QFETCH(QString, mode);
        QFETCH(int, arrange);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestStores stores;
        fill(stores, 200, QStringLiteral("Kept"));
        stores.addCar(QStringLiteral("FLIPMEFLIPME"), QStringLiteral("VINFLIP"), 1);
        const QStringList arguments = storeArguments(stores.ownerSettings());
        QTemporaryDir dir;
        const Run first = tool(arguments + QStringList{QStringLiteral("--backup"), dir.path()});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QString good = writtenBackup(first);
        const QString file = dir.filePath(QStringLiteral("copy.backup"));
        QVERIFY(QFile::copy(good, file));

        QString backupDir = dir.path();
        qint64 fileLimit = 0;
        QScopedPointer<TADOConnection> program;
        QScopedPointer<LocalEngine> programCars;
        bool force = true;
        QString mounted;
        switch (Arrange(arrange)) {
        case MissingDir: backupDir = dir.filePath(QStringLiteral("nowhere")); break;
        case UnwritableDir:
            if (::geteuid() == 0) {
                // Root writes anywhere it may: only a read-only mount refuses it.
                QDir(dir.path()).mkdir(QStringLiteral("ro"));
                mounted = dir.filePath(QStringLiteral("ro"));
                if (QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("ro,size=1m"), QStringLiteral("tmpfs"), mounted}) != 0)
                    QSKIP("running as root without a read-only mount to offer");
                backupDir = mounted;
            } else {
                QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            }
            break;
        case FullDisk: fileLimit = 16 * 1024; break;
        case NotBackup: patch(file, [](QByteArray &bytes) { bytes = "drevalon-20261210-070000.backup\n"; }); break;
        case Truncated: patch(file, [](QByteArray &bytes) { bytes.truncate(bytes.size() / 2); }); break;
        case FlippedByte:
            patch(file, [](QByteArray &bytes) {
                const qsizetype at = bytes.indexOf("FLIPMEFLIPME");
                QVERIFY(at > 0);
                bytes[at + 4] = char(bytes[at + 4] ^ 0x01);
            });
            break;
        case OtherSchema:
            sqlOn(file, QStringLiteral("alter table drevalonParadox rename column KPP to Gearbox"));
            break;
        case ProgramOpen:
            // The program's own connections, as it opens them.
            program.reset(new TADOConnection(QStringLiteral("program")));
            program->setStore(stores.settings().driver, stores.settings().database);
            program->Open();
            programCars.reset(new LocalEngine(QStringLiteral("drevalon"), stores.settings().aliasDir));
            QVERIFY(programCars->ensureTable(QStringLiteral("drevalonParadox.db")));
            break;
        case ExistingStores: force = false; break;
        }

        const QString state = stateOf(stores), carState = carStateOf(stores);
        QMap<QString, QByteArray> backups = filesOf(dir.path());
        QStringList command = arguments;
        if (mode == QLatin1String("backup"))
            command << QStringLiteral("--backup") << backupDir;
        else if (mode == QLatin1String("verify"))
            command = QStringList{QStringLiteral("--verify"), file};
        else
            command << QStringLiteral("--restore") << file << (force ? QStringLiteral("--force") : QString());
        command.removeAll(QString());
        const Run run = tool(command, fileLimit);
        program.reset();
        programCars.reset();
        if (!mounted.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {mounted});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(run.exitCode, code);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^drevalon-stores: .*") + message).match(run.err.trimmed()).hasMatch(),
            qPrintable(run.err));
        QCOMPARE(stateOf(stores), state);
        QCOMPARE(carStateOf(stores), carState);
        QVERIFY(storesIntegral(stores));
        if (mode == QLatin1String("backup")) {
            QMap<QString, QByteArray> after = filesOf(dir.path());
            after.remove(QStringLiteral(".drevalon-backup.lock"));
            backups.remove(QStringLiteral(".drevalon-backup.lock"));
            QCOMPARE(after.keys(), backups.keys());
            QVERIFY(after == backups);
        }
        // The good backup still restores: only the bad copy was refused.
        if (Arrange(arrange) == ExistingStores || Arrange(arrange) == ProgramOpen) {
            const Run again =
                tool(arguments + QStringList{QStringLiteral("--restore"), file, QStringLiteral("--force")});
            QVERIFY2(again.exitCode == 0, qPrintable(again.err));
            QCOMPARE(stateOf(stores), state);
        }
    }

    // A backup that travelled (a stick, mail, another shop) is data: one whose
    // objects are not the program's is refused by --verify and --restore
    // alike, the stores stay as they were, and nothing it held ever runs.
    void aCraftedBackupIsRefusedAndRunsNothing_data() {
        QTest::addColumn<QStringList>("craft");
        QTest::addColumn<bool>("databaseInFile"); // crafts the database's tables, which a server's backup keeps apart
        QTest::addColumn<QString>("message");
        const QString objects = QStringLiteral("holds other objects than this program's stores: ");
        QTest::newRow("a trigger emptying the archive")
            << QStringList{QStringLiteral(
                   "create trigger evil after insert on orderNow begin delete from orderAll; end")}
            << true << objects + "it holds trigger evil on orderNow";
        QTest::newRow("a shipped trigger rewritten")
            << QStringList{QStringLiteral("drop trigger customer_pad_insert"),
                           QStringLiteral("create trigger customer_pad_insert after insert on customer begin "
                                          "delete from orderAll; end")}
            << true << objects + "it holds trigger customer_pad_insert on customer: CREATE TRIGGER";
        QTest::newRow("a trigger on the car table")
            << QStringList{QStringLiteral("create trigger evil after insert on drevalonParadox begin "
                                          "delete from drevalonParadox; end")}
            << false << objects + "it holds trigger evil on drevalonParadox";
        QTest::newRow("a view") << QStringList{QStringLiteral("create view evil as select * from drevalonParadox")}
                                << false << objects + "it holds view evil on evil";
        QTest::newRow("an index of its own")
            << QStringList{QStringLiteral("create index evil on drevalonParadox (Vin)")} << false
            << objects + "it holds index evil on drevalonParadox";
        QTest::newRow("an index of the program's dropped")
            << QStringList{QStringLiteral("drop index _CUST")} << false << objects + "it lacks index _CUST";
        // The text SQLite reads a table from, rewritten in place: the ATTACH
        // of a restore would run it. It must never get that far.
        QTest::newRow("a table's text rewritten")
            << QStringList{QStringLiteral("pragma writable_schema = on"),
                           QStringLiteral("update sqlite_master set sql = 'CREATE TABLE drevalonParadox (IdCar "
                                          "INTEGER PRIMARY KEY AUTOINCREMENT, Model CHAR(30), Vin CHAR(17), DVS "
                                          "CHAR(10), KPP CHAR(4), IdCust FLOAT, evil TEXT DEFAULT (1))' "
                                          "where name = 'drevalonParadox'")}
            << false << "is (damaged|a backup of other tables than this program's|" + objects + ")";
    }
    void aCraftedBackupIsRefusedAndRunsNothing() {
        QFETCH(QStringList, craft);
        QFETCH(bool, databaseInFile);
        QFETCH(QString, message);
        if (databaseInFile && TestStores::onServer())
            QSKIP("a server's backup keeps the database in its archive, not in the file");
        TestStores stores;
        fill(stores, 200, QStringLiteral("Kept"));
        const QStringList arguments = storeArguments(stores.ownerSettings());
        QTemporaryDir dir;
        const Run first = tool(arguments + QStringList{QStringLiteral("--backup"), dir.path()});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QString crafted = dir.filePath(QStringLiteral("crafted.backup"));
        QVERIFY(QFile::copy(writtenBackup(first), crafted));
        sqlOn(crafted, craft);

        const QString state = stateOf(stores), carState = carStateOf(stores);
        const QMap<QString, QByteArray> files = filesOf(dir.path());
        for (const QStringList &command :
             {QStringList{QStringLiteral("--verify"), crafted},
              arguments + QStringList{QStringLiteral("--restore"), crafted, QStringLiteral("--force")}}) {
            const Run run = tool(command);
            QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
            QVERIFY2(QRegularExpression(QStringLiteral("^drevalon-stores: \\S+ ") + message).match(run.err).hasMatch(),
                     qPrintable(run.err));
            QCOMPARE(stateOf(stores), state);
            QCOMPARE(carStateOf(stores), carState);
            QVERIFY(filesOf(dir.path()) == files);
        }
        // The sound backup restores into stores made from the program's own schema.
        const Run restored =
            tool(arguments + QStringList{QStringLiteral("--restore"), writtenBackup(first), QStringLiteral("--force")});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
        QCOMPARE(stateOf(stores), state);
        QCOMPARE(stores.carScalar(QStringLiteral("select count(*) from sqlite_master where name = 'evil'")).toInt(), 0);
    }

    // No password on any command line: the tool refuses one, and hands the
    // server to pg_dump through its environment, where other users of the
    // machine cannot read it.
    void theServerNeverReachesACommandLine() {
        TestStores stores;
        for (const QString &text : {QStringLiteral("host=127.0.0.1 dbname=shop password=S3cret"),
                                    QStringLiteral("postgresql://kassa:S3cret@127.0.0.1/shop")}) {
            const Run run = tool({QStringLiteral("--driver"), QStringLiteral("QPSQL"), QStringLiteral("--database"),
                                  text, QStringLiteral("--backup"), QDir::tempPath()});
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("must not hold a password")), qPrintable(run.err));
            QVERIFY2(!run.err.contains(QStringLiteral("S3cret")), qPrintable(run.err));
        }
        if (!TestStores::onServer())
            return;
        // A pg_dump that says what it was given.
        QTemporaryDir bin;
        const QString said = bin.filePath(QStringLiteral("said"));
        QFile fake(bin.filePath(QStringLiteral("pg_dump")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho \"PGHOST=$PGHOST PGOPTIONS=$PGOPTIONS\" "
                           ">> '%1'\nexit 3\n")
                .arg(said)
                .toUtf8());
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        QTemporaryDir dir;
        const Run run = StoreTool::toolWithPrograms(
            storeArguments(stores.ownerSettings()) + QStringList{QStringLiteral("--backup"), dir.path()}, bin.path());
        QCOMPARE(run.exitCode, 1);
        QFile record(said);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString given = QString::fromUtf8(record.readAll());
        const QStringList lines = given.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList onTheLine = lines.mid(0, lines.size() - 1);
        QVERIFY2(!onTheLine.join(QLatin1Char(' ')).contains(QStringLiteral("host=")) &&
                     !onTheLine.join(QLatin1Char(' ')).contains(QStringLiteral("search_path")),
                 qPrintable(given));
        QVERIFY2(lines.constLast().contains(QStringLiteral("PGHOST=127.0.0.1")) &&
                     lines.constLast().contains(QStringLiteral("search_path")),
                 qPrintable(given));
    }

    void rotation() {
        TestStores stores;
        fill(stores, 100, QStringLiteral("Rotate"));
        const QStringList arguments = storeArguments(stores.ownerSettings());
        QTemporaryDir dir;
        // Its own kind of leftover goes; anything else in the directory stays,
        // a user's file named like a leftover and junk named like a backup from
        // the future included (counted, it would push the real ones out).
        const QStringList others{QStringLiteral("notes.txt"), QStringLiteral("drevalon-old.backup.txt"),
                                 QStringLiteral(".drevalon-notes.partial"),
                                 QStringLiteral("drevalon-20991231-235959.backup"),
                                 QStringLiteral("drevalon-20991231-235958.backup")};
        for (const QString &name : QStringList{QStringLiteral(".drevalon-20261210-070000-99999.partial")} + others) {
            QFile other(dir.filePath(name));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("x");
        }
        // A finished backup, another user's, named in the future: not this run's to count or remove.
        if (::geteuid() == 0) {
            QTemporaryDir elsewhere;
            const Run theirs = tool(arguments + QStringList{QStringLiteral("--backup"), elsewhere.path()});
            QVERIFY2(theirs.exitCode == 0, qPrintable(theirs.err));
            QVERIFY(QFile::remove(dir.filePath(others.last())));
            QVERIFY(QFile::copy(writtenBackup(theirs), dir.filePath(others.last())));
            QVERIFY(::chown(QFile::encodeName(dir.filePath(others.last())).constData(), 65534, 65534) == 0);
        }
        QStringList written;
        for (int i = 0; i < 5; ++i) {
            const Run run = tool(arguments + QStringList{QStringLiteral("--backup"), dir.path(),
                                                         QStringLiteral("--keep"), QStringLiteral("3")},
                                 0, i % 2 == 1);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(tool({QStringLiteral("--verify"), writtenBackup(run)}).exitCode, 0);
            written.append(QFileInfo(writtenBackup(run)).fileName());
        }
        QCOMPARE(written.size(), 5);
        const QStringList expected = QStringList{written[2], written[3], written[4]} + others;
        QStringList present = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        present.removeAll(QStringLiteral(".drevalon-backup.lock"));
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        present.sort();
        QCOMPARE(present, sortedExpected);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral(".drevalon-20261210-070000-99999.partial"))));

        // A backup that fails removes none of them.
        const Run failed = tool(arguments + QStringList{QStringLiteral("--backup"), dir.path(),
                                                        QStringLiteral("--keep"), QStringLiteral("1")},
                                16 * 1024);
        QCOMPARE(failed.exitCode, 1);
        present = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        present.removeAll(QStringLiteral(".drevalon-backup.lock"));
        present.sort();
        QCOMPARE(present, sortedExpected);
    }

    void killPoints() {
        bool ok = false;
        const int asked = qEnvironmentVariableIntValue("DREVALON_BACKUP_KILL_ROUNDS", &ok);
        const int rounds = ok && asked > 0 ? asked : 12;
        const quint32 seed = quint32(qEnvironmentVariableIntValue("DREVALON_KILL_SEED", &ok));
        QRandomGenerator random(ok ? seed : 1);
        qInfo("seed %u", ok ? seed : 1);
        TestStores stores;
        fill(stores, 60000, QStringLiteral("Old"));
        const QStringList arguments = storeArguments(stores.ownerSettings());
        QTemporaryDir dir, other;
        const Run first = tool(arguments + QStringList{QStringLiteral("--backup"), other.path()});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QString backup = writtenBackup(first);
        const QString oldState = stateOf(stores), oldCars = carStateOf(stores);
        // The stores move on from the backup, so that a restore is seen to happen.
        fill(stores, 3000, QStringLiteral("Newer"));
        QString state = stateOf(stores), cars = carStateOf(stores);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(tool(arguments + QStringList{QStringLiteral("--backup"), dir.path()}).exitCode == 0);
        const qint64 backupTime = std::max<qint64>(clock.restart(), 20);
        QVERIFY(tool(arguments + QStringList{QStringLiteral("--verify"), backup}).exitCode == 0);
        const qint64 verifyTime = std::max<qint64>(clock.elapsed(), 20);
        int cut = 0, mixed = 0, leftBehind = 0, marked = 0;
        for (int round = 0; round < rounds; ++round) {
            const bool restoring = round % 2 == 1;
            if (restoring && state == oldState) {
                // Restored already: moved on again, so this restore is seen too.
                fill(stores, 3000, QStringLiteral("Again%1").arg(round));
                state = stateOf(stores);
                cars = carStateOf(stores);
            }
            // Every other backup takes the way of a filesystem without unnamed files.
            const bool namedCopy = !restoring && round % 4 == 2;
            QProcess process;
            if (namedCopy)
                useNamedCopy(process);
            process.start(QStringLiteral(DREVALON_STORES_BINARY),
                          arguments + (restoring
                                           ? QStringList{QStringLiteral("--restore"), backup, QStringLiteral("--force")}
                                           : QStringList{QStringLiteral("--backup"), dir.path()}));
            QVERIFY(process.waitForStarted());
            // A restore first checks the backup as --verify does: the cut falls after that as often.
            const qint64 span = restoring ? 2 * verifyTime + backupTime : backupTime;
            const int wait = int(random.bounded(span * 12 / 10 + 1));
            const bool killed = !process.waitForFinished(wait);
            if (killed) {
                ::kill(pid_t(process.processId()), SIGKILL);
                ++cut;
            }
            process.waitForFinished();

            // A server's restore cut between its commit and the car table's rename leaves a
            // mark that the next run of the tool settles (as the program's next start does).
            if (restoring && TestStores::onServer() && QFileInfo::exists(stores.carTablePath() + ".restoring")) {
                ++marked;
                QTemporaryDir scratch;
                const Run settle = tool(arguments + QStringList{QStringLiteral("--backup"), scratch.path()});
                QVERIFY2(settle.exitCode == 0, qPrintable(settle.err));
                QVERIFY(!QFileInfo::exists(stores.carTablePath() + ".restoring"));
            }
            QVERIFY2(storesIntegral(stores), qPrintable(QStringLiteral("round %1").arg(round)));
            const QString nowState = stateOf(stores), nowCars = carStateOf(stores);
            if (restoring) {
                // All of one or all of the other. On files the database goes last, so a half-done
                // restore shows only in the car table's side; on a server, once settled, the old
                // pair or the new one stands.
                QVERIFY2(nowState == state || nowState == oldState, qPrintable(nowState));
                QVERIFY2(nowCars == cars || nowCars == oldCars, qPrintable(nowCars));
                if (TestStores::onServer())
                    QVERIFY2((nowState == state) == (nowCars == cars), qPrintable(nowState + ' ' + nowCars));
                else
                    QVERIFY(nowState == state || nowCars == oldCars);
                mixed += (nowState == state) != (nowCars == cars) ? 1 : 0;
                state = nowState;
                cars = nowCars;
            } else {
                QCOMPARE(nowState, state);
                QCOMPARE(nowCars, cars);
            }
            // In the backup directory: whole backups, and nothing else that passes for one.
            bool left = false;
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (name == QLatin1String(".drevalon-backup.lock"))
                    continue;
                left = left || name.startsWith(QLatin1Char('.'));
                const Run verified = tool({QStringLiteral("--verify"), dir.filePath(name)});
                // The named copy's way (only it makes these) may leave its copy whole when the kill
                // fell just before the rename; the next run removes it.
                if (!name.endsWith(QLatin1String(".partial.final")))
                    QVERIFY2(backupName.match(name).hasMatch() == (verified.exitCode == 0),
                             qPrintable(name + QLatin1Char(' ') + verified.err));
                QVERIFY2(backupName.match(name).hasMatch() || name.startsWith(QLatin1Char('.')), qPrintable(name));
            }
            leftBehind += !restoring && killed && left ? 1 : 0;
        }
        qInfo("%d rounds, %d cut by the kill; %d killed backups left a hidden unfinished file, %d restores one store "
              "restored and the other not, %d restores a mark settled by the next run",
              rounds, cut, leftBehind, mixed, marked);
        // The next backup clears what the killed ones left.
        QVERIFY(tool(arguments + QStringList{QStringLiteral("--backup"), dir.path()}).exitCode == 0);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(backupName.match(name).hasMatch() || name == QLatin1String(".drevalon-backup.lock"),
                     qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
