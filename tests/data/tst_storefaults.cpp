// The embedded store's files misbehaving while the program runs: locked by
// another program, deleted, replaced, made read-only, the disk full, the car
// table gone. Each says what failed, where and what to do; nothing is half
// written; the program goes on, and once the fault is gone the next command works.
#include "data/Unit3.h"
#include "data/datasets/StoreTransaction.h"
#include "tests/support/Errors.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestStores.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

class TestStoreFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStores> stores;
    std::unique_ptr<ScriptedMessagesGuard> boxes;
    std::unique_ptr<TDataModule3> module;
    qint64 anna = 0;

    TADOQuery *customers() const { return module->ADOQuery1; }
    QString surname() const {
        return stores->scalar(QStringLiteral("select lmane from customer where idcust = ?"), {anna})
            .toString()
            .trimmed();
    }
    void retypeSurname(const QString &text) {
        customers()->Edit();
        customers()->FieldByName(QStringLiteral("Фамилия"))->setAsString(text);
    }
    // POSIX locks this process holds on a file, from /proc/locks
    // ("1: POSIX  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END").
    static int posixLocksOn(const QString &path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pid = QByteArray::number(::getpid());
        const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino));
        int count = 0;
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 6 && parts[1] == "POSIX" && parts[4] == pid && parts[5].endsWith(inode))
                ++count;
        }
        return count;
    }
    void start() {
        anna = stores->addCustomer(QStringLiteral("Анна"), QStringLiteral("Иванова"), QStringLiteral("111"));
        stores->addCar(QStringLiteral("Лада"), QStringLiteral("XTA21099000000001"), anna);
        module = std::make_unique<TDataModule3>(stores->settings());
        QCOMPARE(customers()->RecordCount(), 1);
    }
    // The typed value survived the failure and goes in once the fault is gone.
    void postsOnceItIsGone(const QString &typed) {
        QCOMPARE(customers()->State(), DataSetState::Edit);
        QCOMPARE(customers()->FieldByName(QStringLiteral("Фамилия"))->AsString(), typed);
        QCOMPARE(errorOf([&] { customers()->Post(); }), noError);
        QCOMPARE(surname(), typed);
    }

