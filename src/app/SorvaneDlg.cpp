// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SorvaneDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/AboutDlg.h"
#include "app/AddUserDlg.h"
#include "app/AppIcon.h"
#include "app/AppTexts.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/GbkText.h"
#include "app/ItemHistoryDlg.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/ProgressDlg.h"
#include "app/RepaintThrottle.h"
#include "app/ReportList.h"
#include "app/Skin.h"
#include "app/UiHooks.h"
#include "app/WindowCheckFront.h"
#include "app/WindowDownloadFront.h"
#include "check/CheckTexts.h"
#include "common/CodePageConverter.h"
#include "common/Config.h"
#include "common/Version.h"
#include "download/DownloadTexts.h"
#include "net/PageFetcher.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"
#include "record/ResultsCsv.h"

namespace sorvane {

namespace {

// Every button of the window is made here, so none of them is an auto-default button; the parent
// owns the new widget and deletes it with the window.
QPushButton* MakeButton(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setGeometry(rect);
    // Enter must never click whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

// A frame only draws a titled border around controls that are created separately with the same
// parent. It takes no focus, so Tab skips it, and BuildControls later lowers it behind those
// controls.
QGroupBox* MakeFrame(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* frame = new QGroupBox(QString::fromUtf8(utf8), parent);
    frame->setGeometry(rect);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

// Captions are shown as plain text, so a caption with markup-like characters is never rendered as
// rich text.
QLabel* MakeLabel(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The filter's entries after 全部, in its order.
constexpr Verdict kFilterVerdicts[] = {Verdict::Shielded, Verdict::Duplicate, Verdict::Failed,
                                       Verdict::Normal};
// These captions pair by index with kFilterVerdicts. Combo entry i after 全部 shows
// kFilterNames[i-1] with the count of kFilterVerdicts[i-1], so both arrays must keep the same
// length and order.
const char* const kFilterNames[] = {"可能被屏蔽", "名称重复", "检测失败", "正常"};

// Shorthand for the GBK form of a UTF-8 literal, used to build texts for SetStatusText and the
// progress window, which take GBK.
std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }

}  // namespace

// The flags give a dialog with a title bar, system menu, minimise, maximise and close boxes. The
// body builds the controls before it loads accounts, makes the progress window, opens the history
// and restores the saved size.
CSorvaneDlg::CSorvaneDlg(std::string dataDir, std::string resourceDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_dataDir(std::move(dataDir)),
      m_resourceDir(std::move(resourceDir)) {
    // Downloads and checks both work under the same data folder, and every copy of the options
    // made later starts from these values.
    m_downloadOptions.dataDir = m_dataDir;
    m_checkOptions.dataDir = m_dataDir;
    // Checks keep their search-result pages under profile/evidence/ in the data folder;
    // OnOpenEvidence later opens a row's page from there.
    m_checkOptions.evidenceDir = m_dataDir + "profile/evidence/";

    setObjectName(QStringLiteral("SorvaneDlg"));
    // The %1 in the title is filled with config::kVersion.
    setWindowTitle(QString::fromUtf8("Sorvane 宝贝屏蔽检测 %1 版 （更新日期：2010-08-16）")
                       .arg(QLatin1String(config::kVersion)));
    setWindowIcon(AppIcon());
    setFont(DialogFont(9));
    // BuildControls must come before everything below, which uses m_pItems, m_pFilter, the check
    // boxes and the status line that it creates.
    BuildControls();
    // The throttle is parented to the window, so it lives as long as the window. ShowRowChecked
    // relies on it to deliver the progress bar's held repaints.
    new RepaintThrottle(this);

    // F1 opens About anywhere in the window; the context menu shows the same key beside its About
    // entry.
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CSorvaneDlg::OnAbout);

    // Temporary files of saves that a killed program never finished hold the passwords.
    ProfileStore(m_dataDir).RemoveStaleTemps();
    // The list is filled only after the stale temporary files are gone.
    FillShopkeeperList();
    // When the progress window calls back, the shared flag of the running download is cleared, and
    // the download reads that flag by reference through RunDownload. With no download running, the
    // callback does nothing.
    m_pProgressDlg = new ProgressDlg(
        [this] {
            if (m_downloading) *m_downloading = false;
        },
        m_resourceDir, this);
    // Both checks are always on: the boxes were created disabled, so they show ticked and cannot
    // be unticked.
    m_pCheckShield->setChecked(true);
    m_pCheckDuplicate->setChecked(true);

    // A history that cannot be opened never stops a check; the user hears why at the
    // first check.
    auto history = std::make_shared<HistoryStore>(m_dataDir + "profile/");
    // Only a history that opened is kept. Otherwise m_history stays null and the error text waits
    // for StartCheck.
    if (history->Open()) {
        m_history = history;
    } else {
        m_strHistoryError = history->Error();
    }

    // PostForm's boxes come from a worker thread; they are shown here, on the UI thread.
    PageFetcher::SetMessageCallback([this](const std::string& text) { ShowMessage(text); });

    // Only the size is restored, never the position, from sorvane.ini in the data folder.
    const QSettings settings(QString::fromLocal8Bit(WindowSettingsPath().c_str()),
                             QSettings::IniFormat);
    const QSize saved = settings.value(QStringLiteral("window/size")).toSize();
    // expandedTo keeps each dimension at least the base size. For example, a saved 300x900 on a
    // 700x400 base gives 700x900, and an invalid or missing value leaves the base size.
    if (saved.isValid()) resize(saved.expandedTo(m_baseSize));

    // The skin is looked for in the resource folder. When it is missing, unreadable or too large,
    // the window keeps the standard look and nothing is said.
    AttachSkin(SkinPath(m_resourceDir));
}

// The message callback is cleared first, so a worker can no longer reach ShowMessage on a window
// that is going away.
CSorvaneDlg::~CSorvaneDlg() {
    PageFetcher::SetMessageCallback(nullptr);
    // The program ends without destroying this window (InitInstance); here, in tests, any
    // worker still holding it is asked to stop and served until it has left.
    if (m_downloading) *m_downloading = false;
    if (m_checkRun) m_checkRun->Stop();
    // Every worker started through LaunchWorker decrements this counter as its last act. Events
    // keep being processed while the loop waits, and the 1 ms sleep keeps it from spinning.
    while (m_nRunningWorkers.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The same file is written by reject and read by the constructor.
std::string CSorvaneDlg::WindowSettingsPath() const { return m_dataDir + "sorvane.ini"; }

// Controls are placed at fixed positions in dialog units of the current font, so the layout scales
// with the font. The base size is both the minimum size and the reference that resizeEvent
// measures from.
void CSorvaneDlg::BuildControls() {
    const DialogUnits du(font());
    m_baseSize = du.Size(464, 262);
    setMinimumSize(m_baseSize);
    resize(m_baseSize);
    setSizeGripEnabled(true);

    // Created in tab order; frames go to the back so they never cover a control.
    QGroupBox* leftFrame = MakeFrame("", du.Rect(8, 3, 137, 219), this);
    MakeLabel("请选择您要检测的用户名：", du.Rect(15, 14, 97, 8), this);

    // The list has one column of account names, and a click loads that account through
    // OnClickShopkeeperList.
    m_pShopkeeperList = new ReportList(this);
    m_pShopkeeperList->setGeometry(du.Rect(13, 26, 122, 66));
    m_pShopkeeperList->AddColumn(QString::fromUtf8("掌柜旺旺名"), 200);
    connect(m_pShopkeeperList, &ReportList::Clicked, this, &CSorvaneDlg::OnClickShopkeeperList);

    m_pAddUser = MakeButton("添加用户", du.Rect(11, 112, 38, 17), this);
    m_pRemoveUser = MakeButton("移除用户", du.Rect(50, 112, 38, 17), this);
    m_pDownload = MakeButton("下载宝贝", du.Rect(89, 112, 44, 17), this);
    connect(m_pAddUser, &QPushButton::clicked, this, &CSorvaneDlg::OnAddUser);
    connect(m_pRemoveUser, &QPushButton::clicked, this, &CSorvaneDlg::OnRemoveUser);
    connect(m_pDownload, &QPushButton::clicked, this, &CSorvaneDlg::OnDownload);

    MakeLabel("当前选择：", du.Rect(15, 99, 41, 8), this);
    // The edit shows the selected account. Its GBK value is kept in m_strShopkeeperName by
    // SetEditText, and downloads read that kept value.
    m_pShopkeeperName = new QLineEdit(this);
    m_pShopkeeperName->setGeometry(du.Rect(59, 98, 75, 12));
    m_pShopkeeperName->setReadOnly(true);

    m_pCheckShield = new QCheckBox(QString::fromUtf8("检测是否被屏蔽"), this);
    m_pCheckShield->setGeometry(du.Rect(23, 137, 72, 10));
    m_pCheckShield->setEnabled(false);
    m_pCheckDuplicate = new QCheckBox(QString::fromUtf8("检测宝贝是否重名"), this);
    m_pCheckDuplicate->setGeometry(du.Rect(23, 155, 80, 10));
    m_pCheckDuplicate->setEnabled(false);

    m_pStartCheck = MakeButton("开始检测", du.Rect(17, 192, 50, 21), this);
    m_pStopCheck = MakeButton("停止检测", du.Rect(77, 192, 50, 21), this);
    connect(m_pStartCheck, &QPushButton::clicked, this, &CSorvaneDlg::OnStartCheck);
    connect(m_pStopCheck, &QPushButton::clicked, this, &CSorvaneDlg::OnStopCheck);

    QGroupBox* itemFrame = MakeFrame("宝贝列表", du.Rect(155, 8, 303, 214), this);
    // The verdict filter, with the count of each verdict, and the two list actions.
    MakeLabel("筛选：", du.Rect(161, 19, 22, 10), this);
    // This combo box holds 全部 plus one entry per verdict in kFilterVerdicts, each with its count;
    // UpdateFilterCounts refills it.
    m_pFilter = new QComboBox(this);
    m_pFilter->setObjectName(QStringLiteral("filter"));
    m_pFilter->setGeometry(du.Rect(183, 18, 90, 12));
    m_pRecheck = MakeButton("重新检测失败项", du.Rect(305, 18, 70, 12), this);
    m_pExport = MakeButton("导出结果...", du.Rect(379, 18, 74, 12), this);
    connect(m_pRecheck, &QPushButton::clicked, this, &CSorvaneDlg::OnRecheckFailed);
    connect(m_pExport, &QPushButton::clicked, this, &CSorvaneDlg::OnExport);

    // The model holds the rows, and the table shows them through a sorting and filtering proxy. A
    // shown row number must go through SourceRow before it indexes the model.
    m_pItems = new ItemModel(this);
    m_pItemList = new ItemTable(m_pItems, this);
    m_pItemList->setObjectName(QStringLiteral("items"));
    m_pItemList->setGeometry(du.Rect(161, 33, 292, 182));
    // The ID and link stay in the model but are hidden: double-click and the row menu read the
    // link, and the menu and export read the ID.
    for (int column : {kColId, kColLink, kColViews}) m_pItemList->setColumnHidden(column, true);
    // At the window's smallest, every shown column fits: the tooltip has the whole title.
    m_pItemList->setColumnWidth(kColName, 200);
    m_pItemList->setColumnWidth(kColStatus, 118);
    m_pItemList->setColumnWidth(kColPosition, 82);
    connect(m_pItemList, &ItemTable::DoubleClicked, this, &CSorvaneDlg::OnDblClickItemList);
    connect(m_pItemList, &ItemTable::RowMenuRequested, this, &CSorvaneDlg::OnRowMenu);
    // The box is filled once before its signal is connected; later refills block the signal
    // themselves.
    UpdateFilterCounts();
    // Index 0 (kFilterAll) removes the filter, and index i picks kFilterVerdicts[i-1], so index 2
    // shows only Duplicate rows. The <= also maps -1, which an emptied box reports, to no filter.
    connect(m_pFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_pItemList->Proxy()->SetVerdictFilter(
            index <= kFilterAll ? std::nullopt
                                : std::optional<Verdict>(kFilterVerdicts[index - 1]));
    });

    QGroupBox* statusFrame = MakeFrame("状态", du.Rect(7, 224, 450, 33), this);
    QGroupBox* checkFrame = MakeFrame("", du.Rect(8, 130, 137, 48), this);

    // This hidden edit holds the selected account's password. Its value is kept in
    // m_strShopkeeperPass and given to each download.
    m_pShopkeeperPass = new QLineEdit(this);
    m_pShopkeeperPass->setGeometry(du.Rect(67, 98, 75, 12));
    m_pShopkeeperPass->setReadOnly(true);
    m_pShopkeeperPass->hide();

    m_pLatestVersion = MakeButton("点击获得最新版", du.Rect(379, 236, 70, 14), this);
    connect(m_pLatestVersion, &QPushButton::clicked, this, &CSorvaneDlg::OnGetLatestVersion);

    m_pStatusLine = new QLabel(this);
    m_pStatusLine->setGeometry(du.Rect(16, 239, 253, 12));
    m_pStatusLine->setTextFormat(Qt::PlainText);
    // The status line starts with the help text until a run or an action replaces it.
    SetStatusText(HelpText());

    // Rows done of all, and the time left at the current pace, while a check runs.
    m_pCheckProgress = new QProgressBar(this);
    m_pCheckProgress->setObjectName(QStringLiteral("checkProgress"));
    m_pCheckProgress->setGeometry(du.Rect(273, 239, 100, 12));
    m_pCheckProgress->setTextVisible(true);
    m_pCheckProgress->hide();

    // Frames were created after the controls they surround, so they must be lowered or they would
    // cover them.
    for (QGroupBox* frame : {leftFrame, itemFrame, statusFrame, checkFrame}) frame->lower();

    // The item list takes the room the window gains; the status area keeps to the bottom.
    auto anchor = [this](QWidget* w, bool moveX, bool moveY, bool growW, bool growH) {
        m_anchors.push_back({w, w->geometry(), moveX, moveY, growW, growH});
    };
    anchor(leftFrame, false, false, false, true);
    anchor(itemFrame, false, false, true, true);
    anchor(m_pItemList, false, false, true, true);
    anchor(m_pRecheck, true, false, false, false);
    anchor(m_pExport, true, false, false, false);
    anchor(statusFrame, false, true, true, false);
    anchor(m_pStatusLine, false, true, true, false);
    anchor(m_pCheckProgress, true, true, false, false);
    anchor(m_pLatestVersion, true, true, false, false);
}

// dx and dy are how far the window exceeds its base size, never negative. For example, a 700x400
// base resized to 900x450 gives dx=200 and dy=50. The item list then grows by 200x50, the export
// button moves right by 200, and the status line moves down 50 and widens by 200.
void CSorvaneDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int dx = std::max(0, width() - m_baseSize.width());
    const int dy = std::max(0, height() - m_baseSize.height());
    for (const Anchor& a : m_anchors) {
        QRect r = a.base;
        if (a.moveX) r.translate(dx, 0);
        if (a.moveY) r.translate(0, dy);
        if (a.growW) r.setWidth(r.width() + dx);
        if (a.growH) r.setHeight(r.height() + dy);
        a.widget->setGeometry(r);
    }
}

// Each known control id maps to its widget, and any other id gives null. EnableAccountControls
// dereferences the result directly, so only known ids may be passed there.
QWidget* CSorvaneDlg::Control(int controlId) const {
    switch (controlId) {
        case kShopkeeperList:
            return m_pShopkeeperList;
        case kAddUserButton:
            return m_pAddUser;
        case kRemoveUserButton:
            return m_pRemoveUser;
        case kDownloadButton:
            return m_pDownload;
        case kCheckShieldBox:
            return m_pCheckShield;
        case kCheckDuplicateBox:
            return m_pCheckDuplicate;
        case kStartCheckButton:
            return m_pStartCheck;
        case kStopCheckButton:
            return m_pStopCheck;
        case kItemList:
            return m_pItemList;
        case kShopkeeperNameEdit:
            return m_pShopkeeperName;
        case kShopkeeperPassEdit:
            return m_pShopkeeperPass;
        case kLatestVersionButton:
            return m_pLatestVersion;
        case kStatusLine:
            return m_pStatusLine;
        default:
            return nullptr;
    }
}

// --- The list, the status line and the runs' reports ----------------------------------------

std::string CSorvaneDlg::GetDlgItemText(int controlId) const {
    // The two edits and the status line answer with their kept GBK strings rather than their
    // widgets' text, so nothing is lost in a round trip through QString. A button answers with its
    // caption in GBK, and anything else answers with an empty string.
    switch (controlId) {
        case kShopkeeperNameEdit:
            return m_strShopkeeperName;
        case kShopkeeperPassEdit:
            return m_strShopkeeperPass;
        case kStatusLine:
            return m_strStatus;
        default:
            if (const auto* button = qobject_cast<const QAbstractButton*>(Control(controlId)))
                return QStringToGbk(button->text());
            return {};
    }
}

// The stop button is left out, so it stays usable while a check runs; the recheck button follows
// the same switch.
void CSorvaneDlg::EnableAccountControls(bool enable) {
    for (int id :
         {kShopkeeperList, kStartCheckButton, kAddUserButton, kRemoveUserButton, kDownloadButton})
        Control(id)->setEnabled(enable);
    m_pRecheck->setEnabled(enable);
}

// The tooltip repeats the text, so a status longer than the line can still be read whole.
void CSorvaneDlg::SetStatusText(const std::string& text) {
    m_strStatus = text;
    m_pStatusLine->setText(GbkToQString(text));
    m_pStatusLine->setToolTip(m_pStatusLine->text());
}

void CSorvaneDlg::AppendItemRow(const ItemRecord& item) { m_pItems->AppendItem(item); }

int CSorvaneDlg::ItemRowCount() const { return m_pItems->rowCount(); }

std::string CSorvaneDlg::ItemText(int row, int column) const {
    return m_pItems->CellText(row, column);
}

void CSorvaneDlg::SetItemText(int row, int column, const std::string& text) {
    // Only the status cell is written from outside, and only with a verdict's text.
    if (column != kColStatus) return;
    // The text is compared with every verdict's text, and a match sets that verdict with no page,
    // position, time or evidence. Text that matches no verdict and is not TextUnderCheck changes
    // nothing.
    for (const Verdict v :
         {Verdict::None, Verdict::Normal, Verdict::Duplicate, Verdict::Shielded, Verdict::Failed}) {
        if (VerdictText(v) == text) m_pItems->SetVerdict(row, v, 0, 0, {}, {});
    }
    if (text == TextUnderCheck()) m_pItems->BeginRow(row);
}

void CSorvaneDlg::EnsureItemVisible(int row) { m_pItemList->FollowRow(row); }

bool CSorvaneDlg::HasDuplicateName(const std::string& name) const {
    return m_pItems->HasDuplicateName(name);
}

void CSorvaneDlg::SetProgressText(const std::string& text) {
    m_pProgressDlg->SetProgressText(text);
}

void CSorvaneDlg::ShowMessage(const std::string& text) {
    // A box of the download belongs above the progress window, which stays on top.
    QWidget* parent = m_pProgressDlg->isVisible() ? static_cast<QWidget*>(m_pProgressDlg)
                                                  : static_cast<QWidget*>(this);
    UiHooks::ShowMessage(parent, text);
}

// The row is scrolled into view, named on the status line and marked as under check.
void CSorvaneDlg::ShowRowBegun(int row, const ItemRecord& item) {
    EnsureItemVisible(row);
    SetStatusText(TextCheckingItem() + item.name);
    m_pItems->BeginRow(row);
}

void CSorvaneDlg::ShowRowChecked(const RowRecord& record) {
    // A row whose search was cut short by a stop gets no verdict: its cell is emptied.
    m_pItems->SetVerdict(record.row, record.verdict, record.page, record.position, record.checkedAt,
                         record.evidence);
    // Only rows that got a verdict count as done, so a row cut short by a stop leaves the bar
    // below its total.
    if (record.verdict != Verdict::None) ++m_nRunDone;
    // A progress bar repaints itself at once on every new value; held, it waits for the
    // window's next frame (RepaintThrottle) like the rest of the window.
    m_pCheckProgress->setUpdatesEnabled(false);
    UpdateCheckProgress();
    m_pCheckProgress->setUpdatesEnabled(true);
}

// The counts cover every row in the model, not only the rows this run checked. dropped sums
// ItemRow::Dropped, back adds CameBack from each row's previous verdict to its current one, and
// the verdict counts are indexed by each verdict's value.
std::string CSorvaneDlg::RunSummaryText(RunOutcome outcome) const {
    int dropped = 0;
    int back = 0;
    for (const ItemRow& r : m_pItems->Rows()) {
        dropped += r.Dropped();
        back += CameBack(r.previous, r.verdict);
    }
    const auto counts = m_pItems->VerdictCounts();
    auto count = [&counts](Verdict v) {
        return std::to_string(counts[static_cast<std::size_t>(v)]);
    };
    std::string text = outcome == RunOutcome::Finished ? TextCheckFinished() : TextCheckStopped();
    text += Gbk("掉出搜索") + std::to_string(dropped) + Gbk("个，恢复") + std::to_string(back) +
            Gbk("个。可能被屏蔽") + count(Verdict::Shielded) + Gbk("，名称重复") +
            count(Verdict::Duplicate) + Gbk("，检测失败") + count(Verdict::Failed) + Gbk("，正常") +
            count(Verdict::Normal) + Gbk("。");
    return text;
}

// Resetting m_checkRun is what lets OnStartCheck, OnRecheckFailed and ConfirmClose see that no
// check runs any more.
void CSorvaneDlg::ShowRunEnded(RunOutcome outcome) {
    SetStatusText(RunSummaryText(outcome));
    m_checkRun.reset();
    m_pCheckProgress->hide();
    // Sorting and filtering wait for the end of a run: re-sorting on every verdict would
    // cost more than the check.
    m_pItemList->Proxy()->invalidate();
    UpdateFilterCounts();
    EnableAccountControls(true);
}

// The status shows the page being read and how many items have been read so far.
void CSorvaneDlg::ShowPageBegun(int page, int itemsSoFar) {
    SetProgressText(TextPageProgress(page) + Gbk("（已读取") + std::to_string(itemsSoFar) +
                    Gbk("个宝贝）"));
}

// Resetting m_downloading lets OnDownload start again and lets ConfirmClose close without asking.
void CSorvaneDlg::ShowDownloadEnded(const DownloadSummary& summary) {
    m_pProgressDlg->HideProgress();
    m_downloading.reset();
    // A download that never got to replace the list leaves the stored one: show it again.
    if (!summary.replaced) ShowStoredItems(m_strDownloadName);
    if (summary.replaced) SetStatusText(TextItemsStored(summary.itemsStored));
    UpdateFilterCounts();
    EnableAccountControls(true);
}

// All five entries are rebuilt with fresh counts and the selected index is kept. The signal stays
// blocked meanwhile, so clearing and refilling never touch the proxy's filter. Before the first
// fill the index is -1, which becomes kFilterAll.
void CSorvaneDlg::UpdateFilterCounts() {
    const auto counts = m_pItems->VerdictCounts();
    const int current = m_pFilter->currentIndex();
    const QSignalBlocker block(m_pFilter);
    m_pFilter->clear();
    m_pFilter->addItem(QString::fromUtf8("全部 (%1)").arg(m_pItems->rowCount()));
    for (std::size_t i = 0; i < std::size(kFilterVerdicts); ++i)
        m_pFilter->addItem(QString::fromUtf8("%1 (%2)")
                               .arg(QString::fromUtf8(kFilterNames[i]))
                               .arg(counts[static_cast<std::size_t>(kFilterVerdicts[i])]));
    m_pFilter->setCurrentIndex(current < 0 ? kFilterAll : current);
}

// The maximum is at least 1, so a run of zero rows still gives a valid bar. The time left
// extrapolates the average time per done row: 120000 ms for 40 of 100 rows gives 120000/40*60/1000
// = 180 s, shown as 剩余约3分0秒.
void CSorvaneDlg::UpdateCheckProgress() {
    m_pCheckProgress->setMaximum(std::max(1, m_nRunRows));
    m_pCheckProgress->setValue(std::min(m_nRunDone, m_nRunRows));
    QString text = QStringLiteral("%1/%2").arg(m_nRunDone).arg(m_nRunRows);
    if (m_nRunDone > 0 && m_nRunDone < m_nRunRows) {
        const qint64 left = m_runClock.elapsed() / m_nRunDone * (m_nRunRows - m_nRunDone) / 1000;
        text += QString::fromUtf8(" 剩余约%1分%2秒").arg(left / 60).arg(left % 60);
    }
    m_pCheckProgress->setFormat(text);
}

// --- Account actions and buttons -----------------------------------------------------------

void CSorvaneDlg::FillShopkeeperList() {
    // Rows are reset to zero first, so no old text survives. The names are then placed in reverse:
    // a, b, c from the store show as c, b, a.
    const std::vector<std::string> names = ProfileStore(m_dataDir).ListShopkeepers();
    const int count = static_cast<int>(names.size());
    m_pShopkeeperList->setRowCount(0);
    m_pShopkeeperList->setRowCount(count);
    // Each name goes in on top, so the last in the file ends up first.
    for (int i = 0; i < count; ++i) m_pShopkeeperList->SetCellText(count - 1 - i, 0, names[i]);
}

// The GBK value is kept beside the widget, and the cursor goes to the start so a long name shows
// its beginning.
void CSorvaneDlg::SetEditText(QLineEdit* edit, std::string& keep, const std::string& gbk) {
    keep = gbk;
    edit->setText(GbkToQString(gbk));
    edit->setCursorPosition(0);
}

// The dialog is modal, and the list is reread afterwards whether or not an account was added.
void CSorvaneDlg::OnAddUser() {
    CAddUserDlg dlg(m_dataDir, this);
    dlg.exec();
    FillShopkeeperList();
}

// An empty name or a failed load empties the list and forgets which account it shows, so a later
// check records no account.
void CSorvaneDlg::ShowStoredItems(const std::string& name) {
    std::string password;
    std::vector<ItemRecord> items;
    if (name.empty() || !ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) {
        m_pItems->Clear();
        m_strListAccount.clear();
        UpdateFilterCounts();
        return;
    }
    ShowItems(name, std::move(items));
}

// m_strListAccount names the account whose rows are shown; StartCheck and the item history use it
// for their history lookups.
void CSorvaneDlg::ShowItems(const std::string& name, std::vector<ItemRecord> items) {
    // The last stored ends up first, as each item went in on top.
    std::reverse(items.begin(), items.end());
    m_pItems->SetItems(std::move(items));
    m_strListAccount = name;
    // What the last check of each item said, so leaving and coming back loses nothing.
    if (m_history) m_pItems->SetPrevious(m_history->LatestVerdicts(name));
    UpdateFilterCounts();
}

void CSorvaneDlg::OnClickShopkeeperList() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    // An empty name, such as a click with nothing selected, ends the click.
    if (name.empty()) return;
    // The account already shown: its list, and every verdict on it, stays.
    if (name == m_strShopkeeperName && name == m_strListAccount) return;
    std::string password;
    std::vector<ItemRecord> items;
    // A profile that fails to load empties the list but leaves the selection edits on the account
    // selected before.
    if (!ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) {
        m_pItems->Clear();
        m_strListAccount.clear();
        UpdateFilterCounts();
        return;
    }
    SetEditText(m_pShopkeeperName, m_strShopkeeperName, name);
    SetEditText(m_pShopkeeperPass, m_strShopkeeperPass, password);
    // One read of the profile serves the password and the list: with 20,000 items a read
    // is a parse of megabytes.
    ShowItems(name, std::move(items));
}

// The account is loaded only to put its item count into the question. A name that is empty, such
// as when nothing is selected, asks nothing.
void CSorvaneDlg::OnRemoveUser() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    if (name.empty()) return;
    std::string password;
    std::vector<ItemRecord> items;
    ProfileStore store(m_dataDir);
    store.LoadShopkeeper(name, password, items);
    if (!UiHooks::Ask(this, RemoveQuestionText(name, static_cast<int>(items.size())),
                      QString::fromUtf8("是"), QString::fromUtf8("否")))
        return;
    StoreResult outcome = StoreResult::Ok;
    const int removed = store.RemoveShopkeeper(name, &outcome);
    if (outcome == StoreResult::SaveFailed) {
        ShowMessage(SaveFailedText());
        return;
    }
    if (outcome == StoreResult::Unsavable) {
        ShowMessage(ProfileUnsavableText());
        return;
    }
    // A count of zero or less means nothing was removed, and the window is left as it was.
    if (removed <= 0) return;
    // The selection edits keep the removed account: a Download still runs with it.
    FillShopkeeperList();
    m_pItems->Clear();
    m_strListAccount.clear();
    UpdateFilterCounts();
}

void CSorvaneDlg::OnDblClickItemList() {
    // The selected shown row is mapped to its model row before the link is read; an empty link
    // opens nothing.
    const int row = m_pItemList->SourceRow(m_pItemList->FirstSelectedRow());
    const std::string link = m_pItems->CellText(row, kColLink);
    if (link.empty()) return;
    UiHooks::OpenLink(link);
}

void CSorvaneDlg::OnDownload() {
    // A second click that slips in before the controls are disabled must not start a
    // second download over the same profile.
    if (m_downloading) return;
    // The list is emptied before the account is tested, so even a refused download leaves it
    // empty.
    m_pItems->Clear();
    m_strListAccount.clear();
    UpdateFilterCounts();
    if (m_strShopkeeperName.empty()) {
        ShowMessage(NoShopkeeperText());
        return;
    }
    m_pProgressDlg->ShowProgress();
    EnableAccountControls(false);
    // The flag is shared by the window and the worker. The worker holds its own copy, so the flag
    // outlives the reset of m_downloading.
    auto flag = std::make_shared<std::atomic<bool>>(true);
    m_downloading = flag;
    // The account name is remembered, so ShowDownloadEnded and the failure path below reload that
    // account's stored list.
    m_strDownloadName = m_strShopkeeperName;
    m_strListAccount = m_strShopkeeperName;
    // Copies are captured by value, so the worker never reads the window's strings or options
    // while the UI thread may change them.
    const std::string name = m_strShopkeeperName;
    const std::string password = m_strShopkeeperPass;
    const DownloadOptions options = m_downloadOptions;
    // The front is built on the worker's thread and wraps this window for RunDownload.
    const bool started = LaunchWorker([this, flag, name, password, options] {
        WindowDownloadFront front(*this);
        RunDownload(name, password, front, *flag, options);
    });
    if (!started) {
        // Nothing would ever hide the progress window or give the controls back.
        m_pProgressDlg->HideProgress();
        m_downloading.reset();
        ShowStoredItems(m_strDownloadName);
        EnableAccountControls(true);
    }
}

// An empty row list means the whole list is checked; otherwise only the given model rows are
// checked.
void CSorvaneDlg::StartCheck(std::vector<int> rows) {
    // The history's open error is shown once per window, at the first check after it failed.
    if (m_history == nullptr && !m_strHistoryError.empty() && !m_bHistoryErrorTold) {
        m_bHistoryErrorTold = true;
        ShowMessage(m_strHistoryError);
    }
    // 上次状态 is what the history said before this run, for the rows it checks.
    if (m_history && !m_strListAccount.empty())
        m_pItems->SetPrevious(m_history->LatestVerdicts(m_strListAccount), rows);
    // A full run clears every verdict, while a partial run clears only its own rows and leaves the
    // others' results in place.
    if (rows.empty()) {
        m_pItems->ClearVerdicts();
    } else {
        for (const int row : rows) m_pItems->SetVerdict(row, Verdict::None, 0, 0, {}, {});
    }
    EnableAccountControls(false);
    m_pItemList->FollowRuns();
    // For example, a recheck of 7 failed rows in a list of 500 gives a total of 7.
    m_nRunRows = rows.empty() ? m_pItems->rowCount() : static_cast<int>(rows.size());
    m_nRunDone = 0;
    m_runClock.start();
    UpdateCheckProgress();
    m_pCheckProgress->show();

    CheckOptions options = m_checkOptions;
    options.history = m_history;
    options.account = m_strListAccount;
    // Each run gets a fresh serial, which is handed to its WindowCheckFront.
    const int serial = ++m_nRunSerial;
    m_checkRun = CheckRun::Create(m_pItems->Items(), std::move(rows),
                                  std::make_shared<WindowCheckFront>(*this, serial), options);
    // The run's workers start through LaunchWorker, so the destructor waits for them too.
    const bool started = m_checkRun->Start(
        [this](std::function<void()> worker) { return LaunchWorker(std::move(worker)); });
    // A run that never started gets its progress bar and controls back here, since nothing else
    // would restore them.
    if (!started) {
        m_checkRun.reset();
        m_pCheckProgress->hide();
        EnableAccountControls(true);
    }
}

// A click while a check runs is ignored, and an empty list gets a message instead of a run.
void CSorvaneDlg::OnStartCheck() {
    if (m_checkRun) return;
    if (m_pItems->rowCount() <= 0) {
        ShowMessage(TextEmptyList());
        return;
    }
    StartCheck({});
}

// Rows are collected from the model, not from the filtered view, so failed rows hidden by the
// filter are rechecked too.
void CSorvaneDlg::OnRecheckFailed() {
    if (m_checkRun || m_downloading) return;
    std::vector<int> rows;
    for (int row = 0; row < m_pItems->rowCount(); ++row)
        if (m_pItems->Row(row).verdict == Verdict::Failed) rows.push_back(row);
    if (rows.empty()) {
        ShowMessage(NoFailedRowsText());
        return;
    }
    StartCheck(std::move(rows));
}

// This only asks the run to stop; the controls stay disabled until ShowRunEnded.
void CSorvaneDlg::OnStopCheck() {
    if (m_checkRun) m_checkRun->Stop();
}

// Only the rows the table shows are exported, in their shown order, so the current filter and sort
// decide what the file holds.
void CSorvaneDlg::OnExport() {
    std::vector<ResultRow> rows;
    for (int shown = 0; shown < m_pItemList->rowCount(); ++shown) {
        const int row = m_pItemList->SourceRow(shown);
        const ItemRow& r = m_pItems->Row(row);
        rows.push_back({r.item.name, m_pItems->CellText(row, kColStatus), r.item.id, r.item.link,
                        PositionText(r.page, r.position), VerdictText(r.previous), r.checkedAt});
    }
    // The suggested file is results.csv in the data folder.
    const QString suggested =
        QDir(QString::fromLocal8Bit(m_dataDir.c_str())).filePath(QStringLiteral("results.csv"));
    const QString chosen = UiHooks::SavePath(this, suggested);
    // An empty path means the save dialog was cancelled, and nothing is written.
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toLocal8Bit().toStdString();
    std::string error;
    if (!WriteResultsCsv(path, rows, error)) {
        ShowMessage(ExportFailedText(Utf8ToGbk(error)));
        return;
    }
    SetStatusText(ExportDoneText(static_cast<int>(rows.size()), Utf8ToGbk(path)));
}

// row is a model row. When it lies outside the model, such as -1, r stays null and every action
// that reads it is disabled.
void CSorvaneDlg::OnRowMenu(int row, const QPoint& globalPos) {
    QMenu menu(this);
    const bool onRow = row >= 0 && row < m_pItems->rowCount();
    const ItemRow* r = onRow ? &m_pItems->Row(row) : nullptr;
    QAction* open = menu.addAction(QString::fromUtf8("打开宝贝页面"));
    QAction* evidence = menu.addAction(QString::fromUtf8("查看搜索结果页"));
    QAction* history = menu.addAction(QString::fromUtf8("历史记录"));
    menu.addSeparator();
    QAction* copyTitle = menu.addAction(QString::fromUtf8("复制宝贝名"));
    QAction* copyId = menu.addAction(QString::fromUtf8("复制宝贝ID"));
    QAction* copyLink = menu.addAction(QString::fromUtf8("复制宝贝连接"));
    QAction* copyRows = menu.addAction(QString::fromUtf8("复制选中的行"));
    copyRows->setShortcut(QKeySequence::Copy);
    menu.addSeparator();
    QAction* recheck = menu.addAction(QString::fromUtf8("重新检测失败项"));
    QAction* exportRows = menu.addAction(QString::fromUtf8("导出结果..."));
    for (QAction* a : {open, history, copyTitle, copyId, copyLink}) a->setEnabled(onRow);
    evidence->setEnabled(onRow && !r->evidence.empty());
    history->setEnabled(onRow && m_history != nullptr);
    recheck->setEnabled(m_pRecheck->isEnabled());

    auto copy = [](const std::string& gbk) {
        QApplication::clipboard()->setText(GbkToQString(gbk));
    };
    // These lambdas capture by reference. They only run inside menu.exec below, while row and r
    // still exist.
    connect(open, &QAction::triggered, this, [&] { UiHooks::OpenLink(r->item.link); });
    connect(evidence, &QAction::triggered, this, [&] { OnOpenEvidence(row); });
    connect(history, &QAction::triggered, this, [&] { OnItemHistory(row); });
    connect(copyTitle, &QAction::triggered, this, [&] { copy(r->item.name); });
    connect(copyId, &QAction::triggered, this, [&] { copy(r->item.id); });
    connect(copyLink, &QAction::triggered, this, [&] { copy(r->item.link); });
    // This copies every selected row of the table, not only the clicked one, and the menu shows
    // the standard copy key beside it.
    connect(copyRows, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(m_pItemList->SelectedRowsText()); });
    connect(recheck, &QAction::triggered, this, &CSorvaneDlg::OnRecheckFailed);
    connect(exportRows, &QAction::triggered, this, &CSorvaneDlg::OnExport);
    menu.exec(globalPos);
}

