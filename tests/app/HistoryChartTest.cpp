// SPDX-License-Identifier: GPL-3.0-or-later
// The item history dialog: the rank chart of an item that fell and came back, and its
// verdicts with their causes in local time.
#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <cstdlib>
#include <ctime>

#include "WindowFixture.h"
#include "app/ItemHistoryDlg.h"
#include "app/RankChart.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

HistoryEntry Entry(const char* at, Verdict verdict, int rank, const char* reason = "") {
    HistoryEntry e;
    e.checkedAt = at;
    e.verdict = verdict;
    e.rank = rank;
    if (rank > 0) {
        e.page = (rank - 1) / 40 + 1;
        e.position = (rank - 1) % 40 + 1;
    }
    e.reason = G(reason);
    return e;
}

}  // namespace

class HistoryChartTest : public QObject {
    Q_OBJECT

private slots:
    void anItemThatFellAndCameBack() {
        // Shown in the seller's time: UTC+8, as a shop in China sees it.
        const char* oldTz = std::getenv("TZ");
        const std::string savedTz = oldTz ? oldTz : "";
        setenv("TZ", "CST-8", 1);
        tzset();
        // Newest first, as the history gives them.
        const std::vector<HistoryEntry> entries = {
            Entry("2026-12-13T01:00:00Z", Verdict::Normal, 2),
            Entry("2026-12-12T01:00:00Z", Verdict::Normal, 12),
            Entry("2026-12-11T01:00:00Z", Verdict::Shielded, 0,
                  "宝贝页面无法打开（HTTP 500），原因不明"),
            Entry("2026-12-10T01:00:00Z", Verdict::Normal, 58),
            Entry("2026-12-09T01:00:00Z", Verdict::Delisted, 0),
            Entry("2026-12-08T01:00:00Z", Verdict::Normal, 4),
            Entry("2026-12-07T01:00:00Z", Verdict::Normal, 3),
        };
        ItemHistoryDlg dlg(G("复古小香风粗花呢短外套"), entries);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        RankChart* chart = dlg.Chart();
        QCOMPARE(chart->WorstRank(), 58);
        QCOMPARE(chart->RankPoints(), 5);
        QCOMPARE(chart->MissPoints(), 2);
        // The rank axis runs from the worst rank seen to 1, with 1 on top, a little room
        // beyond each, and labels at round ranks and the worst.
        const auto axes = chart->chart()->axes(Qt::Vertical);
        QCOMPARE(axes.size(), 1);
        auto* rank = qobject_cast<QCategoryAxis*>(axes.first());
        QVERIFY(rank != nullptr);
        QVERIFY2(rank->min() < 1 && rank->min() > -5, qPrintable(QString::number(rank->min())));
        QVERIFY2(rank->max() > 58 && rank->max() < 66, qPrintable(QString::number(rank->max())));
        QVERIFY(rank->isReverse());
        QCOMPARE(rank->categoriesLabels(),
                 (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("20"),
                              QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
                              QStringLiteral("58")}));

        // The list: newest first, local time, the rank and the cause.
        QTableWidget* table = dlg.Table();
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->item(0, 0)->text(), QString::fromUtf8("2026-12-13 09:00"));
        QCOMPARE(table->item(0, 3)->text(), QString::fromUtf8("2"));
        QCOMPARE(table->item(2, 1)->text(), QString::fromUtf8("该宝贝可能被屏蔽！"));
        QVERIFY(table->item(2, 4)->text().contains(QString::fromUtf8("HTTP 500")));
        QCOMPARE(table->item(4, 1)->text(), QString::fromUtf8("宝贝已下架"));
        QCOMPARE(table->item(3, 2)->text(), QString::fromUtf8("第2页第18位"));
        SaveScreenshot(&dlg, "history-chart");

        if (oldTz) {
            setenv("TZ", savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    void noRankYet() {
        // Only misses: an axis that still reads from 1, and no line.
        ItemHistoryDlg dlg(G("只有未找到"), {Entry("2026-12-13T01:00:00Z", Verdict::Removed, 0)});
        QCOMPARE(dlg.Chart()->RankPoints(), 0);
        QCOMPARE(dlg.Chart()->MissPoints(), 1);
        QCOMPARE(dlg.Chart()->WorstRank(), 1);
    }
};

QObject* NewHistoryChartTest() { return new HistoryChartTest; }

#include "HistoryChartTest.moc"
