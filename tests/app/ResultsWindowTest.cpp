// SPDX-License-Identifier: GPL-3.0-or-later
// The window's results that last: each miss with its cause and each found item with its
// rank's move, the list a restart opens on, the rows that dropped out on their own filter
// entry, ticked rows, a stopped check resumed, and the demotion threshold.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/CheckController.h"
#include "app/DemotionDlg.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemPanel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowFixture.h"
#include "common/Settings.h"
#include "record/HistoryStore.h"
#include "support/SimFixture.h"

using namespace sorvane;
using namespace sorvane::test;
using json = nlohmann::json;

namespace {

const char* const kIds[] = {"8820001", "8820002", "8820003", "8820004", "8820005", "8820006"};
const char* const kTitles[] = {"甲款", "乙款", "丙款", "丁款", "戊款", "己款"};

// Six items of shop01 among other shops' items that share two of their titles. Stage 1: all
// on sale and first in their searches; stage 2: 乙款 behind 45 others, 丙款 off the shelf,
// 丁款 deleted, 戊款 retitled, 己款 shielded.
std::string CausesCatalog(int stage) {
    json filler = json::array();
    for (int i = 0; i < 45; ++i) {
        filler.push_back({{"id", std::to_string(990000001000 + i)}, {"title", "甲款 别家"}});
        filler.push_back({{"id", std::to_string(990000002000 + i)}, {"title", "乙款 别家"}});
    }
    json items = json::array();
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        items.push_back({{"id", kIds[i]}, {"title", kTitles[i]}, {"rank", -1}});
    if (stage >= 2) {
        items[1]["rank"] = 1;
        items[2]["status"] = "delisted";
        items[3]["status"] = "removed";
        items[4]["new_title"] = "庚款";
        items[5]["shielded"] = true;
    }
    return json{
        {"sellers", json::array({{{"name", "shop01"}, {"password", "pw"}, {"items", items}}})},
        {"filler", filler}}
        .dump();
}

std::vector<ItemRecord> CauseItems() {
    std::vector<ItemRecord> items;
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        items.push_back({G(kTitles[i]),
                         std::string("http://item.market.test/item.htm?id=") + kIds[i], kIds[i]});
    return items;
}

// `count` items whose searches each take `latencyMs`.
std::string SlowCatalog(int count, int latencyMs) {
    json items = json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(
            {{"id", std::to_string(8400000 + i)}, {"title", "Slow " + std::to_string(i)}});
    return json{
        {"sellers", json::array({{{"name", "slowshop"}, {"password", "pw"}, {"items", items}}})},
        {"faults", json::array({{{"path", "/search"}, {"latency_ms", latencyMs}}})}}
        .dump();
}

std::vector<ItemRecord> SlowItems(int count) {
    std::vector<ItemRecord> items;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(8400000 + i);
        items.push_back(
            {"Slow " + std::to_string(i), "http://item.market.test/item.htm?id=" + id, id});
    }
    return items;
}

void MoveCatalog(SimFixture& sim, const std::string& text) {
    const std::string path = sim.dir().path() + "catalog.json";
    QVERIFY(WriteFile(path + ".new", text));
    QVERIFY(std::rename((path + ".new").c_str(), path.c_str()) == 0);
    QTest::qWait(50);
}

int RowOf(MainWindow& w, const std::string& id) {
    for (int row = 0; row < Model(w)->rowCount(); ++row)
        if (Model(w)->Row(row).item.id == id) return row;
    return -1;
}

QString Cell(MainWindow& w, const char* id, int column) {
    return Model(w)->CellText(RowOf(w, id), column);
}

// Chooses the filter entry whose name is `name` and returns its count.
int ChooseFilter(MainWindow& w, const char* name) {
    QComboBox* filter = Filter(w);
    for (int i = 0; i < filter->count(); ++i) {
        const QString text = filter->itemText(i);
        if (text.startsWith(Q(name) + QStringLiteral(" ("))) {
            filter->setCurrentIndex(i);
            return text.mid(text.lastIndexOf(QLatin1Char('(')) + 1).chopped(1).toInt();
        }
    }
    return -1;
}

// Runs a check from the start button and waits for its end.
void CheckAndWait(MainWindow& w) {
    Check(w)->Options().pause = std::chrono::milliseconds(0);
    Click(Button(w, "startCheck"));
    QTRY_VERIFY_WITH_TIMEOUT(Idle(w), 60000);
}

}  // namespace

class ResultsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each of five misses and moves gives its own verdict; only the shielded and the demoted
    // item are alarms. A restart shows the same, with filters, export and evidence at work.
    void eachCauseAndTheListARestartOpensOn() {
        SimFixture sim(CausesCatalog(1));
        QVERIFY(sim.ok());
        WindowFixture f;
        f.AddAccount("shop01", "pw", CauseItems());
        {
            auto w = f.OpenWindow();
            ClickRow(Accounts(*w), 0);
            CheckAndWait(*w);
            QCOMPARE(Cell(*w, "8820002", kColRankChange), Q("新"));
            MoveCatalog(sim, CausesCatalog(2));
            CheckAndWait(*w);
            const struct {
                const char* id;
                const char* status;
                const char* rankChange;
            } want[] = {
                {"8820001", "状态正常", "持平"},
                {"8820002", "状态正常", "↓45"},
                {"8820003", "宝贝已下架", ""},
                {"8820004", "宝贝已删除", ""},
                {"8820005", "标题已修改，请重新下载宝贝", ""},
                {"8820006", "该宝贝可能被屏蔽！", ""},
            };
            for (const auto& row : want) {
                QCOMPARE(Cell(*w, row.id, kColStatus), Q(row.status));
                QCOMPARE(Cell(*w, row.id, kColRankChange), Q(row.rankChange));
                QCOMPARE(Cell(*w, row.id, kColPrevious), Q("状态正常"));
            }
            const QString status = StatusText(*w);
            QVERIFY2(status.contains(Q("可能被屏蔽1，名称重复0，检测失败0，正常2，标题已修改1，"
                                       "已下架1，已删除1，排名下降1。")),
                     qPrintable(status));
            QCOMPARE(ChooseFilter(*w, "掉出搜索"), 2);
            QCOMPARE(ColumnTexts(Items(*w), kColName), (QStringList{Q("己款"), Q("乙款")}));
        }

        // The window opened again shows the last results as the check left them, and says so.
        // The rows come at once; their results follow as soon as the history is read.
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        QCOMPARE(Model(*w)->rowCount(), 6);
        QTRY_VERIFY2(StatusText(*w).startsWith(Q("显示上次检测的结果（最近一次：")) &&
                         StatusText(*w).endsWith(Q("），掉出搜索2个。")),
                     qPrintable(StatusText(*w)));
        QCOMPARE(Cell(*w, "8820002", kColRankChange), Q("↓45"));
        QCOMPARE(Cell(*w, "8820003", kColStatus), Q("宝贝已下架"));
        QCOMPARE(Cell(*w, "8820006", kColStatus), Q("该宝贝可能被屏蔽！"));
        QCOMPARE(Cell(*w, "8820006", kColPrevious), Q("状态正常"));
        QVERIFY(Model(*w)->Row(RowOf(*w, "8820006")).Dropped());
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        const HistoryEntry latest = history.ItemHistory("shop01", "8820006").front();
        QCOMPARE(Cell(*w, "8820006", kColCheckedAt),
                 QString::fromStdString(LocalTimeText(latest.checkedAt)));
        QVERIFY(std::filesystem::exists(Model(*w)->Row(RowOf(*w, "8820006")).evidence));
        QCOMPARE(ChooseFilter(*w, "已删除"), 1);
        QCOMPARE(ChooseFilter(*w, "排名下降"), 1);
        QCOMPARE(ChooseFilter(*w, "掉出搜索"), 2);
        QCOMPARE(Items(*w)->rowCount(), 2);
        SaveScreenshot(w.get(), "main-last-results");

        // The export holds the rows as shown, with their times in local time.
        f.savePath = QString::fromStdString(f.dir() + "dropped.csv");
        Click(Button(*w, "export"));
        const std::string csv = ReadFile(f.dir() + "dropped.csv");
        QVERIFY(csv.find("乙款,状态正常,8820002,http://item.market.test/item.htm?id=8820002,"
                         "第2页第6位,↓45,状态正常," +
                         LocalTimeText(history.ItemHistory("shop01", "8820002").front().checkedAt) +
                         "\r\n") != std::string::npos);
        QVERIFY(csv.find("己款,该宝贝可能被屏蔽！") != std::string::npos);
        QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 3L);

        // A download keeps the verdicts of the items it finds again: 戊款 and 己款 are on
        // sale, the delisted and deleted ones are not.
        ChooseFilter(*w, "全部");
        Click(Button(*w, "download"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(Items(*w)->rowCount(), 4);
        QCOMPARE(Cell(*w, "8820006", kColStatus), Q("该宝贝可能被屏蔽！"));
        QCOMPARE(Cell(*w, "8820002", kColRankChange), Q("↓45"));
    }

    // Ticked rows are all a check takes; the others keep what they showed.
    void onlyTheTickedRowsAreChecked() {
        SimFixture sim(SlowCatalog(5, 0));
        QVERIFY(sim.ok());
        WindowFixture f;
        f.AddAccount("slowshop", "pw", SlowItems(5));
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        ItemModel* model = Model(*w);
        for (const char* id : {"8400001", "8400003"})
            model->setData(model->index(RowOf(*w, id), kColName), Qt::Checked, Qt::CheckStateRole);
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        Click(Button(*w, "startCheck"));
        QVERIFY2(StatusText(*w).contains(Q("勾选的2个宝贝")), qPrintable(StatusText(*w)));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(ColumnTexts(Items(*w), kColStatus).count(Q("状态正常")), 2);
        QCOMPARE(Cell(*w, "8400001", kColStatus), Q("状态正常"));
        QCOMPARE(Cell(*w, "8400000", kColStatus), QString());
        QVERIFY2(StatusText(*w).contains(Q("正常2。")), qPrintable(StatusText(*w)));
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        QCOMPARE(history.LatestVerdicts("slowshop").size(), std::size_t{2});
        QCOMPARE(Button(*w, "startCheck")->text(), Q("开始检测"));

        // Unticked again, the button checks every row.
        model->SetTicked(model->TickedRows(), false);
        CheckAndWait(*w);
        QCOMPARE(ColumnTexts(Items(*w), kColStatus).count(Q("状态正常")), 5);
    }

    // After a stop the same button goes on with the rows the check left, and only those.
    void aStoppedCheckResumes() {
        // Slow enough that the stop comes well before the last row, on a loaded machine too.
        const int count = 30;
        SimFixture sim(SlowCatalog(count, 200));
        QVERIFY(sim.ok());
        WindowFixture f;
        f.AddAccount("slowshop", "pw", SlowItems(count));
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Model(*w)->VerdictCounts()[static_cast<int>(Verdict::Normal)] >= 3,
                                 20000);
        Click(Button(*w, "stopCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        const int left = static_cast<int>(Model(*w)->RowsLeft().size());
        QVERIFY2(left > 0 && left < count, qPrintable(QString::number(left)));
        QCOMPARE(Button(*w, "startCheck")->text(), Q("继续检测"));

        Click(Button(*w, "startCheck"));
        QVERIFY2(StatusText(*w).contains(Q("未检测的%1个宝贝").arg(left)),
                 qPrintable(StatusText(*w)));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(ColumnTexts(Items(*w), kColStatus).count(Q("状态正常")), count);
        QVERIFY(Model(*w)->RowsLeft().empty());
        QCOMPARE(Button(*w, "startCheck")->text(), Q("开始检测"));
        // Each item was searched once over the two runs.
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        for (const ItemRecord& item : SlowItems(count))
            QCOMPARE(history.ItemHistory("slowshop", item.id).size(), std::size_t{1});
    }

    // The threshold goes into the settings file; what is no whole number in range is refused.
    void theDemotionThresholdIsSetFromTheWindow() {
        WindowFixture f;
        const std::string path = f.dir() + "settings.json";
        QVERIFY(WriteFile(path, R"({"history_days": 30})"));
        Settings settings;
        QVERIFY(settings.Load(path));
        UseSettings(settings);
        auto w = f.OpenWindow();
        auto* panel = w->findChild<ItemPanel*>();
        bool stayedOpen = false;
        const auto answer = [&](const char* text) {
            f.onDialog = [&, text](QDialog* d) {
                auto* dlg = qobject_cast<DemotionDlg*>(d);
                dlg->PlacesEdit()->setText(QString::fromUtf8(text));
                Click(dlg->OkButton());
                stayedOpen = dlg->result() != QDialog::Accepted;
            };
            panel->OnDemotionThreshold();
        };
        for (const char* bad : {"0", "-5", "abc", "100001", ""}) {
            f.messages.clear();
            answer(bad);
            QVERIFY2(stayedOpen, bad);
            QCOMPARE(f.messages.size(), std::size_t{1});
            QVERIFY(GbkToQString(f.messages[0]).contains(Q("1到100000之间的整数")));
        }
        QCOMPARE(ReadFile(path), std::string(R"({"history_days": 30})"));
        answer(" 35 ");
        QVERIFY(!stayedOpen);
        QCOMPARE(CurrentSettings().DemotionThreshold(), 35);
        Settings reread;
        QVERIFY(reread.Load(path));
        QCOMPARE(reread.DemotionThreshold(), 35);
        QCOMPARE(reread.HistoryDays(), 30);
        UseSettings(Settings());
    }
};

QObject* NewResultsWindowTest() { return new ResultsWindowTest; }

#include "ResultsWindowTest.moc"