private slots:
    void initTestCase() {
        if (TestStores::onServer())
            QSKIP("these faults are of the embedded store's files");
    }
    void init() {
        stores = std::make_unique<TestStores>();
        boxes = std::make_unique<ScriptedMessagesGuard>();
    }
    void cleanup() {
        module.reset();
        boxes.reset();
        stores.reset();
    }

    void lockedByAnotherProgram() {
        start();
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(stores->databasePath().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        retypeSurname(QStringLiteral("Смирнова"));
        const QString error = errorOf([&] { customers()->Post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot use the database \"%1\"").arg(stores->databasePath())),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("locked")) && error.contains(QStringLiteral("try again")),
                 qPrintable(error));
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(surname(), QStringLiteral("Иванова"));
        postsOnceItIsGone(QStringLiteral("Смирнова"));
    }

    // Two connections of one program on the store: the one that ends must not
    // take the other's write lock with it, or another program could write
    // into the middle of that write.
    void aConnectionEndingKeepsAnothersWriteLock() {
        start();
        TADOConnection &writer = *module->ADOConnection1;
        StoreTransaction transaction(writer);
        writer.run(QStringLiteral("insert into customer(Name, lmane, phone) values ('Пётр', 'Петров', '222')"));
        const int heldWhileWriting = posixLocksOn(stores->databasePath());
        QVERIFY(heldWhileWriting > 0);
        {
            TADOConnection other(QStringLiteral("other"));
            other.setStore(stores->settings().driver, stores->databasePath());
            other.Open();
        }
        // The kernel's own list: the locks this process holds on the store.
        QCOMPARE(posixLocksOn(stores->databasePath()), heldWhileWriting);
        transaction.commit();
        QCOMPARE(stores->scalar(QStringLiteral("select count(*) from customer")).toInt(), 2);
    }

    // A password in a server's connection text is refused before anything is
    // sent, and the box that says so never shows it.
    void aPasswordInTheConnectionTextIsRefusedUnshown_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a word") << "host=127.0.0.1 port=1 dbname=shop user=kassa password=S3cret";
        QTest::newRow("quoted") << "host=127.0.0.1 port=1 dbname=shop password='S3 cret'";
        QTest::newRow("a URI") << "postgresql://kassa:S3cret@127.0.0.1:1/shop";
    }
    void aPasswordInTheConnectionTextIsRefusedUnshown() {
        QFETCH(QString, text);
        TADOConnection connection(QStringLiteral("withPassword"));
        connection.setStore(QStringLiteral("QPSQL"), text);
        const QString error = errorOf([&] { connection.Open(); });
        QVERIFY2(error.contains(QStringLiteral("the connection text holds a password")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("S3")), qPrintable(error));
        QVERIFY(!connection.Connected());
    }

    // The mark beside a store is the shop's users' alone and never followed
    // elsewhere: a link put in its place makes nothing where it points.
    void theMarkBesideAStoreIsNoLinkAndNobodyElses() {
        if (TestStores::onServer())
            QSKIP("a server's database has no file beside it");
        stores = std::make_unique<TestStores>();
        const QString mark = stores->databasePath() + QStringLiteral(".inuse");
        const QString target = stores->databasePath() + QStringLiteral(".elsewhere");
        QFile::remove(mark);
        QVERIFY(QFile::link(target, mark));
        {
            TADOConnection linked(QStringLiteral("linked"));
            linked.setStore(stores->settings().driver, stores->databasePath());
            linked.Open();
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(QFile::remove(mark));
        {
            TADOConnection plain(QStringLiteral("plain"));
            plain.setStore(stores->settings().driver, stores->databasePath());
            plain.Open();
        }
        QVERIFY(QFileInfo(mark).isFile());
        QCOMPARE(QFileInfo(mark).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    }

    void deletedThenReplaced() {
        start();
        const QString path = stores->databasePath();
        const QString copy = path + QStringLiteral(".copy");
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(QFile::remove(path));
        retypeSurname(QStringLiteral("Смирнова"));
        // The command looks for the file again and says it is missing.
        QString error = errorOf([&] { customers()->Post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot open database")) &&
                     error.contains(QStringLiteral("does not exist")),
                 qPrintable(error));
        // Another file put in its place is the database from then on.
        QVERIFY(QFile::rename(copy, path));
        postsOnceItIsGone(QStringLiteral("Смирнова"));
        QCOMPARE(stores->scalar(QStringLiteral("select count(*) from customer")).toInt(), 1);
    }

    void replacedInsideTheArchiveMove() {
        start();
        stores->addCurrent(anna, QStringLiteral("Bosch"), QStringLiteral("B-1"), QStringLiteral("Свеча"), 4, 150);
        const QString path = stores->databasePath();
        const QString copy = path + QStringLiteral(".copy");
        QVERIFY(QFile::copy(path, copy));
        auto move = [&](const std::function<void()> &between) {
            TADOQuery *move = module->ADOQuery5;
            move->SQL().setLines({QStringLiteral("insert INTO [orderAll](idcust,Firm,number,description,kol,cena)"),
                                  QStringLiteral("SELECT idcust,Firm,number,description,kol,cena"),
                                  QStringLiteral("from [orderNow] ")});
            StoreTransaction transaction(*module->ADOConnection1);
            move->ExecSQL();
            between();
            move->SQL().setLines({QStringLiteral("delete from [orderNow] ")});
            move->ExecSQL();
            transaction.commit();
        };
        auto lines = [&](const char *table) {
            return stores->scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
        };
        // The file in use changes between the copy and the delete: the delete
        // must not run on a connection of its own, outside the transaction.
        const QString error =
            errorOf([&] { move([&] { QVERIFY(QFile::remove(path) && QFile::rename(copy, path)); }); });
        QVERIFY2(error.contains(QStringLiteral("connection to the database was lost")), qPrintable(error));
        QCOMPARE(lines("orderNow"), 1);
        QCOMPARE(lines("orderAll"), 0);
        // The next command connects to the file now in use and moves the line once.
        QCOMPARE(errorOf([&] { move([] {}); }), noError);
        QCOMPARE(lines("orderNow"), 0);
        QCOMPARE(lines("orderAll"), 1);
    }

    void readOnlyFile() {
        // Root writes to any file whatever its mode: a read-only mount instead,
        // where the machine lets this test mount one.
        const QString mount = QDir::temp().filePath(QStringLiteral("drevalon-ro-%1").arg(getpid()));
        QDir().mkpath(mount);
        const bool mounted =
            geteuid() == 0 && QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "tmpfs", mount}) == 0;
        const auto unmount = qScopeGuard([&] {
            module.reset();
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {mount});
            QDir(mount).removeRecursively();
        });
        if (geteuid() == 0 && !mounted)
            QSKIP("running as root without a mount to make read-only");
        anna = stores->addCustomer(QStringLiteral("Анна"), QStringLiteral("Иванова"), QStringLiteral("111"));
        const QString path = QDir(mount).filePath(QStringLiteral("drevalon.sqlite"));
        QVERIFY(QFile::copy(stores->databasePath(), path));
        StoreSettings settings = stores->settings();
        settings.database = path;
        if (mounted)
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mount}), 0);
        else
            QFile::setPermissions(path, QFile::ReadOwner);
        module = std::make_unique<TDataModule3>(settings);
        QCOMPARE(customers()->RecordCount(), 1);
        retypeSurname(QStringLiteral("Смирнова"));
        const QString error = errorOf([&] { customers()->Post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot use the database \"%1\"").arg(path)) &&
                     error.contains(QStringLiteral("read-only")),
                 qPrintable(error));
        QCOMPARE(customers()->State(), DataSetState::Edit);
    }

    void diskFullWhileMovingTheOrder() {
        start();
        // The store may not grow: every page it has is in use.
        QSqlQuery limit(module->ADOConnection1->database());
        QVERIFY(limit.exec(QStringLiteral("pragma max_page_count = 1")));
        TADOTable *lines = module->ADOTable2;
        lines->Open();
        const QString big(3000, QLatin1Char('x'));
        QString error = noError;
        for (int i = 0; i < 50 && error == noError; ++i) {
            lines->Insert();
            lines->FieldByName(QStringLiteral("description"))->setAsString(big);
            error = errorOf([&] { lines->Post(); });
        }
        QVERIFY2(error.contains(QStringLiteral("full")) && error.contains(QStringLiteral("free some space")),
                 qPrintable(QStringLiteral("%1 after %2 lines").arg(error).arg(lines->RecordCount())));
        QCOMPARE(lines->State(), DataSetState::Insert);
        QVERIFY(limit.exec(QStringLiteral("pragma max_page_count = 1073741823")));
        QCOMPARE(errorOf([&] { lines->Post(); }), noError);
        QCOMPARE(stores->scalar(QStringLiteral("select count(*) from orderNow where description = ?"), {big}).toInt(),
                 lines->RecordCount());
    }

    void carTableRemoved() {
        start();
        QVERIFY(QFile::remove(stores->carTablePath()));
        TTable *cars = module->Table1;
        cars->Insert();
        cars->FieldByName(QStringLiteral("Model"))->setAsString(QStringLiteral("Нива"));
        const QString error = errorOf([&] { cars->Post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot use the car table \"%1\"").arg(stores->carTablePath())),
                 qPrintable(error));
        QCOMPARE(cars->State(), DataSetState::Insert);
        cars->Cancel();
        // The database goes on working without it.
        retypeSurname(QStringLiteral("Смирнова"));
        postsOnceItIsGone(QStringLiteral("Смирнова"));
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