// The history is asked for this item's entries under the account the list shows.
void CSorvaneDlg::OnItemHistory(int row) {
    if (!m_history || row < 0 || row >= m_pItems->rowCount()) return;
    const ItemRow& r = m_pItems->Row(row);
    ItemHistoryDlg dlg(r.item.name, m_history->ItemHistory(m_strListAccount, r.item.id), this);
    UiHooks::RunDialog(&dlg);
}

void CSorvaneDlg::OnOpenEvidence(int row) {
    if (row < 0 || row >= m_pItems->rowCount()) return;
    UiHooks::OpenFile(m_pItems->Row(row).evidence);
}

// This opens the maker's page from config::kMakerUrl.
void CSorvaneDlg::OnGetLatestVersion() { UiHooks::OpenLink(config::kMakerUrl); }

void CSorvaneDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

// Each worker passes through here, so the destructor can wait on m_nRunningWorkers. The counter
// goes up before the launch and down as the worker's last act. A launcher that reports failure, or
// a thread that cannot be created, brings it back down at once.
bool CSorvaneDlg::LaunchWorker(std::function<void()> body) {
    if (m_launcher) {
        ++m_nRunningWorkers;
        const bool ok = m_launcher([this, body = std::move(body)] {
            body();
            --m_nRunningWorkers;
        });
        if (!ok) --m_nRunningWorkers;
        return ok;
    }
    // Without an injected launcher, a detached thread runs the body, so only the counter tells
    // when it has finished.
    ++m_nRunningWorkers;
    try {
        std::thread([this, body = std::move(body)] {
            body();
            // Last touch of this window by the thread.
            --m_nRunningWorkers;
        }).detach();
    } catch (const std::system_error&) {
        --m_nRunningWorkers;
        return false;
    }
    return true;
}

// With no run active the window closes freely. Otherwise the first answer, 继续, means stay, so this
// returns true only when 退出 is chosen.
bool CSorvaneDlg::ConfirmClose() {
    if (!m_checkRun && !m_downloading) return true;
    return !UiHooks::Ask(this, QuitWhileRunningText(), QString::fromUtf8("继续"),
                         QString::fromUtf8("退出"));
}

// The size is saved only when the close goes ahead.
void CSorvaneDlg::reject() {
    if (!ConfirmClose()) return;
    QSettings settings(QString::fromLocal8Bit(WindowSettingsPath().c_str()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/size"), size());
    QDialog::reject();
}

void CSorvaneDlg::closeEvent(QCloseEvent* event) {
    // The close box goes the way of Esc: a question first while work runs.
    event->ignore();
    reject();
}

void CSorvaneDlg::keyPressEvent(QKeyEvent* event) {
    // Enter never closes the window: a seller pressing it in a list would lose a check.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// This window-wide menu offers About; the F1 shown beside it is served by the shortcut made in the
// constructor.
void CSorvaneDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromUtf8("关于 Sorvane(&A)..."));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &CSorvaneDlg::OnAbout);
    menu.exec(event->globalPos());
}

}  // namespace sorvane
