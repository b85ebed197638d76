#include "app/SorvaneDlg.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
#include "app/ProgressDlg.h"
#include "app/RepaintThrottle.h"
#include "app/ReportList.h"
#include "app/Skin.h"
#include "app/UiHooks.h"
#include "app/WindowCheckFront.h"
#include "app/WindowDownloadFront.h"
#include "check/CheckTexts.h"
#include "common/Config.h"
#include "download/DownloadTexts.h"
#include "net/PageFetcher.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"

namespace sorvane {

namespace {

QPushButton* MakeButton(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setGeometry(rect);
    // Enter closes the window instead of clicking whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* MakeFrame(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* frame = new QGroupBox(QString::fromUtf8(utf8), parent);
    frame->setGeometry(rect);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

QLabel* MakeLabel(const char* utf8, const QRect& rect, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CSorvaneDlg::CSorvaneDlg(std::string dataDir, std::string resourceDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_dataDir(std::move(dataDir)),
      m_resourceDir(std::move(resourceDir)) {
    m_downloadOptions.dataDir = m_dataDir;
    m_checkOptions.dataDir = m_dataDir;

    setObjectName(QStringLiteral("SorvaneDlg"));
    setWindowTitle(QString::fromUtf8("Sorvane 宝贝屏蔽检测 1.1 版 （更新日期：2010-08-16）"));
    setWindowIcon(AppIcon());
    setFont(DialogFont(9));
    BuildControls();
    new RepaintThrottle(this);

    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &CSorvaneDlg::OnAbout);

    // Temporary files of saves that a killed program never finished hold the passwords.
    ProfileStore(m_dataDir).RemoveStaleTemps();
    FillShopkeeperList();
    m_pProgressDlg = new ProgressDlg(
        [this] {
            if (m_downloading) *m_downloading = false;
        },
        m_resourceDir, this);
    m_pCheckShield->setChecked(true);
    m_pCheckDuplicate->setChecked(true);

    // PostForm's boxes come from a worker thread; they are shown here, on the UI thread.
    PageFetcher::SetMessageCallback([this](const std::string& text) { ShowMessage(text); });

    AttachSkin(SkinPath(m_resourceDir));
}

CSorvaneDlg::~CSorvaneDlg() {
    PageFetcher::SetMessageCallback(nullptr);
    // The program ends without destroying this window (InitInstance); here, in tests, any
    // worker still holding it is asked to stop and served until it has left.
    if (m_downloading) *m_downloading = false;
    if (m_checkRun) m_checkRun->Stop();
    while (m_nRunningWorkers.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CSorvaneDlg::BuildControls() {
    const DialogUnits du(font());
    setFixedSize(du.Size(464, 262));

    // Created in tab order; frames go to the back so they never cover a control.
    QGroupBox* leftFrame = MakeFrame("", du.Rect(8, 3, 137, 219), this);
    MakeLabel("请选择您要检测的用户名：", du.Rect(15, 14, 97, 8), this);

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
    m_pItemList = new ReportList(this);
    m_pItemList->setGeometry(du.Rect(161, 19, 292, 196));
    m_pItemList->SetCheckBoxes(true);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝名"), 300);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝状态"), 130);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝ID"), 0);
    m_pItemList->AddColumn(QString::fromUtf8("宝贝连接"), 0);
    m_pItemList->AddColumn(QString::fromUtf8("浏览量连接"), 0);
    connect(m_pItemList, &ReportList::DoubleClicked, this, &CSorvaneDlg::OnDblClickItemList);

    QGroupBox* statusFrame = MakeFrame("状态", du.Rect(7, 224, 450, 33), this);
    QGroupBox* checkFrame = MakeFrame("", du.Rect(8, 130, 137, 48), this);

    m_pShopkeeperPass = new QLineEdit(this);
    m_pShopkeeperPass->setGeometry(du.Rect(67, 98, 75, 12));
    m_pShopkeeperPass->setReadOnly(true);
    m_pShopkeeperPass->hide();

    m_pLatestVersion = MakeButton("点击获得最新版", du.Rect(379, 236, 70, 14), this);
    connect(m_pLatestVersion, &QPushButton::clicked, this, &CSorvaneDlg::OnGetLatestVersion);

    m_pStatusLine = new QLabel(this);
    m_pStatusLine->setGeometry(du.Rect(16, 239, 353, 12));
    // Fixed, so a new text asks the window for no relayout: a check sets it once a row.
    m_pStatusLine->setFixedSize(m_pStatusLine->size());
    m_pStatusLine->setTextFormat(Qt::PlainText);
    SetStatusText(HelpText());

    for (QGroupBox* frame : {leftFrame, itemFrame, statusFrame, checkFrame}) frame->lower();
}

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

void CSorvaneDlg::EnableAccountControls(bool enable) {
    for (int id :
         {kShopkeeperList, kStartCheckButton, kAddUserButton, kRemoveUserButton, kDownloadButton})
        Control(id)->setEnabled(enable);
}

void CSorvaneDlg::SetStatusText(const std::string& text) {
    m_strStatus = text;
    m_pStatusLine->setText(GbkToQString(text));
}

void CSorvaneDlg::AppendItemRow(const ItemRecord& item) {
    const int row = m_pItemList->rowCount();
    m_pItemList->insertRow(row);
    m_pItemList->SetCellText(row, kColName, item.name);
    m_pItemList->SetCellText(row, kColLink, item.link);
    m_pItemList->SetCellText(row, kColId, item.id);
}

int CSorvaneDlg::ItemRowCount() const { return m_pItemList->rowCount(); }

std::string CSorvaneDlg::ItemText(int row, int column) const {
    return m_pItemList->CellText(row, column);
}

void CSorvaneDlg::SetItemText(int row, int column, const std::string& text) {
    m_pItemList->SetCellText(row, column, text);
}

void CSorvaneDlg::EnsureItemVisible(int row) { m_pItemList->EnsureRowVisible(row); }

bool CSorvaneDlg::HasDuplicateName(const std::string& name) const {
    return m_pItemList->HasDuplicateName(name);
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

void CSorvaneDlg::ShowRowBegun(int row, const ItemRecord& item) {
    EnsureItemVisible(row);
    SetStatusText(TextCheckingItem() + item.name);
    SetItemText(row, kColStatus, TextUnderCheck());
}

void CSorvaneDlg::ShowRowChecked(const RowRecord& record) {
    // A row whose search was cut short by a stop gets no verdict: its cell is emptied.
    SetItemText(record.row, kColStatus, VerdictText(record.verdict));
}

void CSorvaneDlg::ShowRunEnded(RunOutcome outcome) {
    SetStatusText(outcome == RunOutcome::Finished ? TextCheckFinished() : TextCheckStopped());
    m_checkRun.reset();
    EnableAccountControls(true);
}

void CSorvaneDlg::ShowPageBegun(int page, int /*itemsSoFar*/) {
    SetProgressText(TextPageProgress(page));
}

void CSorvaneDlg::ShowDownloadEnded(const DownloadSummary& summary) {
    m_pProgressDlg->HideProgress();
    m_downloading.reset();
    // A download that never got to replace the list leaves the stored one: show it again.
    if (!summary.replaced) ShowStoredItems(m_strDownloadName);
    EnableAccountControls(true);
}

// --- Account actions and buttons -----------------------------------------------------------

void CSorvaneDlg::FillShopkeeperList() {
    const std::vector<std::string> names = ProfileStore(m_dataDir).ListShopkeepers();
    const int count = static_cast<int>(names.size());
    m_pShopkeeperList->setRowCount(0);
    m_pShopkeeperList->setRowCount(count);
    // Each name goes in on top, so the last in the file ends up first.
    for (int i = 0; i < count; ++i) m_pShopkeeperList->SetCellText(count - 1 - i, 0, names[i]);
}

void CSorvaneDlg::SetEditText(QLineEdit* edit, std::string& keep, const std::string& gbk) {
    keep = gbk;
    edit->setText(GbkToQString(gbk));
    edit->setCursorPosition(0);
}

void CSorvaneDlg::OnAddUser() {
    CAddUserDlg dlg(m_dataDir, this);
    dlg.exec();
    FillShopkeeperList();
}

void CSorvaneDlg::ShowStoredItems(const std::string& name) {
    m_pItemList->setRowCount(0);
    std::string password;
    std::vector<ItemRecord> items;
    if (name.empty() || !ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) return;
    // Each item goes in on top, so the last stored ends up first.
    const int count = static_cast<int>(items.size());
    m_pItemList->setUpdatesEnabled(false);
    m_pItemList->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const int row = count - 1 - i;
        m_pItemList->SetCellText(row, kColName, items[i].name);
        m_pItemList->SetCellText(row, kColId, items[i].id);
        m_pItemList->SetCellText(row, kColLink, items[i].link);
    }
    m_pItemList->setUpdatesEnabled(true);
}

void CSorvaneDlg::OnClickShopkeeperList() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    if (name.empty()) return;
    m_pItemList->setRowCount(0);
    std::string password;
    std::vector<ItemRecord> items;
    if (!ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) return;
    SetEditText(m_pShopkeeperName, m_strShopkeeperName, name);
    SetEditText(m_pShopkeeperPass, m_strShopkeeperPass, password);
    ShowStoredItems(name);
}

void CSorvaneDlg::OnRemoveUser() {
    const int row = m_pShopkeeperList->FirstSelectedRow();
    const std::string name = m_pShopkeeperList->CellText(row, 0);
    StoreResult outcome = StoreResult::Ok;
    const int removed = ProfileStore(m_dataDir).RemoveShopkeeper(name, &outcome);
    if (outcome == StoreResult::SaveFailed) {
        ShowMessage(SaveFailedText());
        return;
    }
    if (outcome == StoreResult::Unsavable) {
        ShowMessage(ProfileUnsavableText());
        return;
    }
    if (removed <= 0) return;
    // The selection edits keep the removed account: a Download still runs with it.
    FillShopkeeperList();
    m_pItemList->setRowCount(0);
}

void CSorvaneDlg::OnDblClickItemList() {
    const int row = m_pItemList->FirstSelectedRow();
    const std::string link = m_pItemList->CellText(row, kColLink);
    if (link.empty()) return;
    UiHooks::OpenLink(link);
}

void CSorvaneDlg::OnDownload() {
    // A second click that slips in before the controls are disabled must not start a
    // second download over the same profile.
    if (m_downloading) return;
    m_pItemList->setRowCount(0);
    if (m_strShopkeeperName.empty()) {
        ShowMessage(NoShopkeeperText());
        return;
    }
    m_pProgressDlg->ShowProgress();
    EnableAccountControls(false);
    auto flag = std::make_shared<std::atomic<bool>>(true);
    m_downloading = flag;
    m_strDownloadName = m_strShopkeeperName;
    const std::string name = m_strShopkeeperName;
    const std::string password = m_strShopkeeperPass;
    const DownloadOptions options = m_downloadOptions;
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

std::vector<ItemRecord> CSorvaneDlg::ListedItems() const {
    std::vector<ItemRecord> items;
    const int rows = m_pItemList->rowCount();
    items.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        items.push_back(ItemRecord{m_pItemList->CellText(row, kColName),
                                   m_pItemList->CellText(row, kColLink),
                                   m_pItemList->CellText(row, kColId)});
    return items;
}

void CSorvaneDlg::OnStartCheck() {
    if (m_checkRun) return;
    if (m_pItemList->rowCount() <= 0) {
        ShowMessage(TextEmptyList());
        return;
    }
    static const std::string kEmpty;
    for (int row = 0; row < m_pItemList->rowCount(); ++row)
        m_pItemList->SetCellText(row, kColStatus, kEmpty);
    EnableAccountControls(false);
    const int serial = ++m_nRunSerial;
    m_checkRun = CheckRun::Create(
        ListedItems(), {}, std::make_shared<WindowCheckFront>(*this, serial), m_checkOptions);
    const bool started = m_checkRun->Start(
        [this](std::function<void()> worker) { return LaunchWorker(std::move(worker)); });
    if (!started) {
        m_checkRun.reset();
        EnableAccountControls(true);
    }
}

void CSorvaneDlg::OnStopCheck() {
    if (m_checkRun) m_checkRun->Stop();
}

void CSorvaneDlg::OnGetLatestVersion() { UiHooks::OpenLink(config::kMakerUrl); }

void CSorvaneDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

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

void CSorvaneDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSorvaneDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* about = menu.addAction(QString::fromUtf8("关于 Sorvane(&A)..."));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, &CSorvaneDlg::OnAbout);
    menu.exec(event->globalPos());
}

}  // namespace sorvane
